/*
 * Checks how the web window is taken down: which steps run and in what order, what happens when
 * the close comes in the middle of other work, and which page goes to the user's browser. The
 * fakes write into one log, so the order across objects is compared as a single list. The close
 * tests start the sequence with Shown() and timer ticks; the hand-off tests only Make() the
 * window, set CurrentPage themselves and call HandOffLastPage() directly.
 */
#include "web/WebFormFixture.h"

#include "system/PayloadSource.h"
#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace websaver;
using namespace websaver::test;

namespace {

class ShutdownTest : public WebFormFixture {};

TEST_F(ShutdownTest, CloseTakesEverythingDownInOrder)
{
    Process.Setting.WebLastPage = true;
    Shown();
    PageTimer().Fire();
    Log.clear();
    Form->Input().CloseSaver();
    // The whole log is compared, so an extra, missing or swapped step fails. No about:blank
    // appears, because the browser is blanked outside run mode only.
    EXPECT_EQ(Log, (CallLog{"close", "hide", "free covers", "saver ended", "cursor shown", "timer100 off",
                            "clear music list", "stop music released", "open web http://one/"}));
    EXPECT_FALSE(PageTimer().Enabled());

    // Closing twice does nothing more.
    Log.clear();
    Form->FormClose();
    EXPECT_TRUE(Log.empty());
}

TEST_F(ShutdownTest, OutsideRunModeTheBrowserIsBlankedAndExeCopiesHandOff)
{
    // Blanking depends on the mode alone, the hand-off on run mode or RunAsExe; this pair makes
    // both happen in one close.
    Process.Start.RunMode = RunModeConfigure;
    Process.Start.RunAsExe = true;
    Process.Setting.WebLastPage = true;
    Shown();
    PageTimer().Fire();
    Log.clear();
    Form->FormClose();
    EXPECT_EQ(Log.back(), "open web http://one/");
    EXPECT_EQ(Log[Log.size() - 2], "main navigate about:blank");

    Log.clear();
    Process.Start.RunAsExe = false;
    State = WebState{};
    Shown();
    PageTimer().Fire();
    Form->FormClose();
    EXPECT_TRUE(LogHas("main navigate about:blank"));
    // Launched is not cleared in between, so the one entry is that of the first close.
    EXPECT_EQ(Desk.Launched.size(), 1u) << "a settings-mode window hands nothing off";
}

TEST_F(ShutdownTest, AFailingStepLeavesTheStepsAfterItRunning)
{
    Process.Setting.WebLastPage = true;
    Shown();
    PageTimer().Fire();
    Covers.FailToFree = true;
    Log.clear();
    Form->FormClose();
    // The failing call is logged and the steps after it follow as usual. There is no "close"
    // entry, since FormClose() is called directly and not through the window.
    EXPECT_EQ(Log, (CallLog{"hide", "free covers", "saver ended", "cursor shown", "timer100 off", "clear music list",
                            "stop music released", "open web http://one/"}));
}

TEST_F(ShutdownTest, ClosingWhileAPageIsChosenStopsTheSequence)
{
    Shown();
    Window.OnClose = [this] { Form->FormClose(); };
    PageTimer().Fire();
    Form->Input().CloseSaver();
    // A tick after the close must not open another page; the one navigation is that of the first
    // tick.
    PageTimer().Fire();
    EXPECT_EQ(Window.Main->Navigations.size(), 1u);
}

// A package whose page "big.htm" takes long to extract: the main loop runs
// meanwhile, and the test puts what it dispatches in WhileWriting.
class SlowPayload final : public PayloadSource {
public:
    // Stopped is checked on both sides of the wait: WhileWriting can close the window, which sets
    // it in the middle of this very call. The call then fails without writing a file, so a page
    // that was cut short is not taken for an extracted one.
    bool ExtractPayloadItem(const std::string& name, const std::string& targetPath, const std::string&) override
    {
        if (Stopped)
            return false;
        if (name == "big.htm")
            WhileWriting();
        if (Stopped)
            return false;
        // The temporary stream closes at the end of the statement, so the file is complete on
        // return.
        std::ofstream(targetPath) << name;
        return true;
    }
    void StopExtracting() override { Stopped = true; }

    // Has to be set before "big.htm" is extracted: calling an empty std::function throws.
    std::function<void()> WhileWriting;
    bool Stopped = false;
};

TEST_F(ShutdownTest, AKeyWhileTheNextPageIsExtractedStopsItAndTheShownPageStaysTheLast)
{
    TempFolder work;
    TempFolder cache;
    Process.Start.PackageFound = true;
    Process.Folder.WorkFolder = work.Path();
    LastPageFolder = cache.Path() + "last-page/";
    Process.Setting.WebLastPage = true;
    Process.Setting.WebInterval = 1;
    Process.Setting.Web = {"first.htm", "big.htm"};
    SlowPayload payload;
    // The key closes the window from inside the extraction: FormClose() runs nested, stops the
    // payload and hands off the last page before ExtractPayloadItem() returns to the sequence.
    payload.WhileWriting = [this] {
        InputEvent key;
        key.Type = InputEvent::Kind::KeyDown;
        Window.Filter(key);
    };
    Payload = &payload;
    Shown();
    for (int tick = 0; tick < 100 && PageTimer().Enabled(); ++tick) {
        PageTimer().Fire();
        // No browser reports a finished load here, so the flag is cleared by hand to let the
        // display time of first.htm run out.
        State.Sequence.PageLoading = false;
    }

    EXPECT_TRUE(payload.Stopped);
    EXPECT_FALSE(PageTimer().Enabled());
    EXPECT_EQ(Window.Main->Navigations, std::vector<std::string>{work.Path() + "first.htm"});
    EXPECT_EQ(Desk.Launched, std::vector<std::string>{"page " + LastPageFolder + "first.htm"});
}

// Launched holds what the desktop is asked to open: "web " for an address, "page " for a local
// page, and nothing when the hand-off is refused or skipped.
struct HandOffCase {
    const char* Name;
    bool WebLastPage;
    std::string CurrentPage;
    std::vector<std::string> Launched;
};

class HandOffTest : public WebFormFixture, public testing::WithParamInterface<HandOffCase> {};

TEST_P(HandOffTest, HandsTheLastPageToTheDefaultHandler)
{
    const HandOffCase& c = GetParam();
    Process.Setting.WebLastPage = c.WebLastPage;
    Make();
    // ShownPage stays empty, so the hand-off falls back to CurrentPage.
    State.Sequence.CurrentPage = c.CurrentPage;
    Form->Closing().HandOffLastPage();
    EXPECT_EQ(Desk.Launched, c.Launched);
}

// A local page is a path of the system the saver runs on; the other
// system's form of a path names nothing here.
#ifdef _WIN32
const std::string LocalSite = "C:\\site\\";
const std::string OtherSystemsPath = "/srv/site/a.htm";
#else
const std::string LocalSite = "/srv/site/";
const std::string OtherSystemsPath = "C:\\site\\a.htm";
#endif

INSTANTIATE_TEST_SUITE_P(
    Table, HandOffTest,
    testing::Values(HandOffCase{"HttpUnchanged", true, "http://x.org/a", {"web http://x.org/a"}},
                    HandOffCase{"HttpsAnyCaseUnchanged", true, "HTTPS://x.org/", {"web HTTPS://x.org/"}},
                    HandOffCase{"NoSchemeGetsHttp", true, "www.x.org/p", {"web http://www.x.org/p"}},
                    HandOffCase{"OtherSchemeGetsHttpToo", true, "ftp://x.org/", {"web http://ftp://x.org/"}},
                    HandOffCase{"AboutBlankGetsHttp", true, "about:blank", {"web http://about:blank"}},
                    HandOffCase{"JavascriptGetsHttp", true, "javascript:alert(1)", {"web http://javascript:alert(1)"}},
                    HandOffCase{"HttpLookalikeSchemeRefused", true, "httpx://x.org/", {}},
                    HandOffCase{"OtherSystemsPathRefused", true, OtherSystemsPath, {}},
                    HandOffCase{"LocalHtmlToTheBrowser", true, LocalSite + "a.htm", {"page " + LocalSite + "a.htm"}},
                    HandOffCase{"LocalDesktopFileToTheBrowser", true, LocalSite + "run.desktop",
                                {"page " + LocalSite + "run.desktop"}},
                    HandOffCase{"LocalJarToTheBrowser", true, LocalSite + "app.jar", {"page " + LocalSite + "app.jar"}},
                    HandOffCase{"LocalScriptToTheBrowser", true, LocalSite + "go.sh", {"page " + LocalSite + "go.sh"}},
                    HandOffCase{"LocalNoExtensionToTheBrowser", true, LocalSite + "page", {"page " + LocalSite + "page"}},
                    HandOffCase{"NoPageYet", true, "", {}},
                    HandOffCase{"SwitchedOff", false, "http://x.org/", {}}),
    [](const testing::TestParamInfo<HandOffCase>& info) { return info.param.Name; });

TEST_F(ShutdownTest, PackagePageIsCopiedSoItOutlivesTheWorkFolder)
{
    TempFolder work;
    TempFolder cache;
    work.Write("page.htm", "<img src=pic.png>");
    work.Write("pic.png", "png");
    work.Write("style.CSS", "css");
    work.Write("page.htm~", "zip");
    work.Write("set.ini", "[Set]");
    work.Write("song.mp3", "mp3");
    work.Write("run.desktop", "[Desktop Entry]");
    work.Write("tool.sh", "#!/bin/sh");
    Process.Folder.WorkFolder = work.Path();
    Process.Folder.SettingsFile = work.Path() + "set.ini";
    LastPageFolder = cache.Path() + "last-page/";
    Process.Setting.WebLastPage = true;
    Make();
    State.Sequence.CurrentPage = work.Path() + "page.htm";
    Form->Closing().HandOffLastPage();

    ASSERT_EQ(Desk.Launched, std::vector<std::string>{"page " + LastPageFolder + "page.htm"});
    EXPECT_EQ(ReadFile(LastPageFolder + "page.htm"), "<img src=pic.png>");
    EXPECT_EQ(ReadFile(LastPageFolder + "pic.png"), "png");
    EXPECT_EQ(ReadFile(LastPageFolder + "style.CSS"), "css");
    for (const char* left : {"page.htm~", "set.ini", "song.mp3", "run.desktop", "tool.sh"})
        EXPECT_FALSE(std::filesystem::exists(LastPageFolder + left)) << left;
}

// Linux only: the C++ library of the Windows build makes no symbolic links.
#ifndef _WIN32
TEST_F(ShutdownTest, APageOfAPackedSiteIsKeptWithTheSitesFolders)
{
    TempFolder work;
    TempFolder cache;
    TempFolder outside;
    outside.Write("secret.css", "secret");
    work.Write("deck/index.html", "<link href=dist/theme/black.css>");
    work.Write("deck/dist/theme/black.css", "css");
    work.Write("deck/fonts/deck.otf", "font");
    work.Write("deck/tools/run.sh", "#!/bin/sh");
    work.Write("flat.png", "not the site's");
    // The link's name ends in .css, a kind that is copied, yet it is missing from the snapshot
    // below: what it points to lies outside the site.
    std::filesystem::create_symlink(outside.Path() + "secret.css", work.Path() + "deck/dist/linked.css");
    LastPageFolder = cache.Path() + "last-page/";
    // What an earlier run kept goes.
    cache.Write("last-page/old-site/page.html", "old");
    Process.Folder.WorkFolder = work.Path();
    Process.Setting.WebLastPage = true;
    Make();
    State.Sequence.CurrentPage = work.Path() + "deck/index.html";
    Form->Closing().HandOffLastPage();

    EXPECT_EQ(Desk.Launched, std::vector<std::string>{"page " + LastPageFolder + "deck/index.html"});
    // The map has to match exactly, with a folder standing as "/". So deck/tools is absent
    // altogether, as its only file is not kept, and flat.png is left out because it lies above the
    // page's folder.
    EXPECT_EQ(Snapshot(LastPageFolder), (std::map<std::string, std::string>{
                                            {"deck", "/"},
                                            {"deck/index.html", "<link href=dist/theme/black.css>"},
                                            {"deck/dist", "/"},
                                            {"deck/dist/theme", "/"},
                                            {"deck/dist/theme/black.css", "css"},
                                            {"deck/fonts", "/"},
                                            {"deck/fonts/deck.otf", "font"}}));
}
#endif

TEST_F(ShutdownTest, APackagedPageOfAnyTypeIsKeptAndOpenedAsAPage)
{
    TempFolder work;
    TempFolder cache;
    // Beside another page this kind of file is left behind; here it is the page itself and is
    // copied.
    work.Write("run.desktop", "[Desktop Entry]\nExec=touch /tmp/ran\n");
    Process.Folder.WorkFolder = work.Path();
    LastPageFolder = cache.Path() + "last-page/";
    Process.Setting.WebLastPage = true;
    Make();
    State.Sequence.CurrentPage = work.Path() + "run.desktop";
    Form->Closing().HandOffLastPage();

    EXPECT_EQ(Desk.Launched, std::vector<std::string>{"page " + LastPageFolder + "run.desktop"});
    EXPECT_TRUE(std::filesystem::exists(LastPageFolder + "run.desktop"));
}

} // namespace
