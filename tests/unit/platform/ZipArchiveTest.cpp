/*
 * Runs ExtractZipFlattened over a table of sound and damaged archives and compares the whole
 * folder tree left behind with what the row expects. Each row builds its archive through a
 * callable; the test body writes it to one temporary folder, extracts it into another and takes a
 * snapshot of the latter. Comparing the full snapshot, not just the wanted files, makes stray or
 * escaped writes fail too. A separate test passes the output of ZipSingleMember through the same
 * extraction, so packing and unpacking are checked against each other.
 */
#include "platform/ZipArchive.h"

#include "TempFolder.h"
#include "ZipFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace websaver::platform;
using namespace websaver::test;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

struct ExtractCase {
    const char* Name;
    // Called from the test body, so an archive is built when its row runs, not while the table is
    // set up.
    std::function<std::string()> Archive;
    uint64_t Bound;
    bool Complete;
    Files Expected; // everything under the test's root afterwards
};

// Every case extracts into "out/" under a root that also holds "secret"
// beside it (the archive lies elsewhere) and a planted symlink "out/planted.htm" pointing at it, so a
// write that escapes the folder or follows a link shows in the snapshot.
class ExtractTest : public testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTest, WritesOnlyBareMembersInsideTheFolder)
{
    const ExtractCase& c = GetParam();
    TempFolder root;
    root.Write("secret", "keep");
    fs::create_directory(root.Path() + "out");
    fs::create_symlink(root.Path() + "secret", root.Path() + "out/planted.htm");
    TempFolder archives;
    const std::string archivePath = archives.Write("archive.zip", c.Archive());

    auto archive = ReadOnlyFile::Open(archivePath);
    auto folder = TargetFolder::Open(root.Path() + "out");
    // Stops the test here if either failed to open, because both are dereferenced below.
    ASSERT_TRUE(archive && folder);
    EXPECT_EQ(ExtractZipFlattened(*archive, *folder, c.Bound), c.Complete);

    Files expected = c.Expected;
    expected["secret"] = "keep";
    expected["out"] = "/";
    // The planted link has to survive unless the row names that path itself, as the row does whose
    // member is called planted.htm. There a plain file holding "new" takes the link's place, while
    // "secret" must still read "keep".
    if (!expected.count("out/planted.htm"))
        expected["out/planted.htm"] = "-> " + root.Path() + "secret";
    EXPECT_EQ(Snapshot(root.Path()), expected);
}

std::string Damaged(std::function<void(std::string&)> damage, std::vector<FixtureMember> members)
{
    // The archive is finished before it is changed, so the damage can look up header offsets in
    // the final bytes.
    std::string zip = MakeZip(members);
    damage(zip);
    return zip;
}

// 1 GiB, far above the content of any row that uses it, so a failure in those rows cannot come
// from the bound.
constexpr uint64_t Large = 1ull << 30;
// 1,048,576 zero bytes, sixteen times the 64 KiB bound of the row that must be refused. In that
// row small.htm, which comes before it, stays on disk, and after.htm is not extracted.
const std::string Zeros(1 << 20, '\0');

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractTest,
    testing::Values(
        ExtractCase{"StoredAndDeflated",
                    [] { return MakeZip({{"a.htm", "A", false}, {"b.htm", std::string(5000, 'b'), true}}); },
                    Large, true, {{"out/a.htm", "A"}, {"out/b.htm", std::string(5000, 'b')}}},
        ExtractCase{"FolderPathsAreDropped",
                    [] { return MakeZip({{"site/", ""}, {"site/pages/a.htm", "A"}, {"win\\dir\\b.htm", "B"}}); },
                    Large, true, {{"out/a.htm", "A"}, {"out/b.htm", "B"}}},
        ExtractCase{"AbsoluteAndParentNamesStayInside",
                    [] {
                        // The part after the last slash names the file, so "../../d.htm" becomes
                        // d.htm. A last part of "." or ".." gives no file, yet the extraction
                        // still counts as complete.
                        return MakeZip({{"/etc/c.htm", "C"}, {"../../d.htm", "D"}, {"..", "x"}, {"x/..", "y"},
                                        {"x/.", "z"}});
                    },
                    Large, true, {{"out/c.htm", "C"}, {"out/d.htm", "D"}}},
        ExtractCase{"SymlinkMembersAreSkipped",
                    [] { return MakeZip({{"link.htm", "../secret", true, true}, {"ok.htm", "ok"}}); }, Large, true,
                    {{"out/ok.htm", "ok"}}},
        ExtractCase{"PlantedSymlinkIsReplacedNotFollowed",
                    [] { return MakeZip({{"planted.htm", "new"}}); }, Large, true, {{"out/planted.htm", "new"}}},
        ExtractCase{"LaterMemberOfTheSameNameWins",
                    [] { return MakeZip({{"one/a.htm", "first"}, {"two/a.htm", "second"}}); }, Large, true,
                    {{"out/a.htm", "second"}}},
        ExtractCase{"InflatingPastTheBoundIsRefused",
                    [] { return MakeZip({{"small.htm", "s"}, {"bomb.bin", Zeros}, {"after.htm", "a"}}); },
                    64 * 1024, false, {{"out/small.htm", "s"}}},
        ExtractCase{"DeclaredSizeThatLiesIsRefused",
                    [] {
                        return Damaged(
                            [](std::string& z) {
                                // The uncompressed size lies 22 bytes into a local header and 24
                                // into a central one. Both are set to 10, so the refusal cannot
                                // come from the two headers disagreeing, but has to come from the
                                // 1,048,576 bytes really there.
                                Poke32(z, LocalHeaderOffset(z, 0) + 22, 10);
                                Poke32(z, CentralHeaderOffset(z, 0) + 24, 10);
                            },
                            {{"big.bin", Zeros}});
                    },
                    Large, false, {}},
        ExtractCase{"LocalAndCentralHeadersDisagree",
                    [] {
                        // The name follows the 30 fixed bytes of a local header, so it now reads
                        // "X.htm" while the central directory still says "a.htm".
                        return Damaged([](std::string& z) { z[LocalHeaderOffset(z, 0) + 30] = 'X'; },
                                       {{"a.htm", "A"}});
                    },
                    Large, false, {}},
        ExtractCase{"OverlappingMembers",
                    [] {
                        return Damaged(
                            [](std::string& z) { Poke32(z, CentralHeaderOffset(z, 1) + 42, 0); },
                            {{"a.htm", Zeros}, {"b.htm", Zeros}});
                    },
                    Large, false, {}},
        ExtractCase{"DamagedDataFailsItsCheck",
                    [] {
                        // 30 header bytes and the five letters of "a.htm" lead to the first data
                        // byte, where "p" turns into "q". The member is stored, so all lengths
                        // still fit and the checksum has to reveal the change.
                        return Damaged([](std::string& z) { z[LocalHeaderOffset(z, 0) + 30 + 5] ^= 1; },
                                       {{"a.htm", "plain", false}});
                    },
                    Large, false, {}},
        ExtractCase{"TruncatedArchive",
                    [] {
                        // A ZIP archive is located through the record at its end, which the first
                        // half no longer holds.
                        std::string zip = MakeZip({{"a.htm", std::string(3000, 'a')}});
                        return zip.substr(0, zip.size() / 2);
                    },
                    Large, false, {}},
        ExtractCase{"NotAnArchive", [] { return std::string("MZ not a zip at all"); }, Large, false, {}},
        ExtractCase{"EmptyFile", [] { return std::string(); }, Large, false, {}}),
    [](const testing::TestParamInfo<ExtractCase>& info) { return info.param.Name; });

TEST(ZipArchiveTest, SingleMemberArchiveRoundTrips)
{
    TempFolder root;
    const std::string content(100000, 'w');
    const auto zip = ZipSingleMember("page=1.htm", content);
    ASSERT_TRUE(zip);
    // 100,000 equal letters shrink when deflated, so a smaller archive shows the member was not
    // merely stored.
    EXPECT_LT(zip->size(), content.size());
    auto archive = ReadOnlyFile::Open(root.Write("a.zip", *zip));
    fs::create_directory(root.Path() + "out");
    auto folder = TargetFolder::Open(root.Path() + "out");
    ASSERT_TRUE(archive && folder);
    EXPECT_TRUE(ExtractZipFlattened(*archive, *folder, Large));
    EXPECT_EQ(Snapshot(root.Path() + "out"), (Files{{"page=1.htm", content}}));
}

} // namespace
