/*
 * Runs ResolveItem over two tables of references, one for single files, folders and addresses and
 * one for pages of packed sites, and then checks the string helpers directly. Each table case gets
 * a fixture with its own folders and a FakePayload; the test body adds files, sets PackageFound,
 * resolves one reference and compares three things: the rewritten reference, the returned flag and
 * what the payload was asked for. Expected values use folder tokens, because the real paths are
 * known only at run time.
 */
#include "content/ItemReference.h"

#include "content/FakePayload.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace websaver;
using websaver::test::FakePayload;
using websaver::test::TempFolder;

namespace {

// Folders of one test run; "%exe%", "%install%", "%work%" and "%here%" in the
// cases stand for them.
class ItemReferenceTest : public testing::Test {
protected:
    // The .keep files are there to make the folders exist. ItemContext folders are joined to names
    // by plain concatenation, so each has to end in a slash.
    ItemReferenceTest()
    {
        Root.Write("exe/sample/.keep", "");
        Root.Write("install/sample/.keep", "");
        Root.Write("work/.keep", "");
        Root.Write("here/.keep", "");
        Context.ExeFolder = Root.Path() + "exe/";
        Context.InstallFolder = Root.Path() + "install/";
        Context.WorkFolder = Root.Path() + "work/";
        Context.Payload = &Payload;
    }

    // Swaps the folder tokens for the real paths of this run. It serves the inputs as well as the
    // expected values, so both sides of a comparison name the same folder.
    std::string Expand(std::string text) const
    {
        for (const auto& [token, folder] : {std::pair<std::string, std::string>{"%exe%", Context.ExeFolder},
                                            {"%install%", Context.InstallFolder},
                                            {"%work%", Context.WorkFolder},
                                            {"%here%", Root.Path() + "here/"}}) {
            // The search restarts at the beginning after each replacement, so it ends only because
            // no folder path contains its own token.
            for (size_t at = text.find(token); at != std::string::npos; at = text.find(token))
                text.replace(at, token.size(), folder);
        }
        return text;
    }

    TempFolder Root;
    FakePayload Payload;
    ItemContext Context;
};

// One row of the single-file table. Expected is compared even when Exists is false, since
// ResolveItem rewrites the reference before it knows whether the file is there.
struct ResolveCase {
    // Becomes the suffix of the test name, so it must be unique within the table and made of
    // letters, digits or underscores.
    const char* Name;
    bool Packaged;
    std::vector<std::string> ExistingFiles; // relative to the test root
    std::string Reference;
    std::string Expected;
    bool Exists;
    std::vector<std::string> ExtractedNames; // payload names asked for
};

// googletest builds a new fixture object for each case, so the requests recorded by one case do
// not show up in the next.
class ResolveTest : public ItemReferenceTest, public testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveTest, ResolvesInPlace)
{
    const ResolveCase& c = GetParam();
    for (const std::string& file : c.ExistingFiles)
        Root.Write(file, "x");
    // Context.Payload is set in unpackaged cases too, so an empty request list there shows that
    // PackageFound decides whether the payload is used.
    Context.PackageFound = c.Packaged;
    // The payload name is taken before the prefix is removed and "=" restored. "(File)
    // C:\site\page.htm" is cut at its last separator to "page.htm", but "(File) solo.htm" has no
    // separator and keeps its prefix, hence the odd key. "a**b.htm" keeps its stars for the same
    // reason.
    Payload.Items = {{"page.htm", "<p>"}, {"a**b.htm", "<p>"}, {"(File) solo.htm", "<p>"}, {"song.mp3", "id3"}};
    const std::string cwd = std::filesystem::current_path().string();
    // References with "(Resource) ", "(External) " or a "(URL) " without "://" are checked against
    // the current folder, so "local.htm" is found as here/local.htm.
    std::filesystem::current_path(Root.Path() + "here");

    std::string reference = Expand(c.Reference);
    const bool exists = ResolveItem(reference, Context);
    // The current folder belongs to the whole process, so it is put back at once, before later
    // tests depend on it.
    std::filesystem::current_path(cwd);

    EXPECT_EQ(reference, Expand(c.Expected));
    EXPECT_EQ(exists, c.Exists);
    std::vector<std::string> names;
    for (const auto& request : Payload.Requests) {
        names.push_back(request.Name);
        EXPECT_EQ(request.TargetFolder, "");
        // The file must be extracted to the very path the caller gets back, so the target equals
        // the final reference.
        EXPECT_EQ(request.TargetPath, reference);
    }
    // Comparing whole lists also catches an extra request, such as one for a file that is already
    // in the work folder.
    EXPECT_EQ(names, c.ExtractedNames);
}

// Unpackaged names are tried in exe/sample, install, install/sample and then exe. A miss
// everywhere leaves the first path, so "index.htm" ends as "%exe%sample/index.htm".
// "C:\site\page.htm" is absolute and is tried as it stands, then by its bare name in the fallback
// folders. In a package, "(File) .." becomes "%work%.." and is turned down before the payload is
// asked.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveTest,
    testing::Values(
        ResolveCase{"Empty", false, {}, "", "", false, {}},
        ResolveCase{"UrlPrefixedAddressRestoresEquals", true, {}, "(URL) http://x.org/?a**1&b**2",
                    "http://x.org/?a=1&b=2", true, {}},
        ResolveCase{"PlainAddressUntouchedInPackage", true, {}, "https://x.org/p", "https://x.org/p", true, {}},
        ResolveCase{"UrlPrefixWithoutSchemeIsAFile", false, {"here/local.htm"}, "(URL) local.htm", "local.htm", true, {}},
        ResolveCase{"UrlPrefixWithoutSchemeMissing", true, {}, "(URL) page.htm", "page.htm", false, {}},
        ResolveCase{"FavoritesFolderExists", false, {"fav/x.url"}, "(Favorites) %here%../fav/", "%here%../fav/", true, {}},
        ResolveCase{"FolderMissing", false, {}, "%here%nothing/", "%here%nothing/", false, {}},
        ResolveCase{"WindowsFolderMissing", false, {}, "C:\\Site\\", "C:\\Site\\", false, {}},
        ResolveCase{"PlainNameInSample", false, {"exe/sample/index.htm"}, "index.htm", "%exe%sample/index.htm", true, {}},
        ResolveCase{"PlainNameInInstall", false, {"install/index.htm"}, "index.htm", "%install%index.htm", true, {}},
        ResolveCase{"PlainNameInInstallSample", false, {"install/sample/index.htm"}, "index.htm",
                    "%install%sample/index.htm", true, {}},
        ResolveCase{"PlainNameNextToExe", false, {"exe/index.htm"}, "index.htm", "%exe%index.htm", true, {}},
        ResolveCase{"PlainNameNowhere", false, {}, "index.htm", "%exe%sample/index.htm", false, {}},
        ResolveCase{"WindowsAbsoluteFallsBackByName", false, {"install/page.htm"}, "C:\\site\\page.htm",
                    "%install%page.htm", true, {}},
        ResolveCase{"LinuxAbsoluteKept", false, {"here/abs.htm"}, "%here%abs.htm", "%here%abs.htm", true, {}},
        ResolveCase{"FilePrefixUnpackaged", false, {"here/f.htm"}, "(File) %here%f.htm", "%here%f.htm", true, {}},
        ResolveCase{"FilePrefixPackagedExtractsByBareName", true, {}, "(File) C:\\site\\page.htm", "%work%page.htm",
                    true, {"page.htm"}},
        ResolveCase{"FilePrefixPackagedLinuxPath", true, {}, "(File) /home/ann/site/page.htm", "%work%page.htm", true,
                    {"page.htm"}},
        ResolveCase{"FilePrefixWithoutFolderKeepsPrefixInPayloadName", true, {}, "(File) solo.htm", "%work%solo.htm",
                    true, {"(File) solo.htm"}},
        ResolveCase{"PackagedPayloadNameKeepsStars", true, {}, "C:\\s\\a**b.htm", "%work%a=b.htm", true, {"a**b.htm"}},
        ResolveCase{"PackagedFileAlreadyThereIsNotExtracted", true, {"work/page.htm"}, "page.htm", "%work%page.htm",
                    true, {}},
        ResolveCase{"PackagedMissingItem", true, {}, "gone.htm", "%work%gone.htm", false, {"gone.htm"}},
        ResolveCase{"PackagedDotDotNeverLeavesWorkFolder", true, {}, "(File) ..", "%work%..", false, {}},
        ResolveCase{"ResourceRelativeToCurrentFolder", false, {"here/lib.js"}, "(Resource) lib.js",
                    "(Resource) lib.js", true, {}},
        ResolveCase{"ExternalMissing", true, {}, "(External) lib.js", "(External) lib.js", false, {}},
        ResolveCase{"LowerCasePrefixIsPlain", false, {}, "(url) x.htm", "%exe%sample/(url) x.htm", false, {}}),
    [](const testing::TestParamInfo<ResolveCase>& info) { return info.param.Name; });

// One row of the site table. SitesAskedFor and ItemsAskedFor are kept apart because a reference
// can be tried as a site page first and then as a single item.
struct SiteCase {
    const char* Name;
    bool Packaged;
    std::string Reference;
    std::string Expected;
    bool Exists;
    std::vector<std::string> SitesAskedFor;
    std::vector<std::string> ItemsAskedFor;
};

// A second class over the same fixture, since a parameterized class is tied to one parameter type.
class SiteResolveTest : public ItemReferenceTest, public testing::WithParamInterface<SiteCase> {};

// The package holds the site "deck", unpacked with its folders, and the site
// "broken", which was refused.
TEST_P(SiteResolveTest, APageOfASiteIsFoundInTheSitesFolder)
{
    const SiteCase& c = GetParam();
    // FakePayload just reports a site's state and unpacks nothing, so the files of "deck" are
    // written here by hand.
    Root.Write("work/deck/index.html", "x");
    Root.Write("work/deck/dist/theme/black.css", "x");
    Context.PackageFound = c.Packaged;
    // A name missing from this map counts as NotASite and falls through to the lookup by bare
    // name. Items stays empty, so that lookup finds no file in these cases.
    Payload.Sites = {{"deck", SiteState::Unpacked}, {"broken", SiteState::Refused}};

    std::string reference = c.Reference;
    EXPECT_EQ(ResolveItem(reference, Context), c.Exists);
    EXPECT_EQ(reference, Expand(c.Expected));
    EXPECT_EQ(Payload.SiteRequests, c.SitesAskedFor);
    std::vector<std::string> items;
    for (const auto& request : Payload.Requests)
        items.push_back(request.Name);
    EXPECT_EQ(items, c.ItemsAskedFor);
}

using N = std::vector<std::string>;

// The site is asked for before its path is judged, so "deck/../../outside.html" still requests
// "deck" but ends at "%work%deck/" and is reported missing. "deck//etc/passwd" splits at the first
// slash into "deck" and "/etc/passwd" and ends the same way. A refused site keeps the page's path
// in the result yet reports false. An absolute path, a bare name or a run without a package
// requests no site at all.
INSTANTIATE_TEST_SUITE_P(
    Table, SiteResolveTest,
    testing::Values(
        SiteCase{"Page", true, "deck/index.html", "%work%deck/index.html", true, N{"deck"}, {}},
        SiteCase{"NestedWithWindowsSeparators", true, "(File) deck\\dist\\theme\\black.css",
                 "%work%deck/dist/theme/black.css", true, N{"deck"}, {}},
        SiteCase{"MissingPage", true, "deck/gone.html", "%work%deck/gone.html", false, N{"deck"}, {}},
        SiteCase{"RefusedSite", true, "broken/index.html", "%work%broken/index.html", false, N{"broken"}, {}},
        SiteCase{"PathOutOfTheSite", true, "deck/../../outside.html", "%work%deck/", false, N{"deck"}, {}},
        SiteCase{"AbsoluteInsideTheSite", true, "deck//etc/passwd", "%work%deck/", false, N{"deck"}, {}},
        SiteCase{"NoSuchSiteIsAnItemByBareName", true, "other/page.htm", "%work%page.htm", false, N{"other"},
                 N{"page.htm"}},
        SiteCase{"SiteNamesKeepTheirCase", true, "Deck/index.html", "%work%index.html", false, N{"Deck"},
                 N{"index.html"}},
        SiteCase{"BareNameAsksForNoSite", true, "index.html", "%work%index.html", false, {}, N{"index.html"}},
        SiteCase{"AbsolutePathAsksForNoSite", true, "/deck/index.html", "%work%index.html", false, {}, N{"index.html"}},
        SiteCase{"WithoutAPackageNoSite", false, "deck/index.html", "%exe%sample/deck/index.html", false, {}, {}}),
    [](const testing::TestParamInfo<SiteCase>& info) { return info.param.Name; });

TEST(ItemReferenceHelpersTest, StripPrefixAndNames)
{
    // One string runs through the next calls, so their order matters: the update with "(File) "
    // comes last because it shortens the string for good.
    std::string reference = "(File) a.htm";
    EXPECT_EQ(StripPrefix(reference, "(File) ", false), "a.htm");
    EXPECT_EQ(reference, "(File) a.htm");
    EXPECT_EQ(StripPrefix(reference, "(URL) ", true), "(File) a.htm");
    EXPECT_EQ(StripPrefix(reference, "(File) ", true), "a.htm");
    EXPECT_EQ(reference, "a.htm");

    EXPECT_EQ(ReferenceFileName("C:\\a\\b.htm"), "b.htm");
    EXPECT_EQ(ReferenceFileName("/a/b.htm"), "b.htm");
    // The colon counts as a separator, so a drive letter without a backslash is cut off as well.
    EXPECT_EQ(ReferenceFileName("C:b.htm"), "b.htm");
    EXPECT_EQ(ReferenceFileName("b.htm"), "b.htm");
    // Stars are paired from left to right: the first two become "=", and of the next three the
    // first two become "=" while the odd one stays.
    EXPECT_EQ(RestoreEquals("a**b***c"), "a=b=*c");
}

} // namespace
