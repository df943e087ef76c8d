/*
 * Tests the settings dialog without a toolkit: real settings, readme and banner files in a
 * temporary folder, with fakes in place of the window, the shell, the per-user store, the package
 * and the site data. A typical test sets up the settings record, calls Show() to fill the fake
 * window, changes ticks or text there, calls a click handler directly, and then compares the
 * record, the settings file and what the fakes recorded. The order matters: labels get their hints
 * and boxes their ticks in FormShow, so a handler that reads the window needs Show() first. Most
 * rules are tables of cases run through one parameterised test.
 */
#include "user_settings/DistributeConfigForm.h"

#include "content/FakePayload.h"
#include "TempFolder.h"
#include "user_settings/FakeConfigView.h"
#include "system/SiteData.h"
#include "user_settings/FakeRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace websaver;
using websaver::test::FakeConfigView;
using websaver::test::FakePayload;
using websaver::test::FakeRegistryStore;
using websaver::test::FakeShell;
using websaver::test::TempFolder;
using C = ConfigControl;

namespace {

// The key WriteUserOverrides makes from the executable path the fixture passes: only the file
// name, ocean.scr, goes into it, not the temporary folder. Change the name here and in the fixture
// together.
const std::string OverridesKey = "Software\\Vexel2Soft\\ocean.scr";

// The site data: what the dialog asked of it.
class FakeSiteData final : public SiteData {
public:
    // Records the address behind a fixed prefix, so a call with no address still leaves an entry,
    // "sign in at " with nothing after it, and can be told from no call at all.
    bool OpenSignInWindow(const std::string& address) override
    {
        Calls.push_back("sign in at " + address);
        return CanOpen;
    }
    // Records the call and returns the problems the test has set; an empty list is what the dialog
    // takes as success.
    std::vector<std::string> Forget() override
    {
        Calls.push_back("forget");
        return Problems;
    }
    // Calls in the order they came, of both kinds, so comparing the whole list also proves that no
    // further call was made.
    std::vector<std::string> Calls;
    // The answer of OpenSignInWindow; false makes the dialog write its failure line on the tab.
    bool CanOpen = true;
    std::vector<std::string> Problems;
};

// A saver in a folder of its own: its settings file, install folder and work
// folder, the dialog on a fake window, the per-user store in memory.
class ConfigFormTest : public testing::Test {
protected:
    // Makes the folders on disk, because the readme, the banner and the settings file go through
    // real file access. The settings file itself is not made: a test that needs an earlier one
    // writes it, and the others get it from the OK handler.
    ConfigFormTest()
    {
        Folders& folders = Process.Folder;
        folders.ExeFolder = Root.Path() + "exe/";
        folders.InstallFolder = Root.Path() + "install/";
        folders.WorkFolder = Root.Path() + "work/";
        folders.SaverName = "ocean";
        // Beside the executable, as for a saver without a package; the packaged test moves it into
        // the work folder.
        folders.SettingsFile = Root.Path() + "exe/ocean.002";
        for (const std::string& folder : {folders.ExeFolder, folders.InstallFolder, folders.WorkFolder})
            std::filesystem::create_directories(folder);
    }

    void Show() { Form.FormShow(); }
    const FakeConfigView::State& Control(C control) const { return View.Of(control); }
    std::string SettingsFileText() const { return test::ReadFile(Process.Folder.SettingsFile); }
    // Reads the file from disk again, so a check sees what OK really wrote and not the copy held
    // in Process.SettingsFile.
    IniFile SavedSettings() const { return IniFile::Load(Process.Folder.SettingsFile); }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. Form comes last because its services refer to the objects above it, and Setting
    // must follow Process, into which it refers.
    TempFolder Root;
    SaverProcess Process;
    // A reference into the record the form works on, so a value set in a test after the form was
    // built is still seen by FormShow, and what OK stores can be read here.
    TSaverSetting& Setting = Process.Setting;
    FakeConfigView View;
    FakeShell Desktop;
    FakeRegistryStore Store;
    FakePayload Payload;
    FakeSiteData Sites;
    // PackageFound is left alone here, so tests run as an unpackaged saver unless they set it,
    // even though a payload is always supplied.
    TDistributeConfigForm Form{
        ConfigFormServices{Process, View, Desktop, Store, Root.Path() + "exe/ocean.scr", &Payload, &Sites}};
};

// Mixes true and false among the values, so that a box wired to the wrong setting is likely to
// show up. The later checks cover what follows from settings left as they start.
TEST_F(ConfigFormTest, FillsTheComponentsFromTheSettings)
{
    Setting.ScrName = "Ocean Pages";
    Setting.Author = "Ann";
    Setting.WebOffline = true;
    Setting.WebHideScrollBar = false;
    Setting.WebFlatBorder = false;
    Setting.WebStopPopup = false;
    Setting.WebInterval = 42;
    Setting.WebShowStatus = false;
    Setting.WebLastPage = true;
    Setting.MouseMove = true;
    Setting.MousePress = false;
    Setting.KeyboardPress = true;
    Show();

    // FormShow adds " - " and the saver's name to the caption the window already has, here "Web
    // Saver Setting"; a second Show() would add it twice.
    EXPECT_EQ(View.WindowCaption, "Web Saver Setting - Ocean Pages");
    EXPECT_EQ(Control(C::title_label).Text, "Ocean Pages");
    EXPECT_EQ(Control(C::AuthorLabel).Text, "Ann");
    EXPECT_EQ(View.CurrentPage, C::TabSheet1);
    EXPECT_TRUE(View.HiddenTabs.empty());
    EXPECT_TRUE(Control(C::WebOfflineCheck).Checked);
    EXPECT_FALSE(Control(C::WebHideScrollBarCheck).Checked);
    EXPECT_FALSE(Control(C::WebFlatBorderCheck).Checked);
    EXPECT_FALSE(Control(C::WebStopPopupCheck).Checked);
    EXPECT_EQ(Control(C::WebIntervalSpin).Text, "42");
    EXPECT_FALSE(Control(C::WebStatusCheck).Checked);
    EXPECT_TRUE(Control(C::WebLastPageCheck).Checked);
    EXPECT_TRUE(Control(C::MouseMoveCheck).Checked);
    EXPECT_FALSE(Control(C::MousePressCheck).Checked);
    EXPECT_TRUE(Control(C::KeyboardCheck).Checked);
    EXPECT_FALSE(Control(C::ShowCursorCheck).Checked);
    EXPECT_FALSE(Control(C::EscKeyCheck).Checked);
    // Enabled because neither the cursor box nor the ESC box is ticked.
    EXPECT_TRUE(Control(C::MouseMoveCheck).Enabled);
    EXPECT_TRUE(Control(C::_Text2vexel).Visible);
    EXPECT_TRUE(Control(C::_TextWebsite).Visible);
    // No banner file exists, so ShowBanner returns early and the picture stays hidden as designed.
    EXPECT_FALSE(Control(C::BannerImage).Visible);
    EXPECT_EQ(Control(C::memo1).Text, "");
}

TEST_F(ConfigFormTest, CaptionTakesTheDefaultNameWithoutOne)
{
    // ScrName is not set, so the part after the dash is the value a new settings record starts
    // with.
    Show();
    EXPECT_EQ(View.WindowCaption, "Web Saver Setting - Screensaver Setting");
}

TEST_F(ConfigFormTest, CreditLineHiddenOnRequest)
{
    Setting.Hide2VexelText = true;
    Show();
    EXPECT_FALSE(Control(C::_Text2vexel).Visible);
    EXPECT_FALSE(Control(C::_TextWebsite).Visible);
}

// One row: the stored sequence, the radio button it should tick (nullopt for none), and the number
// OK should then save. The last differs from the first only for a value the dialog does not know.
struct SequenceCase {
    const char* Name;
    uint8_t Stored;
    std::optional<ConfigControl> Ticked;
    uint8_t SavedOnOk;
};

// Deriving from the fixture as well gives every row its own temporary folder, settings and fakes,
// so rows cannot affect one another. The other table tests below are built the same way.
class SequenceTest : public ConfigFormTest, public testing::WithParamInterface<SequenceCase> {};

TEST_P(SequenceTest, RadioButtonsShowTheSequenceAndOkStoresIt)
{
    const SequenceCase& c = GetParam();
    Setting.WebSequence = c.Stored;
    Show();
    // An empty optional equals no radio button, so for the unknown sequence this loop requires all
    // of them to be unticked.
    for (const C radio : FakeConfigView::Radios)
        EXPECT_EQ(Control(radio).Checked, c.Ticked == radio);
    Form._BtnOKClick();
    EXPECT_EQ(Setting.WebSequence, c.SavedOnOk);
    // The fallback of -1 is no valid sequence, so a key missing from the file fails the check
    // instead of passing as 0.
    EXPECT_EQ(SavedSettings().ReadInteger("Set", "WebSequence", -1), c.SavedOnOk);
}

// Stored value 7 matches none of the three comparisons in FormShow, so nothing is ticked. OK then
// finds neither Normalize nor Shuffle ticked and falls through to the last choice, so 7 becomes 2
// although the user touched nothing.
INSTANTIATE_TEST_SUITE_P(Table, SequenceTest,
                         testing::Values(SequenceCase{"Normalize", 0, C::WebNormalizeRadio, 0},
                                         SequenceCase{"Shuffle", 1, C::WebShuffleRadio, 1},
                                         SequenceCase{"IntelligentRandom", 2, C::IntelliRadio, 2},
                                         SequenceCase{"UnknownTicksNoneAndStoresIntelligentRandom", 7, std::nullopt, 2}),
                         [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.Name; });

struct IntervalShownCase {
    const char* Name;
    int32_t Stored;
    const char* Shown;
};

class IntervalShownTest : public ConfigFormTest, public testing::WithParamInterface<IntervalShownCase> {};

// Only the field is clamped while filling: a stored 0 is shown as 1 and 99999999 as 10000. The
// record takes the clamped number when OK reads the field back.
TEST_P(IntervalShownTest, FieldShowsTheIntervalWithinItsRange)
{
    Setting.WebInterval = GetParam().Stored;
    Show();
    EXPECT_EQ(Control(C::WebIntervalSpin).Text, GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Table, IntervalShownTest,
                         testing::Values(IntervalShownCase{"Zero", 0, "1"}, IntervalShownCase{"Negative", -5, "1"},
                                         IntervalShownCase{"Huge", 99999999, "10000"},
                                         IntervalShownCase{"Maximum", 10000, "10000"},
                                         IntervalShownCase{"Usual", 37, "37"}),
                         [](const testing::TestParamInfo<IntervalShownCase>& info) { return info.param.Name; });

struct IntervalTypedCase {
    const char* Name;
    const char* Typed;
    int32_t Stored;
};

class IntervalTypedTest : public ConfigFormTest, public testing::WithParamInterface<IntervalTypedCase> {};

TEST_P(IntervalTypedTest, OkStoresTheTypedIntervalWithinItsRange)
{
    Show();
    // Written straight into the control's text, since SetNumber could not put letters or an empty
    // string there. It must come after Show(), which fills the field.
    View.Controls[C::WebIntervalSpin].Text = GetParam().Typed;
    Form._BtnOKClick();
    EXPECT_EQ(Setting.WebInterval, GetParam().Stored);
}

// Two kinds of wrong input end differently. A number that parses is clamped: "20000" gives 10000
// and "-3" gives 1. Text that does not parse as a whole gives the minimum: "12x" stops at the x,
// and "99999999999" does not fit 32 bits, so it becomes 1 and not 10000. The plus sign is skipped
// by hand because std::from_chars does not accept one.
INSTANTIATE_TEST_SUITE_P(
    Table, IntervalTypedTest,
    testing::Values(IntervalTypedCase{"Number", "25", 25}, IntervalTypedCase{"Blanks", " 25 ", 25},
                    IntervalTypedCase{"PlusSign", "+7", 7}, IntervalTypedCase{"Letters", "abc", 1},
                    IntervalTypedCase{"Empty", "", 1}, IntervalTypedCase{"Trailing", "12x", 1},
                    IntervalTypedCase{"Zero", "0", 1}, IntervalTypedCase{"Negative", "-3", 1},
                    IntervalTypedCase{"AboveRange", "20000", 10000},
                    IntervalTypedCase{"BeyondThirtyTwoBits", "99999999999", 1}),
    [](const testing::TestParamInfo<IntervalTypedCase>& info) { return info.param.Name; });

// The two boxes that take the decision away from the exit events, and whether the event boxes stay
// enabled.
struct ExitRuleCase {
    const char* Name;
    bool ShowCursor;
    bool OnlyEsc;
    bool EventsEnabled;
};

class ExitRuleTest : public ConfigFormTest, public testing::WithParamInterface<ExitRuleCase> {};

TEST_P(ExitRuleTest, EventBoxesAreGreyedWhenTheCursorShowsOrOnlyEscEnds)
{
    const ExitRuleCase& c = GetParam();
    // From the settings, at the end of filling.
    Setting.ShowCursor = c.ShowCursor;
    Setting.OnlyEscKeyExit = c.OnlyEsc;
    // Ticked on purpose, so the end of the test can show that greying a box leaves its tick alone.
    Setting.MouseMove = true;
    Show();
    for (const C box : {C::MouseMoveCheck, C::MousePressCheck, C::KeyboardCheck})
        EXPECT_EQ(Control(box).Enabled, c.EventsEnabled);
    // The two deciding boxes must stay usable, or the user could not undo the greying.
    EXPECT_TRUE(Control(C::ShowCursorCheck).Enabled);
    EXPECT_TRUE(Control(C::EscKeyCheck).Enabled);

    // From clicks on a dialog filled the other way; ticks never change.
    View.SetChecked(C::ShowCursorCheck, c.ShowCursor);
    View.SetChecked(C::EscKeyCheck, c.OnlyEsc);
    // One call is enough after changing both boxes: the handler reads the two ticks afresh and
    // serves either box.
    Form.ShowCursorCheckClick();
    for (const C box : {C::MouseMoveCheck, C::MousePressCheck, C::KeyboardCheck})
        EXPECT_EQ(Control(box).Enabled, c.EventsEnabled);
    EXPECT_TRUE(Control(C::MouseMoveCheck).Checked);
    // MousePress was not set in this test, so this tick comes from the value a new settings record
    // starts with.
    EXPECT_TRUE(Control(C::MousePressCheck).Checked);
}

INSTANTIATE_TEST_SUITE_P(Table, ExitRuleTest,
                         testing::Values(ExitRuleCase{"Neither", false, false, true},
                                         ExitRuleCase{"ShowCursor", true, false, false},
                                         ExitRuleCase{"OnlyEsc", false, true, false},
                                         ExitRuleCase{"Both", true, true, false}),
                         [](const testing::TestParamInfo<ExitRuleCase>& info) { return info.param.Name; });

// Walks through the changes one after another, which the table cannot: the event boxes come back
// only when both deciding boxes are unticked, whichever was ticked first.
TEST_F(ConfigFormTest, UntickingShowCursorEnablesTheEventsUnlessOnlyEscIsTicked)
{
    Show();
    View.SetChecked(C::ShowCursorCheck, true);
    Form.ShowCursorCheckClick();
    EXPECT_FALSE(Control(C::KeyboardCheck).Enabled);
    View.SetChecked(C::EscKeyCheck, true);
    // ESC is already ticked at this point, so unticking the cursor box must not enable the events.
    View.SetChecked(C::ShowCursorCheck, false);
    Form.ShowCursorCheckClick();
    EXPECT_FALSE(Control(C::KeyboardCheck).Enabled);
    View.SetChecked(C::EscKeyCheck, false);
    Form.ShowCursorCheckClick();
    EXPECT_TRUE(Control(C::KeyboardCheck).Enabled);
}

TEST_F(ConfigFormTest, OkStoresGreyedBoxesWithTheirTicks)
{
    Setting.MouseMove = true;
    Setting.KeyboardPress = false;
    Setting.OnlyEscKeyExit = true;
    Show();
    // Stops the test if the box is not greyed, since the checks after OK would then say nothing
    // about greyed boxes.
    ASSERT_FALSE(Control(C::MouseMoveCheck).Enabled);
    Form._BtnOKClick();
    EXPECT_TRUE(Setting.MouseMove);
    // Not set above, so this is the record's starting value, carried through the dialog and back
    // unchanged.
    EXPECT_TRUE(Setting.MousePress);
    EXPECT_FALSE(Setting.KeyboardPress);
    EXPECT_TRUE(Setting.OnlyEscKeyExit);
    const IniFile saved = SavedSettings();
    EXPECT_EQ(saved.Find("Set", "MouseMove"), "1");
    EXPECT_EQ(saved.Find("Set", "KeyboardPress"), "0");
    EXPECT_EQ(saved.Find("Set", "OnlyEscKeyExit"), "1");
}

// PlayMusic is the stored setting; Ticked is both what the box shows and what OK stores, which may
// differ from it.
struct MusicCase {
    const char* Name;
    bool HasMusic;
    bool PlayMusic;
    bool Visible;
    bool Ticked;
};

class MusicBoxTest : public ConfigFormTest, public testing::WithParamInterface<MusicCase> {};

TEST_P(MusicBoxTest, MusicBoxShowsOnlyWithMusic)
{
    const MusicCase& c = GetParam();
    if (c.HasMusic)
        Setting.Music = {"song.mp3"};
    Setting.PlayMusic = c.PlayMusic;
    Show();
    EXPECT_EQ(Control(C::PlayMusicCheck).Visible, c.Visible);
    EXPECT_EQ(Control(C::PlayMusicCheck).Checked, c.Ticked);
    Form._BtnOKClick();
    // Without music FormShow leaves the hidden box with its design tick, and OK still reads it. So
    // the last row starts with PlayMusic false and ends with true.
    EXPECT_EQ(Setting.PlayMusic, c.Ticked);
}

INSTANTIATE_TEST_SUITE_P(Table, MusicBoxTest,
                         testing::Values(MusicCase{"MusicOff", true, false, true, false},
                                         MusicCase{"MusicOn", true, true, true, true},
                                         MusicCase{"NoMusicKeepsTheDesignTick", false, false, false, true}),
                         [](const testing::TestParamInfo<MusicCase>& info) { return info.param.Name; });

// Inputs first (author, website, email), then the expected look of the two lines. AuthorTop is 36
// on the author's own line and 51 when the author moves down to the empty website line.
struct LinkCase {
    const char* Name;
    std::string Author;
    std::string Website;
    std::string Email;
    std::string WebsiteText;
    std::string WebsiteHint;
    bool AuthorIsLink;
    std::string AuthorHint;
    int AuthorTop;
};

class LinkLineTest : public ConfigFormTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkLineTest, AuthorAndLinkLinesFollowTheirValues)
{
    const LinkCase& c = GetParam();
    Setting.Author = c.Author;
    Setting.Website = c.Website;
    Setting.ScrEmail = c.Email;
    Show();
    const auto& website = Control(C::WebsiteLabel);
    const auto& author = Control(C::AuthorLabel);
    EXPECT_EQ(website.Text, c.WebsiteText);
    EXPECT_EQ(website.Hint, c.WebsiteHint);
    EXPECT_EQ(author.Link, c.AuthorIsLink);
    EXPECT_EQ(author.Hint, c.AuthorHint);
    EXPECT_EQ(author.Top, c.AuthorTop);
    // The website line only ever moves sideways; it is the author line that changes its height.
    EXPECT_EQ(website.Top, 51);
    // Both lines end at x = 476.
    EXPECT_EQ(website.Left + 6 * static_cast<int>(website.Text.size()), 476);
    // The fake window counts 6 units of width for each character. "Ann" is thus 18 wide and has to
    // start at 458 to end at 476. This holds only if the labels are moved after their final text
    // is set, which is why FormShow aligns them last.
    EXPECT_EQ(author.Left + 6 * static_cast<int>(author.Text.size()), 476);
}

// 212 characters, well past the 100 that the line shows, so both the cut text and the uncut hint
// can be checked.
const std::string LongAddress = "example.org/" + std::string(200, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, LinkLineTest,
    testing::Values(
        LinkCase{"HttpAddressShownWithoutScheme", "Ann", "http://example.org/x", "", "example.org/x",
                 "http://example.org/x", false, "", 36},
        LinkCase{"SchemeMatchedInAnyCase", "Ann", "HtTp://Example.org", "", "Example.org", "HtTp://Example.org", false,
                 "", 36},
        LinkCase{"LongAddressShowsOneHundredCharacters", "Ann", "http://" + LongAddress, "", LongAddress.substr(0, 100),
                 "http://" + LongAddress, false, "", 36},
        LinkCase{"OtherSchemeShownInFull", "Ann", "https://example.org", "", "https://example.org",
                 "https://example.org", false, "", 36},
        LinkCase{"NoSchemeShownInFull", "Ann", "www.example.org", "", "www.example.org", "www.example.org", false, "",
                 36},
        LinkCase{"ScriptSchemeShownAsText", "", "javascript:alert(1)", "", "javascript:alert(1)",
                 "javascript:alert(1)", false, "", 36},
        LinkCase{"EmailAndWebsiteMakeTheAuthorAnEmailLink", "Ann", "http://example.org", "ann@example.org",
                 "example.org", "http://example.org", true, "mailto:ann@example.org", 36},
        LinkCase{"EmailAloneTakesTheLinkLine", "Ann", "", "ann@example.org", "ann@example.org",
                 "mailto:ann@example.org", false, "", 36},
        LinkCase{"NeitherPutsTheAuthorOnTheLinkLine", "Ann", "", "", "", "", false, "", 51},
        LinkCase{"NothingAtAll", "", "", "", "", "", false, "", 51}),
    [](const testing::TestParamInfo<LinkCase>& info) { return info.param.Name; });

// Opened lists what must reach the shell, in order; an empty list means the click opened nothing.
struct ClickCase {
    const char* Name;
    ConfigControl Label;
    std::string Website;
    std::string Email;
    std::vector<std::string> Opened;
};

class LinkClickTest : public ConfigFormTest, public testing::WithParamInterface<ClickCase> {};

// Web and mail addresses go to their scheme's program, a local file to the
// web browser as a page; any other scheme is refused. A bare host name is
// taken as a web address.
TEST_P(LinkClickTest, ClickOpensTheLabelsHint)
{
    const ClickCase& c = GetParam();
    Setting.Website = c.Website;
    Setting.ScrEmail = c.Email;
    Show();
    // The handler gets the clicked label and reads its hint, so one handler serves the author,
    // website and credit lines.
    Form._TextWebsiteClick(c.Label);
    EXPECT_EQ(Desktop.Opened, c.Opened);
}

// The fake shell writes "web" before addresses opened by their scheme and "page" before local
// files. A drive path is refused because its letter reads as a scheme: "C:" is the scheme "c",
// which is not on the list. Capitals matter only for the comparison, so "HTTPS" is accepted and
// passed on as written. The credit line's address belongs to the window itself, as FormShow sets
// no hint there.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkClickTest,
    testing::Values(
        ClickCase{"WebSite", C::WebsiteLabel, "http://example.org/a", "", {"web http://example.org/a"}},
        ClickCase{"SecureWebSiteInCapitals", C::WebsiteLabel, "HTTPS://example.org/a", "",
                  {"web HTTPS://example.org/a"}},
        ClickCase{"BareHostName", C::WebsiteLabel, "www.example.org", "", {"web http://www.example.org"}},
        ClickCase{"ScriptAddressIsRefused", C::WebsiteLabel, "javascript:alert(1)", "", {}},
        ClickCase{"FileAddressIsRefused", C::WebsiteLabel, "file:///etc/passwd", "", {}},
        ClickCase{"OtherSchemeIsRefused", C::WebsiteLabel, "smb://host/share/setup.exe", "", {}},
        ClickCase{"DrivePathIsRefused", C::WebsiteLabel, "C:\\saver\\setup.exe", "", {}},
        ClickCase{"PackagedProgramGoesToTheBrowserAsAPage", C::WebsiteLabel, "/tmp/2Vexel-0/run.desktop", "",
                  {"page /tmp/2Vexel-0/run.desktop"}},
        ClickCase{"EmailOnTheLinkLine", C::WebsiteLabel, "", "ann@example.org", {"web mailto:ann@example.org"}},
        ClickCase{"EmailOnTheAuthorLine", C::AuthorLabel, "http://example.org", "ann@example.org",
                  {"web mailto:ann@example.org"}},
        ClickCase{"EmptyLinkOpensNothing", C::WebsiteLabel, "", "", {}},
        ClickCase{"CreditLine", C::_TextWebsite, "", "", {"web https://websaver.example.org/"}}),
    [](const testing::TestParamInfo<ClickCase>& info) { return info.param.Name; });

struct BannerClickCase {
    const char* Name;
    std::string Url;
    std::vector<std::string> Opened;
};

class BannerClickTest : public ConfigFormTest, public testing::WithParamInterface<BannerClickCase> {};

// Show() is not needed here: the handler takes the address from the settings record, not from the
// picture's hint, which holds the banner's tip.
TEST_P(BannerClickTest, BannerOpensItsAddress)
{
    Setting.Build_BannerURL = GetParam().Url;
    Form.BannerImageClick();
    EXPECT_EQ(Desktop.Opened, GetParam().Opened);
}

INSTANTIATE_TEST_SUITE_P(Table, BannerClickTest,
                         testing::Values(BannerClickCase{"NoAddress", "", {}},
                                         BannerClickCase{"WithScheme", "https://example.org/b",
                                                         {"web https://example.org/b"}},
                                         BannerClickCase{"WithoutScheme", "example.org/b", {"web http://example.org/b"}},
                                         BannerClickCase{"FileAddressIsRefused", "file:///tmp/2Vexel-0/run.jar", {}},
                                         BannerClickCase{"OtherSchemeIsRefused", "ftp://example.org/b", {}}),
                         [](const testing::TestParamInfo<BannerClickCase>& info) { return info.param.Name; });

// The first five fields are the conditions, the last four the results. Loaded means that loading
// the picture was tried, not that it worked.
struct BannerCase {
    const char* Name;
    bool FileExists;
    bool UseBanner;
    bool Loads;
    bool HideTitle;
    std::string Url;
    bool Visible;
    bool Loaded;
    bool InFront;
    bool HandCursor;
};

class BannerTest : public ConfigFormTest, public testing::WithParamInterface<BannerCase> {};

TEST_P(BannerTest, BannerShowsWhenItsPictureLoads)
{
    const BannerCase& c = GetParam();
    // Where the bare name "top.jpg" is expected to resolve to: the sample folder beside the
    // executable.
    const std::string path = Process.Folder.ExeFolder + "sample/top.jpg";
    if (c.FileExists)
        Root.Write("exe/sample/top.jpg", "picture");
    Setting.Build_BannerImage = "top.jpg";
    Setting.Build_UseBanner = c.UseBanner;
    Setting.Build_HideTitle = c.HideTitle;
    Setting.Build_BannerTips = "Visit us";
    Setting.Build_BannerURL = c.Url;
    View.PicturesLoad = c.Loads;
    Show();

    // Holds in the row without a file too: the setting takes the path that was looked for even
    // when nothing lies there.
    EXPECT_EQ(Setting.Build_BannerImage, path);
    EXPECT_EQ(Control(C::BannerImage).Visible, c.Visible);
    EXPECT_EQ(View.LoadedPictures, c.Loaded ? std::vector<std::string>{path} : std::vector<std::string>{});
    EXPECT_EQ(View.InFront, c.InFront ? std::vector<C>{C::BannerImage} : std::vector<C>{});
    EXPECT_EQ(Control(C::BannerImage).HandCursor, c.HandCursor);
    // The tip is set only after the picture has loaded, so a banner that stays hidden has no hint.
    EXPECT_EQ(Control(C::BannerImage).Hint, c.Visible ? "Visit us" : "");
}

// The first three rows fail at successive steps of ShowBanner: no file, banner switched off,
// picture unreadable. Each has an address and HideTitle set, to show that neither has an effect
// unless the banner is shown. Only the third gets as far as trying to load.
INSTANTIATE_TEST_SUITE_P(
    Table, BannerTest,
    testing::Values(BannerCase{"MissingFile", false, true, true, true, "x", false, false, false, false},
                    BannerCase{"NotUsed", true, false, true, true, "x", false, false, false, false},
                    BannerCase{"UnreadablePicture", true, true, false, true, "x", false, true, false, false},
                    BannerCase{"UnderTheTitle", true, true, true, false, "", true, true, false, false},
                    BannerCase{"OverTheTitleWithALink", true, true, true, true, "example.org", true, true, true, true}),
    [](const testing::TestParamInfo<BannerCase>& info) { return info.param.Name; });

TEST_F(ConfigFormTest, PackagedBannerIsTakenOutOfThePackage)
{
    Process.Start.PackageFound = true;
    Payload.Items["2vexelbanner.jpg"] = "picture";
    Setting.Build_UseBanner = true;
    Show();
    // The picture must be loaded from the work folder, where the item is written out of the
    // package, because the window loads pictures by path.
    EXPECT_EQ(View.LoadedPictures, std::vector<std::string>{Process.Folder.WorkFolder + "2vexelbanner.jpg"});
    EXPECT_TRUE(Control(C::BannerImage).Visible);
}

TEST_F(ConfigFormTest, ReadmeComesFromTheInstallFolderWithoutAPackage)
{
    Root.Write("install/readme.txt", "Read me\r\nfirst");
    Show();
    EXPECT_EQ(Control(C::memo1).Text, "Read me\r\nfirst");
}

TEST_F(ConfigFormTest, ReadmeComesOutOfThePackage)
{
    Process.Start.PackageFound = true;
    // A decoy: with a package found, the readme in the install folder must not be used.
    Root.Write("install/readme.txt", "not this one");
    Payload.Items["readme.txt"] = "packaged";
    Show();
    EXPECT_EQ(Control(C::memo1).Text, "packaged");
    EXPECT_EQ(test::ReadFile(Process.Folder.WorkFolder + "readme.txt"), "packaged");
}

// A readme of a gigabyte, nearly all of it a hole in the file: only its first
// 64 KiB are read, and the page says that the text was cut.
TEST_F(ConfigFormTest, LongReadmeIsCutWithANote)
{
    const std::string path = Root.Write("install/readme.txt", "About this saver\r\n");
    std::filesystem::resize_file(path, 1ull << 30);
    Show();
    const std::string& text = Control(C::memo1).Text;
    const std::string note = "\r\n\r\n[The readme is longer; only its first 64 KiB are shown.]";
    // 65536 bytes of the file and then the note. The text is plain ASCII followed by zero bytes,
    // so the cut need not move back to the start of a character.
    ASSERT_EQ(text.size(), 64 * 1024 + note.size());
    EXPECT_TRUE(text.starts_with("About this saver\r\n"));
    EXPECT_TRUE(text.ends_with(note));
}

// The boundary: 65536 bytes is not more than the limit, so nothing is cut and no note is added.
TEST_F(ConfigFormTest, ReadmeOfExactlyTheShownLengthIsWhole)
{
    const std::string whole(64 * 1024, 'a');
    Root.Write("install/readme.txt", whole);
    Show();
    EXPECT_EQ(Control(C::memo1).Text, whole);
}

TEST_F(ConfigFormTest, ReadmeIsNeverCutInsideACharacter)
{
    // 65535 letters put the two bytes of the next character at offsets 65535 and 65536, one on
    // either side of the limit. The byte at 65536 is a continuation byte, so the cut steps back
    // once to 65535 and the whole character is dropped.
    const std::string before(64 * 1024 - 1, 'a');
    Root.Write("install/readme.txt", before + "\xC3\xA9 and more");
    Show();
    EXPECT_TRUE(Control(C::memo1).Text.starts_with(before + "\r\n\r\n[The readme is longer"));
}

struct NoUserSettingCase {
    const char* Name;
    bool HasReadme;
    std::set<ConfigControl> HiddenTabs;
};

class NoUserSettingTest : public ConfigFormTest, public testing::WithParamInterface<NoUserSettingCase> {};

// Depends on FormShow loading the readme before it looks at the tabs, since an empty readme page
// is what hides the last tab. That page is made current in both rows, even when its tab is hidden.
TEST_P(NoUserSettingTest, OnlyTheReadmeIsLeft)
{
    Setting.NoUserSetting = true;
    if (GetParam().HasReadme)
        Root.Write("install/readme.txt", "about");
    Show();
    EXPECT_EQ(View.HiddenTabs, GetParam().HiddenTabs);
    EXPECT_EQ(View.CurrentPage, C::TabSheet2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoUserSettingTest,
    testing::Values(NoUserSettingCase{"WithReadme", true, {C::TabSheet1, C::TabSheet4, C::TabSheet5}},
                    NoUserSettingCase{"WithoutReadme", false, {C::TabSheet1, C::TabSheet4, C::TabSheet5, C::TabSheet2}}),
    [](const testing::TestParamInfo<NoUserSettingCase>& info) { return info.param.Name; });

TEST_F(ConfigFormTest, OkStoresEveryChoiceAndClosesAnUnpackagedSaverWithoutTheStore)
{
    // Author is not something the dialog lets the user change; it has to survive OK beside the
    // changed interval.
    Root.Write("exe/ocean.002", "[Set]\r\nAuthor=Ann\r\nWebInterval=10\r\n");
    // WriteSettings works on this loaded copy, so it has to hold the earlier contents before OK.
    Process.SettingsFile = IniFile::Load(Process.Folder.SettingsFile);
    Show();
    View.SetChecked(C::WebShuffleRadio, true);
    View.SetChecked(C::WebOfflineCheck, true);
    View.SetChecked(C::WebHideScrollBarCheck, false);
    View.SetChecked(C::WebFlatBorderCheck, false);
    View.SetChecked(C::WebStopPopupCheck, false);
    View.SetChecked(C::WebStatusCheck, false);
    View.SetChecked(C::WebLastPageCheck, false);
    View.SetChecked(C::PlayMusicCheck, false);
    View.SetChecked(C::MouseMoveCheck, true);
    View.SetChecked(C::ShowCursorCheck, true);
    View.SetChecked(C::WebMonitorPagesCheck, true);
    View.SetChecked(C::WebSeamlessCheck, false);
    View.SetChecked(C::WebAutoScrollCheck, true);
    View.Controls[C::WebDesignWidthSpin].Text = "1920";
    View.Controls[C::WebIntervalSpin].Text = "33";
    Form._BtnOKClick();

    EXPECT_EQ(View.Closes, 1);
    EXPECT_TRUE(View.Messages.empty());
    const IniFile saved = SavedSettings();
    const std::map<std::string, std::string> expected = {
        {"WebSequence", "1"},   {"WebOffline", "1"},    {"WebHideScrollBar", "0"}, {"WebFlatBorder", "0"},
        {"WebStopPopup", "0"},  {"WebShowStatus", "0"}, {"WebLastPage", "0"},      {"PlayMusic", "0"},
        {"MouseMove", "1"},     {"ShowCursor", "1"},    {"WebInterval", "33"},     {"Author", "Ann"},
        {"WebMonitorPages", "1"}, {"WebSeamless", "0"},      {"WebAutoScroll", "1"},    {"WebDesignWidth", "1920"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(saved.Find("Set", key), value) << key;
    // Without a package the settings file is where the choices last, so the per-user store must
    // not be touched at all.
    EXPECT_TRUE(Store.Keys.empty());
}

TEST_F(ConfigFormTest, OkOfAPackagedSaverAlsoWritesTheUserStore)
{
    Process.Start.PackageFound = true;
    Process.Folder.SettingsFile = Process.Folder.WorkFolder + "set.ini";
    Show();
    View.Controls[C::WebIntervalSpin].Text = "15";
    Form._BtnOKClick();
    EXPECT_EQ(View.Closes, 1);
    EXPECT_EQ(SavedSettings().Find("Set", "WebInterval"), "15");
    ASSERT_TRUE(Store.Keys.contains(OverridesKey));
    // As many values as _BtnOKClick takes from the window. A choice added to the dialog and the
    // store changes this number.
    EXPECT_EQ(Store.Keys.at(OverridesKey).size(), 18u);
    EXPECT_EQ(Store.Keys.at(OverridesKey).at("WebInterval").Dword, 15u);
}

// Break puts the fake store into the failing state under test, before the dialog is shown.
struct StoreFailureCase {
    const char* Name;
    std::function<void(FakeRegistryStore&)> Break;
};

class StoreFailureTest : public ConfigFormTest, public testing::WithParamInterface<StoreFailureCase> {};

TEST_P(StoreFailureTest, FailureIsShownAndTheDialogStaysOpen)
{
    Process.Start.PackageFound = true;
    GetParam().Break(Store);
    Show();
    View.Controls[C::WebIntervalSpin].Text = "15";
    Form._BtnOKClick();
    // The fake window records a message as its caption, here the saver's name, then a colon and
    // the text. Both ways of failing give the same message, and the single entry shows that the
    // error is told once.
    EXPECT_EQ(View.Messages, std::vector<std::string>{"ocean: Failed to set data for 'MouseMoveExit'"});
    EXPECT_EQ(View.Closes, 0);
    // The record and the settings file are written before the store, so both already hold the new
    // interval when the store fails, and the user can press OK again.
    EXPECT_EQ(Setting.WebInterval, 15);
    EXPECT_EQ(SavedSettings().Find("Set", "WebInterval"), "15");
}

// A key the store cannot open (its file damaged) fails like a value that
// cannot be set.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreFailureTest,
    testing::Values(StoreFailureCase{"ValueCannotBeSet", [](FakeRegistryStore& s) { s.FailingValue = "MouseMoveExit"; }},
                    StoreFailureCase{"KeyCannotBeOpened", [](FakeRegistryStore& s) { s.CanCreate = false; }}),
    [](const testing::TestParamInfo<StoreFailureCase>& info) { return info.param.Name; });

// A settings file that cannot be written is only logged, unlike a failing store: the choice stays
// in the record, no message is raised and the dialog closes.
TEST_F(ConfigFormTest, ReadOnlySettingsFileIsLeftAndOkStillCloses)
{
    const std::string original = Root.Write("exe/ocean.002", "[Set]\r\nWebInterval=10\r\n");
    std::filesystem::permissions(original, std::filesystem::perms::owner_read);
    Show();
    View.Controls[C::WebIntervalSpin].Text = "15";
    Form._BtnOKClick();
    EXPECT_EQ(SettingsFileText(), "[Set]\r\nWebInterval=10\r\n");
    EXPECT_EQ(Setting.WebInterval, 15);
    EXPECT_EQ(View.Closes, 1);
}

TEST_F(ConfigFormTest, CancelStoresNothing)
{
    // With a package, OK would also write the per-user store, so the check that the store got no
    // value means something here.
    Process.Start.PackageFound = true;
    const std::string original = Root.Write("exe/ocean.002", "[Set]\r\nWebInterval=10\r\n");
    Show();
    View.SetChecked(C::WebOfflineCheck, true);
    View.Controls[C::WebIntervalSpin].Text = "15";
    Form.Button1Click();
    EXPECT_EQ(View.Closes, 1);
    EXPECT_EQ(SettingsFileText(), "[Set]\r\nWebInterval=10\r\n");
    EXPECT_FALSE(Setting.WebOffline);
    // The file's value was never loaded into the record in this test; 10 is what a new record
    // starts with, and the typed 15 must not have reached it.
    EXPECT_EQ(Setting.WebInterval, 10);
    EXPECT_TRUE(Store.SetNames.empty());
}

TEST_F(ConfigFormTest, TheScreenChoicesShowWhatTheSettingsSay)
{
    Setting.WebMonitorPages = true;
    Setting.WebSeamless = false;
    Setting.WebAutoScroll = true;
    // Beyond the range on purpose: the field has to show MaxDesignWidth.
    Setting.WebDesignWidth = 99999;
    Show();
    EXPECT_TRUE(Control(C::WebMonitorPagesCheck).Checked);
    EXPECT_FALSE(Control(C::WebSeamlessCheck).Checked);
    EXPECT_TRUE(Control(C::WebAutoScrollCheck).Checked);
    EXPECT_EQ(Control(C::WebDesignWidthSpin).Text, std::to_string(MaxDesignWidth)) << "shown within its range";
}

struct DesignWidthCase {
    const char* Name;
    const char* Typed;
    int32_t Stored;
};

class DesignWidthTest : public ConfigFormTest, public testing::WithParamInterface<DesignWidthCase> {};

TEST_P(DesignWidthTest, OkStoresTheWidthWithinItsRangeAndOffForAnythingElse)
{
    Show();
    View.Controls[C::WebDesignWidthSpin].Text = GetParam().Typed;
    Form._BtnOKClick();
    EXPECT_EQ(Setting.WebDesignWidth, GetParam().Stored);
}

// The same parsing as for the interval, but the range starts at 0, so text that is no number gives
// 0, which stands for no design width, where the interval would give 1.
INSTANTIATE_TEST_SUITE_P(Table, DesignWidthTest,
                         testing::Values(DesignWidthCase{"AWidth", "1366", 1366}, DesignWidthCase{"Off", "0", 0},
                                         DesignWidthCase{"NotANumberIsOff", "wide", 0},
                                         DesignWidthCase{"EmptyIsOff", "", 0},
                                         DesignWidthCase{"TooWideIsTheWidest", "100000", MaxDesignWidth}),
                         [](const testing::TestParamInfo<DesignWidthCase>& info) { return info.param.Name; });

// The page list of the saver and the address the sign-in window should get, empty when the list
// has no web page.
struct SignInCase {
    const char* Name;
    ContentList Pages;
    std::string Opened;
};

class SignInButtonTest : public ConfigFormTest, public testing::WithParamInterface<SignInCase> {};

TEST_P(SignInButtonTest, OpensTheSignInWindowAtTheFirstWebAddressOfTheList)
{
    Setting.Web = GetParam().Pages;
    Show();
    Form.SignInButtonClick();
    // The window is opened even without an address, and exactly once.
    EXPECT_EQ(Sites.Calls, std::vector<std::string>{"sign in at " + GetParam().Opened});
    EXPECT_EQ(Control(C::SitesStatusLabel).Text, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignInButtonTest,
    testing::Values(SignInCase{"AfterLocalPages", {"local.htm", "C:\\site\\a.htm", "https://dash.example/"},
                               "https://dash.example/"},
                    SignInCase{"UrlPrefixAndEquals", {"(URL) http://dash.example/login?x**1", "http://b/"},
                               "http://dash.example/login?x=1"},
                    SignInCase{"OtherSchemesAreNoWebAddresses", {"ftp://files.example/", "www.example.org"}, ""},
                    SignInCase{"EmptyList", {}, ""}),
    [](const testing::TestParamInfo<SignInCase>& info) { return info.param.Name; });

TEST_F(ConfigFormTest, AWindowThatCannotBeOpenedIsToldOnTheTab)
{
    Sites.CanOpen = false;
    Show();
    Form.SignInButtonClick();
    EXPECT_EQ(Control(C::SitesStatusLabel).Text, "The sign-in window cannot be opened.");
}

// Three clicks on one dialog: refused, successful, and partly failed. The order matters, as the
// last step also checks that the line left by the second one is gone.
TEST_F(ConfigFormTest, ForgettingTheSitesAsksFirstAndTellsWhatCouldNotBeRemoved)
{
    Show();
    View.ConfirmAnswer = false;
    Form.ForgetSitesButtonClick();
    // Shows that the question was really asked; otherwise the empty call list would also pass if
    // the button did nothing.
    ASSERT_EQ(View.Questions.size(), 1u);
    EXPECT_TRUE(Sites.Calls.empty()) << "the sites were forgotten though the user cancelled";

    View.ConfirmAnswer = true;
    Form.ForgetSitesButtonClick();
    EXPECT_EQ(Sites.Calls, std::vector<std::string>{"forget"});
    EXPECT_EQ(Control(C::SitesStatusLabel).Text, "The signed-in sites are forgotten.");
    EXPECT_TRUE(View.Messages.empty());

    Sites.Problems = {"/data/webkit/cookies.sqlite: Permission denied"};
    Form.ForgetSitesButtonClick();
    ASSERT_EQ(View.Messages.size(), 1u);
    // The message opens with a general sentence and lists one problem per line after it, so only
    // the problem's own text is searched for.
    EXPECT_NE(View.Messages[0].find("cookies.sqlite: Permission denied"), std::string::npos);
    // The earlier success line has to be cleared, or the tab would still say that the sites are
    // forgotten beside the error.
    EXPECT_EQ(Control(C::SitesStatusLabel).Text, "");
    EXPECT_EQ(View.Closes, 0);
}

} // namespace
