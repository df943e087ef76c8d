/*
 * Tests zip extraction into a flat folder, and reading members in place, with real files in
 * temporary folders. The table cases build an archive in memory, extract it and compare a snapshot
 * of the whole root with the expected files, so a missing file and a stray one both fail. The
 * claim callback gets the number of bytes to be written, and its answer decides whether extraction
 * goes ahead. The single tests after the table cover a round trip, a stop request, a file size
 * limit and an archive embedded between other bytes.
 */
#include "system/ZipArchive.h"

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "ZipFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>

using namespace websaver::platform;
using namespace websaver::test;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

struct ExtractCase {
    const char* Name;
    std::function<std::string()> Archive;
    uint64_t Bound; // the claim is granted up to this many bytes
    ExtractResult Result;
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
    ASSERT_TRUE(archive && folder);
    int claims = 0;
    const SpaceClaim claim = [&](uint64_t bytes) {
        ++claims;
        return bytes <= c.Bound;
    };
    EXPECT_EQ(ExtractZipFlattened(*archive, *folder, claim), c.Result);
    // The total must be asked for in one go, not member by member. No claim at all is fine too, as
    // an unreadable archive may be turned down before its size is known.
    EXPECT_LE(claims, 1);

    Files expected = c.Expected;
    expected["secret"] = "keep";
    expected["out"] = "/";
    // A case that lists the planted link itself expects it to have changed:
    // PlantedSymlinkIsReplacedNotFollowed wants a file holding "new" there while "secret" still
    // says "keep". For the others the link must still be there untouched.
    if (!expected.count("out/planted.htm"))
        expected["out/planted.htm"] = "-> " + root.Path() + "secret";
    EXPECT_EQ(Snapshot(root.Path()), expected);
}

std::string Damaged(std::function<void(std::string&)> damage, std::vector<FixtureMember> members)
{
    std::string zip = MakeZip(members);
    damage(zip);
    return zip;
}

constexpr uint64_t Large = 1ull << 30;
const std::string Zeros(1 << 20, '\0');

// Refused is expected where the claim says no, Incomplete where the archive or a member cannot be
// unpacked in full. In InflatingPastTheBoundIsRefused even "small.htm", which would fit, stays
// out. The last lambda gives googletest the names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtractTest,
    testing::Values(
        ExtractCase{"StoredAndDeflated",
                    [] { return MakeZip({{"a.htm", "A", false}, {"b.htm", std::string(5000, 'b'), true}}); },
                    Large, ExtractResult::Complete, {{"out/a.htm", "A"}, {"out/b.htm", std::string(5000, 'b')}}},
        ExtractCase{"FolderPathsAreDropped",
                    [] { return MakeZip({{"site/", ""}, {"site/pages/a.htm", "A"}, {"win\\dir\\b.htm", "B"}}); },
                    Large, ExtractResult::Complete, {{"out/a.htm", "A"}, {"out/b.htm", "B"}}},
        ExtractCase{"AbsoluteAndParentNamesStayInside",
                    [] {
                        // The part after the last separator is the file name: "../../d.htm"
                        // becomes "out/d.htm". The last three leave ".." or ".", which name no
                        // file, so they are passed over and the result is still Complete.
                        return MakeZip({{"/etc/c.htm", "C"}, {"../../d.htm", "D"}, {"..", "x"}, {"x/..", "y"},
                                        {"x/.", "z"}});
                    },
                    Large, ExtractResult::Complete, {{"out/c.htm", "C"}, {"out/d.htm", "D"}}},
        ExtractCase{"SymlinkMembersAreSkipped",
                    [] { return MakeZip({{"link.htm", "../secret", true, true}, {"ok.htm", "ok"}}); }, Large, ExtractResult::Complete,
                    {{"out/ok.htm", "ok"}}},
        ExtractCase{"PlantedSymlinkIsReplacedNotFollowed",
                    [] { return MakeZip({{"planted.htm", "new"}}); }, Large, ExtractResult::Complete, {{"out/planted.htm", "new"}}},
        ExtractCase{"LaterMemberOfTheSameNameWins",
                    [] { return MakeZip({{"one/a.htm", "first"}, {"two/a.htm", "second"}}); }, Large, ExtractResult::Complete,
                    {{"out/a.htm", "second"}}},
        ExtractCase{"InflatingPastTheBoundIsRefused",
                    [] { return MakeZip({{"small.htm", "s"}, {"bomb.bin", Zeros}, {"after.htm", "a"}}); },
                    64 * 1024, ExtractResult::Refused, {}},
        ExtractCase{"ClaimMetExactly",
                    [] { return MakeZip({{"a.htm", std::string(100, 'a')}, {"b.htm", std::string(50, 'b')}}); },
                    150, ExtractResult::Complete,
                    {{"out/a.htm", std::string(100, 'a')}, {"out/b.htm", std::string(50, 'b')}}},
        ExtractCase{"OneByteOverTheClaimWritesNothing",
                    [] { return MakeZip({{"a.htm", std::string(100, 'a')}, {"b.htm", std::string(50, 'b')}}); },
                    149, ExtractResult::Refused, {}},
        ExtractCase{"ClaimCountsOnlyWhatIsWritten",
                    [] { return MakeZip({{"dir/", ""}, {"link.htm", Zeros, true, true}, {"a.htm", "A"}}); }, 1,
                    ExtractResult::Complete, {{"out/a.htm", "A"}}},
        ExtractCase{"DeclaredSizeThatLiesIsRefused",
                    [] {
                        return Damaged(
                            [](std::string& z) {
                                // Both headers get the same false size, so they agree with each
                                // other and the claim of 10 bytes is granted. The lie shows only
                                // once the 1 MiB of data unpacks past it, and no partial "big.bin"
                                // may stay behind.
                                Poke32(z, LocalHeaderOffset(z, 0) + 22, 10);
                                Poke32(z, CentralHeaderOffset(z, 0) + 24, 10);
                            },
                            {{"big.bin", Zeros}});
                    },
                    10, ExtractResult::Incomplete, {}},
        ExtractCase{"LocalAndCentralHeadersDisagree",
                    [] {
                        // The name follows the 30 fixed bytes of a local header, so this renames
                        // "a.htm" to "X.htm" there while the central directory keeps the old name.
                        return Damaged([](std::string& z) { z[LocalHeaderOffset(z, 0) + 30] = 'X'; },
                                       {{"a.htm", "A"}});
                    },
                    Large, ExtractResult::Incomplete, {}},
        ExtractCase{"OverlappingMembers",
                    [] {
                        // The second central entry is pointed at offset 0, where the first
                        // member's local header lies, so two members claim the same bytes. Not
                        // even the first one may be written.
                        return Damaged(
                            [](std::string& z) { Poke32(z, CentralHeaderOffset(z, 1) + 42, 0); },
                            {{"a.htm", Zeros}, {"b.htm", Zeros}});
                    },
                    Large, ExtractResult::Incomplete, {}},
        ExtractCase{"DamagedDataFailsItsCheck",
                    [] {
                        // Past the 30 fixed bytes and the 5 of "a.htm" comes the data, stored as
                        // it is: the flipped bit turns "plain" into "qlain". The sizes still
                        // match, so the checksum has to catch it.
                        return Damaged([](std::string& z) { z[LocalHeaderOffset(z, 0) + 30 + 5] ^= 1; },
                                       {{"a.htm", "plain", false}});
                    },
                    Large, ExtractResult::Incomplete, {}},
        ExtractCase{"TruncatedArchive",
                    [] {
                        std::string zip = MakeZip({{"a.htm", std::string(3000, 'a')}});
                        // A zip ends with its directory, so the cut loses the end record while the
                        // first local header stays whole. The member must not be recovered from
                        // that header alone.
                        return zip.substr(0, zip.size() / 2);
                    },
                    Large, ExtractResult::Incomplete, {}},
        ExtractCase{"NotAnArchive", [] { return std::string("MZ not a zip at all"); }, Large, ExtractResult::Incomplete, {}},
        ExtractCase{"EmptyFile", [] { return std::string(); }, Large, ExtractResult::Incomplete, {}}),
    [](const testing::TestParamInfo<ExtractCase>& info) { return info.param.Name; });

TEST(ZipArchiveTest, SingleMemberArchiveRoundTrips)
{
    TempFolder root;
    const std::string content(100000, 'w');
    const auto zip = ZipSingleMember("page=1.htm", content);
    ASSERT_TRUE(zip);
    EXPECT_LT(zip->size(), content.size());
    auto archive = ReadOnlyFile::Open(root.Write("a.zip", *zip));
    fs::create_directory(root.Path() + "out");
    auto folder = TargetFolder::Open(root.Path() + "out");
    ASSERT_TRUE(archive && folder);
    // Granting exactly 100000 bytes checks that the claim is given the unpacked size, not the size
    // of the archive.
    EXPECT_EQ(ExtractZipFlattened(*archive, *folder, [](uint64_t bytes) { return bytes == 100000; }),
              ExtractResult::Complete);
    EXPECT_EQ(Snapshot(root.Path() + "out"), (Files{{"page=1.htm", content}}));
}

TEST(ZipArchiveTest, AStopAskedForWhileUnpackingWritesNoMoreAndLeavesNoPartialMember)
{
    TempFolder root;
    // The large member comes first, so the stop falls before the small one: "small.htm" in the
    // folder would mean that the loop went on, "big.bin" that a partial file was left.
    const std::string zip = MakeZip({{"big.bin", std::string(4 << 20, 'x')}, {"small.htm", "small"}});
    auto archive = ReadOnlyFile::Open(root.Write("a.zip", zip));
    fs::create_directory(root.Path() + "out");
    auto folder = TargetFolder::Open(root.Path() + "out");
    ASSERT_TRUE(archive && folder);
    std::stop_source stop;
    // The stop comes once the archive is weighed, as the first member starts.
    const auto claim = [&](uint64_t) { return stop.request_stop(), true; };
    EXPECT_EQ(ExtractZipFlattened(*archive, *folder, claim, stop.get_token()), ExtractResult::Incomplete);
    EXPECT_TRUE(fs::is_empty(root.Path() + "out"));
}

TEST(ZipArchiveTest, AMemberPastTheFileSizeLimitCostsOnlyItself)
{
    TempFolder root;
    // The archive holds the 256 KiB member uncompressed and so is itself past the 64 KiB limit; it
    // must be written before the limit is set.
    const std::string zip = MakeZip({{"big.bin", std::string(256 * 1024, 'x'), false}, {"small.htm", "small"}});
    auto archive = ReadOnlyFile::Open(root.Write("a.zip", zip));
    fs::create_directory(root.Path() + "out");
    auto folder = TargetFolder::Open(root.Path() + "out");
    ASSERT_TRUE(archive && folder);
    ExtractResult result;
    {
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.IsActive());
        result = ExtractZipFlattened(*archive, *folder, [](uint64_t) { return true; });
    }
    EXPECT_EQ(result, ExtractResult::Incomplete);
    EXPECT_EQ(Snapshot(root.Path() + "out"), (Files{{"small.htm", "small"}}));
}

// A site archive is read where it lies inside the package, with whatever
// comes before and after it.
TEST(ZipReaderTest, ReadsAnArchiveInPlaceAndSaysWhatEachMemberIs)
{
    const std::string zip = MakeZip({{"dist/reveal.css", "h1{}"},
                                     {"img/", "", false, false, S_IFDIR},
                                     {"link", "/etc/passwd", true, true},
                                     {"null", "", true, false, S_IFCHR},
                                     {"plain.txt", std::string(3000, 'p'), false}});
    TempFolder root;
    // The archive starts at byte 1000, but the offsets inside it still count from its own start,
    // so the reader has to add the base it is given.
    const auto file = ReadOnlyFile::Open(root.Write("ocean.scr", std::string(1000, 'E') + zip + "#trailer"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(ZipReader::Open(*file, 1000, zip.size() - 10)) << "a stretch that cuts the archive short";
    EXPECT_FALSE(ZipReader::Open(*file, 0, 500));
    auto reader = ZipReader::Open(*file, 1000, zip.size());
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->MemberCount(), 5u);
    std::vector<std::pair<std::string, ZipMember::Type>> kinds;
    for (uint64_t i = 0; i < reader->MemberCount(); ++i) {
        const auto member = reader->Member(i);
        ASSERT_TRUE(member);
        kinds.emplace_back(member->Name, member->Kind);
    }
    using T = ZipMember::Type;
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, T>>{
                         {"dist/reveal.css", T::File}, {"img/", T::Folder}, {"link", T::Link}, {"null", T::Special},
                         {"plain.txt", T::File}}));

    auto folder = TargetFolder::Open(root.Path());
    ASSERT_TRUE(folder);
    // The two plain files by their place in the list above, index 4 being stored uncompressed.
    // Each is written under its index as a name, so "0" holds the style sheet.
    for (const uint64_t index : {0u, 4u}) {
        const auto member = reader->Member(index);
        auto written = folder->CreateNew(std::to_string(index));
        ASSERT_TRUE(member && written);
        EXPECT_EQ(reader->CopyMember(index, *member, *written, {}), ZipReader::Copy::Done);
        ASSERT_TRUE(written->Commit());
    }
    EXPECT_EQ(ReadFile(root.Path() + "0"), "h1{}");
    EXPECT_EQ(ReadFile(root.Path() + "4"), std::string(3000, 'p'));
}

} // namespace
