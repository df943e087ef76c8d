#pragma once

#include "system/SiteData.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace websaver::platform {

// What the browser engine keeps of the sites the user signed in to is the
// user's alone. Each of `folders` that is a folder of the user's own (not a
// link) is closed to others (0700), and whatever this process and the
// engine's processes it starts make from now on is too: files 0600, folders
// 0700 (the file mode creation mask 077).
void KeepSiteDataPrivate(const std::vector<std::string>& folders);

// The settings dialog's way to the site data. The sign-in window is this
// runtime started again with --sign-in, a process of its own, because the
// dialog runs without the web engine; forgetting empties the engine's
// folders.
class SiteDataFolders final : public SiteData {
public:
    // `runtime` is started for the sign-in window; `folders` are the
    // engine's site-data and cache folders.
    SiteDataFolders(std::string runtime, std::vector<std::string> folders);
    // A sign-in window still open stays open: the user may be signing in.
    ~SiteDataFolders() override;
    SiteDataFolders(const SiteDataFolders&) = delete;
    SiteDataFolders& operator=(const SiteDataFolders&) = delete;

    bool OpenSignInWindow(const std::string& address) override;
    std::vector<std::string> Forget() override;

private:
    bool SignInWindowRuns();
    void EndSignInWindow();

    std::string Runtime;
    std::vector<std::string> Folders;
    pid_t SignIn = 0;
};

} // namespace websaver::platform
