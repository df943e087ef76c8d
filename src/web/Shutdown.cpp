// Taking the web window down, and handing the last page to the user's browser.

#include "music/BackgroundMusic.h"
#include "startup/FileHelpers.h"
#include "startup/IniFile.h"
#include "web/MonitorCovers.h"
#include "web/PageAddress.h"
#include "web/WebFullscreenForm.h"

#include <filesystem>

namespace websaver {

namespace fs = std::filesystem;

namespace {

bool StartsWithHttp(const std::string& address)
{
    return AsciiLower(address.substr(0, 4)) == "http";
}

// A page of the package lies in the work folder, which is emptied when the
// saver ends, before the user's browser gets to read it. The page and the
// files unpacked beside it (pictures, scripts, styles) are copied to a folder
// that outlives the run; the copy is what the browser opens.
std::string KeepPackagePage(const std::string& page, const Folders& folders, const std::string& keepFolder)
{
    if (keepFolder.empty() || !page.starts_with(folders.WorkFolder))
        return page;
    std::error_code error;
    fs::create_directories(keepFolder, error);
    if (error)
        return page;
    EmptyFolder(keepFolder);
    for (const fs::directory_entry& entry : fs::directory_iterator(folders.WorkFolder, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || name.ends_with('~') || entry.path() == fs::path(folders.SettingsFile))
            continue;
        fs::copy_file(entry.path(), keepFolder + name, fs::copy_options::overwrite_existing, ignored);
    }
    const std::string copy = keepFolder + FileNameOfPath(page);
    return fs::is_regular_file(copy, error) ? copy : page;
}

} // namespace

void TWebFullscreenForm::FormClose()
{
    if (Closed)
        return;
    Closed = true;

    Services.Window.Hide();
    if (Services.Covers)
        Services.Covers->FreeMonitorCovers();
    SetSaverRunning(true, true);
    PageTimer->SetEnabled(false);
    if (Services.Music) {
        Services.Music->ClearMusicList();
        Services.Music->StopMusic(true);
    }
    // A probe still waiting for its server ends now, in every mode: closing
    // never waits for a server.
    if (Services.Probe)
        Services.Probe->Abort();
    const StartupState& start = Services.Process.Start;
    if (Main && start.RunMode != RunModeRun)
        Main->Navigate("about:blank");
    if (start.RunMode == RunModeRun || start.RunAsExe)
        HandOffLastPage();
}

void TWebFullscreenForm::HandOffLastPage()
{
    if (!Services.Process.Setting.WebLastPage || Services.State.CurrentPage.empty())
        return;
    std::string page = Services.State.CurrentPage;
    if (IsLocalPagePath(page))
        page = KeepPackagePage(page, Services.Process.Folder, Services.LastPageFolder);
    else if (!StartsWithHttp(page))
        page = "http://" + page;
    Services.Desk.LaunchDefaultForUri(page);
}

} // namespace websaver
