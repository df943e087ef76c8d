/*
 * Reads and writes values of registry keys under HKEY_CURRENT_USER. The two store methods open a
 * key and hand its handle to a RegistryKeyWin32, which owns it and closes it when destroyed. Both
 * ways of reading go through one private method that turns the raw bytes into a number, a text or
 * plain bytes, by the value's type. Failures come back as null, nullopt or false.
 */
#include "platform/win32/RegistryKeyWin32.h"

#include "platform/win32/WideText.h"

#include <vector>

#include <windows.h>

namespace websaver::platform {

namespace {

// A registry value holds at most this much for the saver: its settings are
// numbers and folder names.
constexpr DWORD LargestValue = 64 * 1024;

// Windows takes a subkey path without a leading backslash, so "\Software\x" becomes "Software\x".
std::wstring KeyPathOf(const std::string& keyPath)
{
    std::wstring path = Widen(keyPath);
    while (!path.empty() && path.front() == L'\\')
        path.erase(path.begin());
    return path;
}

class RegistryKeyWin32 final : public RegistryKey {
public:
    explicit RegistryKeyWin32(HKEY key) : Key(key) {}
    ~RegistryKeyWin32() override { RegCloseKey(Key); }

    std::optional<RegistryValue> QueryValue(const std::string& name) const override
    {
        return Read(Widen(name));
    }

    // The empty name asks Windows for the key's unnamed value. A number or binary data stored
    // there counts as no default.
    std::optional<std::string> DefaultValue() const override
    {
        const std::optional<RegistryValue> value = Read(L"");
        if (!value || value->Type != RegistryValueType::String)
            return std::nullopt;
        return value->Data;
    }

    bool SetDword(const std::string& name, uint32_t value) override
    {
        const DWORD data = value;
        // The registry writes its hives itself; flushing the key makes the
        // value last at once, as the interface promises.
        return RegSetValueExW(Key, Widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                              sizeof data) == ERROR_SUCCESS &&
               RegFlushKey(Key) == ERROR_SUCCESS;
    }

private:
    // Asks twice, first for the size and then for the bytes, so that an oversized value is refused
    // before a buffer is made for it.
    std::optional<RegistryValue> Read(const std::wstring& name) const
    {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(Key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            size > LargestValue)
            return std::nullopt;
        // The spare bytes keep the buffer non-empty for a value of no bytes: with a null pointer
        // the second call would only ask for the size again.
        std::vector<BYTE> data(size + sizeof(wchar_t));
        // size still holds the first answer here, so a value that grew in between fails the call
        // and is reported as absent. On success it holds the bytes really read.
        if (RegQueryValueExW(Key, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            return std::nullopt;
        RegistryValue value;
        switch (type) {
        case REG_DWORD:
            if (size != sizeof(DWORD))
                return std::nullopt;
            value.Type = RegistryValueType::Dword;
            value.Dword = *reinterpret_cast<const DWORD*>(data.data());
            return value;
        case REG_SZ:
        case REG_EXPAND_SZ: {
            // The stored text may or may not end with its terminator.
            std::wstring_view text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
            // "ab" stored with its terminator is 6 bytes, or 3 characters, cut to 2 here. Without
            // one it is 4 bytes and stays as it is.
            if (const size_t end = text.find(L'\0'); end != std::wstring_view::npos)
                text = text.substr(0, end);
            value.Type = RegistryValueType::String;
            value.Data = Narrow(text);
            return value;
        }
        default:
            value.Type = RegistryValueType::Binary;
            value.Data.assign(reinterpret_cast<const char*>(data.data()), size);
            return value;
        }
    }

    HKEY Key;
};

} // namespace

std::unique_ptr<RegistryKey> RegistryStoreWin32::OpenExisting(const std::string& keyPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPathOf(keyPath).c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<RegistryKeyWin32>(key);
}

// Makes the missing parent keys as well, and opens the key unchanged when it is already there.
std::unique_ptr<RegistryKey> RegistryStoreWin32::OpenOrCreate(const std::string& keyPath)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, KeyPathOf(keyPath).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<RegistryKeyWin32>(key);
}

} // namespace websaver::platform
