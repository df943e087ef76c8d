#include "user_settings/UserOverrides.h"

#include "startup/FileHelpers.h"
#include "system/RegistryKey.h"

#include <span>
#include <string_view>
#include <variant>

namespace websaver {

namespace {

using S = TSaverSetting;

// One stored value and the settings field it overrides. A one-byte field
// keeps the low 8 bits of the stored number; an inverted flag holds the
// opposite of what the store says.
struct OverrideSpec {
    std::string_view Name;
    std::variant<bool S::*, uint8_t S::*, int32_t S::*> Field;
    bool Inverted = false;
};

constexpr OverrideSpec CommonGroup[] = {
    {"MouseMoveExit", &S::MouseMove},
    {"MousePressExit", &S::MousePress},
    {"KeyboardPressExit", &S::KeyboardPress},
    {"ShowCursor", &S::ShowCursor},
    {"OnlyEscKeyExit", &S::OnlyEscKeyExit},
};

constexpr OverrideSpec ImageGroup[] = {
    {"BackgroundColor", &S::BackgroundColor},
    {"ImageInterval", &S::ImageInterval},
    {"ImageSize", &S::ImageSize},
    {"ImageSequence", &S::ImageSequence},
    {"EffectSpeed2", &S::EffectSpeed2},
    {"PlayMusic", &S::PlayMusic},
    {"CaptionForceHide", &S::CaptionForceHide, true},
};

constexpr OverrideSpec FlashGroup[] = {
    {"FlashSequence", &S::FlashSequence},
    {"FlashSize", &S::FlashSize},
    {"FlashQuality", &S::FlashQuality},
    {"FlashColor", &S::FlashColor},
    {"FlashDownloadTime", &S::FlashDownloadTime},
    {"FlashMute", &S::FlashMute},
};

constexpr OverrideSpec VideoGroup[] = {
    {"VideoSequence", &S::VideoSequence},
    {"VideoSize", &S::VideoSize},
    {"VideoMute", &S::VideoMute},
    {"VideoDownloadTime", &S::VideoDownloadTime},
    {"VideoShowStatus", &S::VideoShowStatus},
};

// Also the order in which the web options are written.
constexpr OverrideSpec WebGroup[] = {
    {"WebSequence", &S::WebSequence},
    {"WebInterval", &S::WebInterval},
    {"WebOffline", &S::WebOffline},
    {"WebHideScrollBar", &S::WebHideScrollBar},
    {"WebFlatBorder", &S::WebFlatBorder},
    {"WebStopPopup", &S::WebStopPopup},
    {"WebShowStatus", &S::WebShowStatus},
    {"WebLastPage", &S::WebLastPage},
    {"PlayMusic", &S::PlayMusic},
    {"WebMonitorPages", &S::WebMonitorPages},
    {"WebSeamless", &S::WebSeamless},
    {"WebDesignWidth", &S::WebDesignWidth},
    {"WebAutoScroll", &S::WebAutoScroll},
};

std::span<const OverrideSpec> GroupOfKind(uint8_t saverKind)
{
    switch (saverKind) {
    case 0:
        return ImageGroup;
    case 1:
        return FlashGroup;
    case 2:
        return VideoGroup;
    case 3:
        return WebGroup;
    default:
        return {};
    }
}

void Apply(const OverrideSpec& entry, uint32_t stored, TSaverSetting& setting)
{
    std::visit(
        [&](auto member) {
            auto& field = setting.*member;
            using T = std::remove_reference_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>)
                field = (stored != 0) != entry.Inverted;
            else
                field = static_cast<T>(stored); // a byte keeps the low 8 bits
        },
        entry.Field);
}

uint32_t Stored(const OverrideSpec& entry, const TSaverSetting& setting)
{
    return std::visit(
        [&](auto member) -> uint32_t {
            const auto& field = setting.*member;
            using T = std::remove_cvref_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>)
                return field != entry.Inverted ? 1 : 0;
            else
                return static_cast<uint32_t>(field);
        },
        entry.Field);
}

// False when a value of another type stops the reading.
bool ReadGroup(const RegistryKey& key, std::span<const OverrideSpec> group, TSaverSetting& setting)
{
    for (const OverrideSpec& entry : group) {
        const std::optional<RegistryValue> value = key.QueryValue(std::string(entry.Name));
        if (!value)
            continue;
        if (value->Type != RegistryValueType::Dword)
            return false;
        Apply(entry, value->Dword, setting);
    }
    return true;
}

void WriteGroup(RegistryKey& key, std::span<const OverrideSpec> group, const TSaverSetting& setting)
{
    for (const OverrideSpec& entry : group) {
        const std::string name(entry.Name);
        if (!key.SetDword(name, Stored(entry, setting)))
            throw RegistryError("Failed to set data for '" + name + "'");
    }
}

} // namespace

std::string UserOverridesKeyPath(const std::string& executablePath)
{
    return "Software\\Vexel2Soft\\" + FileNameOfPath(executablePath);
}

void ReadUserOverrides(RegistryStore& store, const std::string& executablePath, uint8_t saverKind,
                       TSaverSetting& setting)
{
    const std::unique_ptr<RegistryKey> key = store.OpenExisting(UserOverridesKeyPath(executablePath));
    if (!key)
        return;
    if (ReadGroup(*key, CommonGroup, setting))
        ReadGroup(*key, GroupOfKind(saverKind), setting);
}

void WriteUserOverrides(RegistryStore& store, const std::string& executablePath, const TSaverSetting& setting)
{
    const std::unique_ptr<RegistryKey> key = store.OpenOrCreate(UserOverridesKeyPath(executablePath));
    // A key that cannot be had (its file damaged, its folder not writable)
    // sets no value at all: the first one is reported, so that the user
    // learns the choices were not kept. A damaged file stays as it is for the
    // user to look at; the store logged why.
    if (!key)
        throw RegistryError("Failed to set data for '" + std::string(CommonGroup[0].Name) + "'");
    WriteGroup(*key, CommonGroup, setting);
    WriteGroup(*key, WebGroup, setting);
}

} // namespace websaver
