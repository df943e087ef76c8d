#pragma once

#include "content/ItemReference.h"
#include "startup/Startup.h"
#include "system/ConfigDialogView.h"

#include <string>

namespace websaver {

class PayloadSource;
class RegistryStore;
class Shell;
class SiteData;

// What the settings dialog works with.
struct ConfigFormServices {
    SaverProcess& Process;
    ConfigDialogView& View;
    Shell& Desktop;
    RegistryStore& Store;
    // The user's choices are kept per executable file name.
    std::string ExecutablePath;
    PayloadSource* Payload = nullptr;
    // The sites the user signed in to for the pages.
    SiteData* Sites = nullptr;
};

// The settings dialog: fills its components from the settings, keeps the
// exit-condition boxes consistent, and on OK stores the choices in the
// settings record, the settings file and, for a packaged saver, the per-user
// store. Its handlers carry the names of the events that call them.
class TDistributeConfigForm final : public ConfigDialogEvents {
public:
    static constexpr int MinInterval = MinPageInterval;
    static constexpr int MaxInterval = MaxPageInterval;

    explicit TDistributeConfigForm(ConfigFormServices services);

    void FormShow() override;
    void ShowCursorCheckClick() override;
    void _BtnOKClick() override;
    void Button1Click() override;
    void _TextWebsiteClick(ConfigControl sender) override;
    void BannerImageClick() override;
    void SignInButtonClick() override;
    void ForgetSitesButtonClick() override;

private:
    void LoadReadme();
    void ShowBanner();
    ItemContext Items() const;

    ConfigFormServices Services;
};

} // namespace websaver
