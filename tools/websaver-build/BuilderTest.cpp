/*
 * Builds savers with BuildPackage and reads them back through PackageReader, so a package is
 * judged by what can be taken out of it. The fixture holds one BuildRequest that tests fill in
 * before building; the first call of Extracted then opens the result and loads the settings packed
 * in it. Requests that cannot be met must return a list of problems and leave no output file. Two
 * further groups test the name rules alone, without a build: ItemForEntry for list entries and
 * ParseSiteArgument for site folders.
 */
#include "PackageBuilder.h"
#include "PayloadNames.h"
#include "startup/PackageReader.h"
#include "startup/PackageTrailer.h"

#include "TempFolder.h"
#include "ZipFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace websaver;
using namespace websaver::build;
using namespace websaver::test;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

struct NamingCase {
    const char* Name;
    std::string Entry;
    std::optional<std::vector<std::string>> Expected; // payload, member, source
};

class NamingTest : public testing::TestWithParam<NamingCase> {};

TEST_P(NamingTest, PacksUnderTheNameTheRuntimeAsksFor)
{
    const auto item = ItemForEntry(GetParam().Entry);
    // Both sides must agree on whether there is an item at all before either is dereferenced.
    ASSERT_EQ(item.has_value(), GetParam().Expected.has_value());
    if (item) {
        EXPECT_EQ((std::vector<std::string>{item->PayloadName, item->MemberName, item->SourceName}),
                  *GetParam().Expected);
    }
}

using V = std::vector<std::string>;

// In the payload name "**" stays as the settings store it, while member and source names have "="
// in its place: "a**b.htm" is read from a=b.htm. A "(File)" prefix stays in the payload name of a
// bare file but goes when a folder path is cut off. For "(Favorites)" the member keeps the prefix
// and the source file does not. Web addresses, folders and a bare drive give no item.
INSTANTIATE_TEST_SUITE_P(
    Table, NamingTest,
    testing::Values(
        NamingCase{"BareName", "page1.html", V{"page1.html", "page1.html", "page1.html"}},
        NamingCase{"WindowsPath", "C:\\site\\page.htm", V{"page.htm", "page.htm", "page.htm"}},
        NamingCase{"UnixPath", "/home/ann/site/page.htm", V{"page.htm", "page.htm", "page.htm"}},
        NamingCase{"EqualsKeptAsStored", "a**b.htm", V{"a**b.htm", "a=b.htm", "a=b.htm"}},
        NamingCase{"FilePrefixKeptWithoutFolder", "(File) page.htm", V{"(File) page.htm", "page.htm", "page.htm"}},
        NamingCase{"FilePrefixGoesWithTheFolder", "(File) C:\\site\\p**1.htm", V{"p**1.htm", "p=1.htm", "p=1.htm"}},
        NamingCase{"Resource", "(Resource) img.png", V{"img.png", "img.png", "img.png"}},
        NamingCase{"ExternalWithEquals", "(External) data**1.bin", V{"data**1.bin", "data=1.bin", "data=1.bin"}},
        NamingCase{"ResourceKeepsItsWholeName", "(Resource) sub\\x.htm", V{"sub\\x.htm", "x.htm", "x.htm"}},
        NamingCase{"FavoritesFileKeepsItsPrefix", "(Favorites) x.htm", V{"(Favorites) x.htm", "(Favorites) x.htm", "x.htm"}},
        NamingCase{"PrefixInOtherCaseIsPartOfTheName", "(file) p.htm", V{"(file) p.htm", "(file) p.htm", "(file) p.htm"}},
        NamingCase{"WebAddress", "http://example.org/a.htm?x**1", std::nullopt},
        NamingCase{"UrlPrefixedAddress", "(URL) https://example.org/", std::nullopt},
        NamingCase{"UrlPrefixedLocalName", "(URL) local.htm", std::nullopt},
        NamingCase{"WindowsFolder", "(Favorites) C:\\links\\", std::nullopt},
        NamingCase{"UnixFolder", "/home/ann/links/", std::nullopt},
        NamingCase{"DriveOnly", "C:", std::nullopt},
        NamingCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<NamingCase>& info) { return info.param.Name; });

// A content folder, a stand-in runtime and a work folder for reading the
// built saver back with the runtime's own reader.
class BuildFixture : public testing::Test {
protected:
    BuildFixture()
    {
        // 3000 equal bytes are easy to recognise again at the start of the built saver.
        Request.Runtime = Tools.Write("websaver", std::string(3000, 'R'));
        Request.ContentFolder = Content.Path();
        Request.Output = Out.Path() + "ocean.scr";
        // Lies inside Out, which is why a snapshot of Out after a refused build still shows "work"
        // and nothing else.
        fs::create_directory(Out.Path() + "work");
    }

    std::string Settings(const std::string& text)
    {
        // A later call writes the same path again, which lets a test change the settings between
        // two builds.
        Request.Settings = Content.Write("ocean.ini", text);
        return Request.Settings;
    }

    // Reads the built saver as the runtime does and extracts `payload` to
    // the work folder as `file`; gives the file's bytes, or "" when absent.
    std::string Extracted(const std::string& payload, const std::string& file)
    {
        // Opened once and then reused, so BuildPackage has to run before the first call, and a
        // second build would not be noticed.
        if (!Reader) {
            Reader = std::make_unique<PackageReader>(Loaded);
            Folder.WorkFolder = Out.Path() + "work/";
            Reader->ReadPackageTrailer(Request.Output, State, Folder);
            // Can be loaded only now, because ReadPackageTrailer is what sets SettingsFile.
            Loaded = IniFile::Load(Folder.SettingsFile);
        }
        Reader->ExtractPayloadItem(payload, Folder.WorkFolder + file, "");
        std::error_code ignored;
        // An empty file gives "" as well, so tests that look for content use items that are not
        // empty. The error_code form of exists reports a failure as false instead of throwing.
        return fs::exists(Folder.WorkFolder + file, ignored) ? ReadFile(Folder.WorkFolder + file) : "";
    }

    TempFolder Tools, Content, Out;
    BuildRequest Request;
    IniFile Loaded;
    // Declared after Loaded and the temporary folders, and so destroyed before them; it was
    // constructed from Loaded.
    std::unique_ptr<PackageReader> Reader;
    Folders Folder;
    StartupState State;
};

TEST_F(BuildFixture, BuiltSaverCarriesEveryItemUnderItsPayloadName)
{
    // Mixes entries to pack with ones that must not be: a web address, a page switched off with 0,
    // and [zippos] positions left by an earlier build.
    const std::string author = "; made by hand\r\n[Set]\r\nWebInterval=4\r\n[Web]\r\npage1.html=1\r\n"
                               "(File) C:\\site\\a**b.htm=1\r\nhttp://example.org/=1\r\nswitched-off.htm=0\r\n"
                               "[Music]\r\nsong.mp3=1\r\n[zippos]\r\nold.htm_1=5\r\nold.htm_2=50\r\n";
    Settings(author);
    Content.Write("page1.html", "<h1>one</h1>");
    Content.Write("a=b.htm", std::string(20000, 'a'));
    Content.Write("song.mp3", "ID3 music");
    // No section of the settings names this page, yet it must be packed as well.
    Content.Write("blackpage.html", "<body bgcolor=black>");
    // Given by path, but its payload name is just the file name, "tool.bin".
    Request.Added = {Tools.Write("extra/tool.bin", "tool")};
    Request.Plain = {"page1.html"};

    ASSERT_EQ(BuildPackage(Request), std::vector<std::string>{});
    // The positions of the items go into the packed copy; the author's own file has to keep its
    // exact bytes.
    EXPECT_EQ(ReadFile(Request.Settings), author);
#ifndef _WIN32
    EXPECT_EQ(ModeOf(Request.Output), 0755u);
#endif
    // The runtime comes first and unchanged, with the package behind it.
    EXPECT_EQ(ReadFile(Request.Output).substr(0, 3000), std::string(3000, 'R'));

    EXPECT_EQ(Extracted("page1.html", "page1.html"), "<h1>one</h1>");
    EXPECT_EQ(Extracted("a**b.htm", "a=b.htm"), std::string(20000, 'a'));
    EXPECT_EQ(Extracted("song.mp3", "song.mp3"), "ID3 music");
    EXPECT_EQ(Extracted("blackpage.html", "blackpage.html"), "<body bgcolor=black>");
    EXPECT_EQ(Extracted("tool.bin", "tool.bin"), "tool");
    EXPECT_EQ(Extracted("old.htm", "old.htm"), "");
    EXPECT_TRUE(State.PackageFound);
    EXPECT_EQ(Loaded.ReadInteger("Set", "WebInterval", 0), 4);
    // The old position 5 is reset to 0. A default of -1 tells this from a key that has been
    // removed.
    EXPECT_EQ(Loaded.ReadInteger("zippos", "old.htm_1", -1), 0);
    // The song is marked as not zipped without being listed in Plain, whereas page1.html is marked
    // because Plain names it. The "a**b.htm" page, in neither group, gets no such mark.
    EXPECT_TRUE(Loaded.ReadBool("notzip", "song.mp3", false));
    EXPECT_TRUE(Loaded.ReadBool("notzip", "page1.html", false));
    EXPECT_FALSE(Loaded.Find("notzip", "a**b.htm"));
    EXPECT_FALSE(Loaded.Find("zippos", "switched-off.htm_1"));
    // The deflated page takes less room than the page itself.
    EXPECT_LT(Loaded.ReadInteger("zippos", "a**b.htm_2", 0) - Loaded.ReadInteger("zippos", "a**b.htm_1", 0), 20000);
}

TEST_F(BuildFixture, OtherMonitorsPagesArePackedLikeTheWebList)
{
    // [Web.16] is the last numbered section to be read and [Web.17] lies just beyond it, so the
    // two together pin down the limit.
    Settings("[Web]\r\none.html=1\r\n[Web.2]\r\ntwo.html=1\r\nhttp://example.org/=1\r\n"
             "[Web.16]\r\n(File) C:\\site\\six**1.htm=1\r\noff.htm=0\r\n[Web.17]\r\nbeyond.htm=1\r\n");
    Content.Write("one.html", "1");
    Content.Write("two.html", "2");
    Content.Write("six=1.htm", "6");
    // A monitor past the last numbered one shows the Web list: its section
    // is never read, so its missing page is no problem.
    ASSERT_EQ(BuildPackage(Request), std::vector<std::string>{});
    EXPECT_EQ(Extracted("two.html", "two.html"), "2");
    EXPECT_EQ(Extracted("six**1.htm", "six=1.htm"), "6");
    EXPECT_FALSE(Loaded.Find("zippos", "off.htm_1"));

    // The same request again with new settings: a page missing from a numbered section is reported
    // just like one from the Web list.
    Settings("[Web.3]\r\nlost.htm=1\r\n");
    const std::vector<std::string> problems = BuildPackage(Request);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("lost.htm"), std::string::npos);
}

TEST_F(BuildFixture, MissingFilesAreNamedAndNothingIsWritten)
{
    Settings("[Web]\r\npage1.html=1\r\ngone.htm=1\r\n[Music]\r\nC:\\music\\lost.mp3=1\r\n");
    Content.Write("page1.html", "x");
    Request.Added = {Tools.Path() + "absent.bin"};
    const std::vector<std::string> problems = BuildPackage(Request);
    // Sections are packed in the order Pictures, Music, Flash, Video, Web.
    ASSERT_EQ(problems.size(), 3u) << testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("lost.mp3"), std::string::npos);
    EXPECT_NE(problems[1].find("gone.htm"), std::string::npos);
    // Files from Added come after those from the sections.
    EXPECT_NE(problems[2].find("absent.bin"), std::string::npos);
    EXPECT_EQ(Snapshot(Out.Path()), (std::map<std::string, std::string>{{"work", "/"}}));
}

TEST_F(BuildFixture, SettingsThatAreNotTextAreRefused)
{
    // The length is given because the text holds a NUL: five characters of "[Set]" and three
    // control characters make 8. Without it the string would end after "[Set]".
    Settings(std::string("[Set]\0\x01\x02", 8));
    const std::vector<std::string> problems = BuildPackage(Request);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("NUL"), std::string::npos);
    EXPECT_FALSE(fs::exists(Request.Output));
}

TEST_F(BuildFixture, MarkerInFrontOfTheTrailerIsPushedOutOfTheWindow)
{
    // A packaged saver used as the runtime ends with a trailer of its own.
    Request.Runtime = Tools.Write("old.scr", std::string(3000, 'R') + PackageMarker() + "old.ini**" +
                                                 MakeZip({{"old.ini", "[Set]\r\nWebInterval=9\r\n"}}));
    Settings("[Set]\r\nWebInterval=4\r\n");
    ASSERT_EQ(BuildPackage(Request), std::vector<std::string>{});
    // Called for its side effect of opening the package; no item has this name, so the result is
    // "".
    EXPECT_EQ(Extracted("none", "none"), "");
    // Name and value together show which trailer was read: the old one would have led to old.ini
    // and an interval of 9.
    EXPECT_EQ(Folder.SettingsFile, Folder.WorkFolder + "ocean.ini");
    EXPECT_EQ(Loaded.ReadInteger("Set", "WebInterval", 0), 4);
}

// A site folder in the content area: a deck whose page links its styles in
// subfolders.
Files DeckFiles()
{
    return {{"index.html", "<link rel=stylesheet href=\"dist/reveal.css\">"},
            {"dist/reveal.css", "h1{}"},
            {"dist/theme/black.css", std::string(5000, 'b')},
            {"dist/plugin/highlight/monokai.css", "pre{}"},
            {"img/logo.png", "PNG bytes"}};
}

std::string WriteFolder(const TempFolder& root, const std::string& folder, const Files& files)
{
    // The paths inside may have folders of their own, so this relies on Write making the parents
    // it needs.
    for (const auto& [path, content] : files)
        root.Write(folder + "/" + path, content);
    return root.Path() + folder;
}

TEST_F(BuildFixture, ASiteIsPackedWholeAndUnpacksAsItsFolderWas)
{
    // Two Web entries point into the site in different spellings, one with a prefix and
    // backslashes. The [Sites] positions are leftovers that the build has to drop.
    Settings("[Set]\r\nWebInterval=4\r\n[Web]\r\nslides/dist/reveal.css=0\r\n(File) slides\\img\\logo.png=1\r\n"
             "[Sites]\r\nold_1=5\r\nold_2=50\r\n");
    const std::string source = WriteFolder(Content, "my-deck", DeckFiles());
    // The part after "=" renames the site, so my-deck must unpack as "slides".
    Request.Sites = {ParseSiteArgument(source + "=slides")};
    // The leading "./" has to be gone from the Web entry, which is expected as
    // "slides/index.html".
    Request.Sites[0].StartPages = {"./index.html"};

    ASSERT_EQ(BuildPackage(Request), std::vector<std::string>{});
    // Opens the package and so creates Reader, which the calls below need.
    Extracted("none", "none");
    ASSERT_TRUE(Reader);
    EXPECT_EQ(Reader->UnpackSite("slides"), SiteState::Unpacked);
    EXPECT_EQ(Reader->UnpackSite("old"), SiteState::NotASite) << "an earlier build's site is forgotten";
    Files expected;
    for (const auto& [path, content] : DeckFiles())
        expected["slides/" + path] = content;
    Files unpacked;
    // Folders show up in a snapshot with the content "/". They are left out because DeckFiles
    // lists files alone, and the prefix test drops whatever else is in the work folder.
    for (const auto& [path, content] : Snapshot(Folder.WorkFolder))
        if (path.starts_with("slides/") && content != "/")
            unpacked[path] = content;
    EXPECT_EQ(unpacked, expected);
    // The start page joins the Web list; pages of the site are no items.
    EXPECT_EQ(Loaded.SectionKeys("Web"), (std::vector<std::string>{"slides/dist/reveal.css",
                                                                   "(File) slides\\img\\logo.png",
                                                                   "slides/index.html"}));
    EXPECT_TRUE(Loaded.SectionKeys("zippos").empty());
}

struct SiteProblemCase {
    const char* Name;
    // Runs after the settings and the deck have been written and before the build, so it can
    // change both the files and the request.
    std::function<void(const TempFolder& content, BuildRequest& request)> Arrange;
    std::string Problem; // a part of the one problem reported
};

// Takes its parameter through WithParamInterface, because BuildFixture is already a testing::Test.
class SiteProblemTest : public BuildFixture, public testing::WithParamInterface<SiteProblemCase> {};

TEST_P(SiteProblemTest, IsNamedAndNothingIsWritten)
{
    Settings("[Web]\r\ndeck/index.html=1\r\n");
    Request.Sites = {ParseSiteArgument(WriteFolder(Content, "deck", DeckFiles()))};
    GetParam().Arrange(Content, Request);
    const std::vector<std::string> problems = BuildPackage(Request);
    // Exactly one problem, so each case must avoid side effects that would be reported as a second
    // one.
    ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
    EXPECT_NE(problems[0].find(GetParam().Problem), std::string::npos) << problems[0];
    EXPECT_EQ(Snapshot(Out.Path()), (std::map<std::string, std::string>{{"work", "/"}}));
}

// The cases come from a function because part of them depends on the platform, and a preprocessor
// directive inside the arguments of a macro is undefined.
std::vector<SiteProblemCase> SiteProblemCases()
{
    std::vector<SiteProblemCase> cases{
        SiteProblemCase{"EntryNamesNoFileOfTheSite",
                        [](const TempFolder& content, BuildRequest&) {
                            // Overwrites the file Request.Settings already points to, so the
                            // request itself needs no change.
                            content.Write("ocean.ini", "[Web]\r\ndeck/gone.html=1\r\n");
                        },
                        "missing content file: deck/gone.html"},
        SiteProblemCase{"StartPageNotInTheSite",
                        [](const TempFolder&, BuildRequest& request) { request.Sites[0].StartPages = {"../x.html"}; },
                        "start page ../x.html is not a file of the site"},
        SiteProblemCase{"NameTheRuntimeRefuses",
                        [](const TempFolder& content, BuildRequest& request) {
                            request.Sites[0].Name = "tmp";
                            // The Web entry follows the new name; the old "deck/index.html" would
                            // be reported as a missing file too.
                            content.Write("ocean.ini", "[Web]\r\ntmp/index.html=1\r\n");
                        },
                        "the site name \"tmp\" cannot be used"},
        SiteProblemCase{"TwoSitesOfOneName",
                        [](const TempFolder& content, BuildRequest& request) {
                            const std::string other = WriteFolder(content, "other", DeckFiles());
                            // "DECK" and "deck" differ in case alone and still count as the same
                            // name.
                            request.Sites.push_back(ParseSiteArgument(other + "=DECK"));
                        },
                        "two sites are named \"DECK\""},
        SiteProblemCase{"EmptyFolder",
                        [](const TempFolder& content, BuildRequest& request) {
                            fs::create_directory(content.Path() + "empty");
                            // Replaces the deck rather than joining it, so the settings are
                            // rewritten next to drop the entry that pointed into it.
                            request.Sites = {ParseSiteArgument(content.Path() + "empty")};
                            content.Write("ocean.ini", "[Set]\r\n");
                        },
                        "holds no file"}};
    // Links, pipes, names with ':', and a file "Deck" beside the folder
    // "deck" cannot be made on Windows.
#ifndef _WIN32
    cases.insert(cases.end(), {
        SiteProblemCase{"LinkInTheSite",
                        [](const TempFolder& content, BuildRequest&) {
                            fs::create_symlink("/etc/passwd", content.Path() + "deck/dist/passwd");
                        },
                        "dist/passwd is a symbolic link"},
        SiteProblemCase{"SpecialFileInTheSite",
                        [](const TempFolder& content, BuildRequest&) {
                            // ASSERT_EQ needs a function returning void, which this lambda is. A
                            // failure leaves the lambda but not the test that called it.
                            ASSERT_EQ(::mkfifo((content.Path() + "deck/pipe").c_str(), 0600), 0);
                        },
                        "pipe is a device, a pipe or another special file"},
        SiteProblemCase{"PathTheRuntimeRefuses",
                        [](const TempFolder& content, BuildRequest&) { content.Write("deck/a:b.html", ""); },
                        "a:b.html cannot be unpacked where the saver runs"},
        SiteProblemCase{"NameOfAPackedFile",
                        [](const TempFolder& content, BuildRequest& request) {
                            // "Deck" is a packed page here and "deck" the site, again a clash by
                            // case alone. The page has to exist, or its absence would be the
                            // problem reported.
                            content.Write("ocean.ini", "[Web]\r\ndeck/index.html=1\r\nDeck=1\r\n");
                            content.Write("Deck", "a page");
                            (void)request;
                        },
                        "is also the name of a packed file"}});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SiteProblemTest, testing::ValuesIn(SiteProblemCases()),
    [](const testing::TestParamInfo<SiteProblemCase>& info) { return info.param.Name; });

TEST(SiteArgumentTest, TheNameIsTheFoldersOwnUnlessGiven)
{
    using Parsed = std::vector<std::string>; // folder, name
    const auto parsed = [](const std::string& argument) {
        const SiteRequest site = ParseSiteArgument(argument);
        return Parsed{site.Folder, site.Name};
    };
    EXPECT_EQ(parsed("decks/intro"), (Parsed{"decks/intro", "intro"}));
    // The trailing slash stays in the folder but must not leave the name empty.
    EXPECT_EQ(parsed("decks/intro/"), (Parsed{"decks/intro/", "intro"}));
    EXPECT_EQ(parsed("decks/intro=talk"), (Parsed{"decks/intro", "talk"}));
    // "." has no name of its own, so the name of the current folder is taken.
    EXPECT_EQ(parsed("."), (Parsed{".", fs::current_path().filename().string()}));
}

} // namespace
