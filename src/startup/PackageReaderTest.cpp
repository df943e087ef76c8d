/*
 * Builds packaged savers as byte strings in temporary folders, runs the package reader on them and
 * compares complete folder snapshots, so a stray or missing file fails a test as surely as wrong
 * content. ReadPackageTrailer has to come first: it finds the package and unpacks the settings
 * file. The tests then fill the IniFile that the reader was given, and ExtractPayloadItem takes
 * its offsets from there. The later tests add a byte budget, a memory of failed items, and a stop
 * that arrives while work is handed to another thread.
 */
#include "startup/PackageReader.h"
#include "startup/PackageTrailer.h"

#include "TempFolder.h"
#include "ZipFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

using namespace websaver;
using namespace websaver::test;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

const std::string Settings = "[Set]\r\nWebInterval=4\r\n";

// Nothing may follow the archive, because FindPackageTrailer takes all bytes after the first "**"
// to the end as the ZIP.
std::string Trailer(const std::string& name, const std::string& archive)
{
    return PackageMarker() + name + "**" + archive;
}

// A stand-in for the runtime's own bytes in front of the package.
std::string Program(size_t size)
{
    // A run of one letter cannot hold the marker, whose bytes differ. It also makes a range cut
    // from the program part easy to recognise: offsets 10 to 20 give ten times 'E'.
    return std::string(size, 'E');
}

// Executable and Work are functions, so the large strings and archives are built when a case runs
// and not while the table is registered.
struct TrailerCase {
    const char* Name;
    std::string FileName;
    std::function<std::string()> Executable;
    bool Found;
    bool RunAsExe;
    std::string SettingsName; // "" when SettingsFile stays unset
    std::function<Files()> Work; // the work folder afterwards
};

// The fixture is empty because each case makes its own temporary folders in the test body.
class TrailerTest : public testing::TestWithParam<TrailerCase> {};

// The executable lies in one temporary folder and the work folder one level down in another. The
// snapshot is taken of the parent, so a file that escapes from "work" by a path such as
// "../../outside/set.ini" into that parent shows up as an extra entry.
TEST_P(TrailerTest, FindsThePackageAndUnpacksOnlyIntoTheWorkFolder)
{
    const TrailerCase& c = GetParam();
    TempFolder savers;
    const std::string executable = savers.Write(c.FileName, c.Executable());
    TempFolder root;
    fs::create_directory(root.Path() + "work");
    Folders folders;
    folders.WorkFolder = root.Path() + "work/";
    StartupState state;
    IniFile settings;
    PackageReader reader(settings);

    // Told before the reader unpacks anything, the same way.
    EXPECT_EQ(RunsAsExe(executable), c.RunAsExe);
    // The settings object stays empty here, since finding and unpacking the trailer needs no
    // index.
    reader.ReadPackageTrailer(executable, state, folders);
    EXPECT_EQ(state.PackageFound, c.Found);
    EXPECT_EQ(state.RunAsExe, c.RunAsExe);
    // SettingsFile is expected whenever a package was found, even if its archive is damaged or
    // refused and no such file exists afterwards. The work folder path ends in "/", so the name
    // can simply be appended.
    EXPECT_EQ(folders.SettingsFile, c.SettingsName.empty() ? "" : folders.WorkFolder + c.SettingsName);
    // A snapshot lists a folder as an entry with the content "/".
    Files expected{{"work", "/"}};
    for (const auto& [name, content] : c.Work())
        expected["work/" + name] = content;
    EXPECT_EQ(Snapshot(root.Path()), expected);
}

// The cases call this once for the executable and again for the expected files, so MakeZip has to
// give the same bytes for the same members each time.
std::string SetIniZip()
{
    return MakeZip({{"set.ini", Settings}});
}

// The last column is the work folder after the run. The raw archive is kept as "set.ini~" beside
// the unpacked "set.ini". A damaged archive, here cut to 40 bytes, leaves just the raw copy, and
// an empty one leaves no file. In MarkerBeforeTheWindowIsNotSeen, TrailerWindow bytes of program
// follow the trailer, which pushes all of it out of the part that is searched.
INSTANTIATE_TEST_SUITE_P(
    Table, TrailerTest,
    testing::Values(
        TrailerCase{"PlainExecutable", "ocean.scr", [] { return Program(200000); }, false, false, "", [] { return Files{}; }},
        TrailerCase{"SettingsArchive", "ocean.scr", [] { return Program(200000) + Trailer("set.ini", SetIniZip()); },
                    true, false, "set.ini", [] { return Files{{"set.ini~", SetIniZip()}, {"set.ini", Settings}}; }},
        TrailerCase{"MemberStoredUnderAFolder", "ocean.scr",
                    [] { return Program(10) + Trailer("set.ini", MakeZip({{"conf/x/set.ini", Settings}})); }, true,
                    false, "set.ini",
                    [] { return Files{{"set.ini~", MakeZip({{"conf/x/set.ini", Settings}})}, {"set.ini", Settings}}; }},
        TrailerCase{"LowerCaseExeRunsAsExe", "ocean.exe", [] { return Program(10) + Trailer("set.ini", SetIniZip()); },
                    true, true, "set.ini", [] { return Files{{"set.ini~", SetIniZip()}, {"set.ini", Settings}}; }},
        TrailerCase{"ExeOnlyAsTheLastExtension", "ocean.exe.scr",
                    [] { return Program(10) + Trailer("set.ini", SetIniZip()); }, true, false, "set.ini",
                    [] { return Files{{"set.ini~", SetIniZip()}, {"set.ini", Settings}}; }},
        TrailerCase{"ExeWithoutPackageIsPlain", "ocean.EXE", [] { return Program(100); }, false, false, "",
                    [] { return Files{}; }},
        TrailerCase{"ShorterThanTheWindow", "ocean.scr", [] { return Trailer("set.ini", SetIniZip()); }, true, false,
                    "set.ini", [] { return Files{{"set.ini~", SetIniZip()}, {"set.ini", Settings}}; }},
        TrailerCase{"MarkerBeforeTheWindowIsNotSeen", "ocean.scr",
                    [] { return Trailer("set.ini", SetIniZip()) + Program(TrailerWindow); }, false, false, "",
                    [] { return Files{}; }},
        TrailerCase{"FirstMarkerCounts", "ocean.scr",
                    [] {
                        // The member's content is a complete trailer of its own that names
                        // fake.ini. The search goes from the front, so the outer marker wins and
                        // the inner one is unpacked as ordinary content.
                        return Program(10) +
                               Trailer("real.ini", MakeZip({{"real.ini", Trailer("fake.ini", "x"), false}}));
                    },
                    true, false, "real.ini",
                    [] {
                        const std::string zip = MakeZip({{"real.ini", Trailer("fake.ini", "x"), false}});
                        return Files{{"real.ini~", zip}, {"real.ini", Trailer("fake.ini", "x")}};
                    }},
        TrailerCase{"MarkerWithoutSeparator", "ocean.scr",
                    [] { return Program(10) + PackageMarker() + "set.ini" + SetIniZip(); }, false, false, "",
                    [] { return Files{}; }},
        TrailerCase{"NameWithAPathKeepsItsBareName", "ocean.scr",
                    [] { return Program(10) + Trailer("../../outside/set.ini", SetIniZip()); }, true, false,
                    "set.ini", [] { return Files{{"set.ini~", SetIniZip()}, {"set.ini", Settings}}; }},
        TrailerCase{"NameWithAWindowsPath", "ocean.scr",
                    [] { return Program(10) + Trailer("C:\\saver\\set.ini", SetIniZip()); }, true, false, "set.ini",
                    [] { return Files{{"set.ini~", SetIniZip()}, {"set.ini", Settings}}; }},
        TrailerCase{"NameThatIsOnlyDots", "ocean.scr", [] { return Program(10) + Trailer("a/..", SetIniZip()); },
                    false, false, "", [] { return Files{}; }},
        TrailerCase{"DamagedArchive", "ocean.scr",
                    [] { return Program(10) + Trailer("set.ini", SetIniZip().substr(0, 40)); }, true, false,
                    "set.ini", [] { return Files{{"set.ini~", SetIniZip().substr(0, 40)}}; }},
        TrailerCase{"NoArchiveAtAll", "ocean.scr", [] { return Program(10) + Trailer("set.ini", ""); }, true, false,
                    "set.ini", [] { return Files{}; }},
        TrailerCase{"SettingsPastTheSizeBoundAreRefused", "ocean.scr",
                    [] {
                        // One byte more than an IniFile may have. Unlike a damaged archive, a
                        // refused one leaves no "set.ini~" either.
                        return Program(10) +
                               Trailer("set.ini", MakeZip({{"set.ini", std::string(IniFile::MaximumFileSize + 1, ' ')}}));
                    },
                    true, false, "set.ini", [] { return Files{}; }},
        TrailerCase{"ManyMembersCountTogether", "ocean.scr",
                    [] {
                        // Each member fits the bound alone, but three together pass it whatever
                        // the remainder of the division. With a bound of 10, each would have 4
                        // bytes and the three 12. The members lie in different folders but share
                        // one bare name, so a check of single members would let them through.
                        const std::string third(IniFile::MaximumFileSize / 3 + 1, ' ');
                        return Program(10) + Trailer("set.ini", MakeZip({{"set.ini", Settings},
                                                                         {"a/set.ini", third},
                                                                         {"b/set.ini", third},
                                                                         {"c/set.ini", third}}));
                    },
                    true, false, "set.ini", [] { return Files{}; }},
        TrailerCase{"SymlinkMemberIsSkipped", "ocean.scr",
                    [] { return Program(10) + Trailer("set.ini", MakeZip({{"set.ini", "/etc/passwd", true, true}})); },
                    true, false, "set.ini",
                    [] { return Files{{"set.ini~", MakeZip({{"set.ini", "/etc/passwd", true, true}})}}; }}),
    [](const testing::TestParamInfo<TrailerCase>& info) { return info.param.Name; });

// The work folder already holds a readable set.ini from before. If it survived a failed unpacking,
// the saver would run with the settings of another package.
TEST(PackageTrailerTest, SettingsLeftByAnEarlierRunDoNotStandInForADamagedArchive)
{
    TempFolder savers;
    // The archive part is plain text and not a ZIP, so it can be copied out but not unpacked.
    const std::string executable = savers.Write("ocean.scr", Program(10) + Trailer("set.ini", "damaged"));
    TempFolder work;
    work.Write("set.ini", "[Set]\r\nWebInterval=99\r\n");
    Folders folders;
    folders.WorkFolder = work.Path();
    StartupState state;
    IniFile settings;
    PackageReader(settings).ReadPackageTrailer(executable, state, folders);
    EXPECT_TRUE(state.PackageFound);
    // The old set.ini must be gone although nothing took its place.
    EXPECT_EQ(Snapshot(work.Path()), (Files{{"set.ini~", "damaged"}}));
}

// A package with three items behind a program part, and a work folder, a
// second target folder and a file beside them that must never change.
class PayloadFixture {
public:
    // Lays out the file as program part, items, trailer, and records the offset of each item while
    // the bytes are appended.
    PayloadFixture()
    {
        Items = {{"page.htm", MakeZip({{"site/page.htm", "<p>page</p>"}})},
                 {"song.mp3", std::string("ID3 not really music")},
                 {"MPEGDLL.DLL", MakeZip({{"MPEGDLL.DLL", "library"}})}};
        std::string bytes = Program(1000);
        // "_1" is the offset of an item's first byte and "_2" the offset just behind its last. The
        // map goes by byte order, so MPEGDLL.DLL comes first and starts at 1000. If its archive
        // had 120 bytes, its "_2" and the "_1" of page.htm would both be 1120.
        for (const auto& [name, raw] : Items) {
            Index += name + "_1=" + std::to_string(bytes.size()) + "\r\n";
            bytes += raw;
            Index += name + "_2=" + std::to_string(bytes.size()) + "\r\n";
        }
        // The packed settings hold no index. Extract hands the reader one from memory instead, so
        // a case can change offsets without building the executable again.
        bytes += Trailer("set.ini", MakeZip({{"set.ini", Settings}}));
        Executable = Savers.Write("ocean.scr", bytes);
        fs::create_directory(Root.Path() + "work");
        fs::create_directory(Root.Path() + "sys");
        Root.Write("outside", "keep");
    }

    // Runs one extraction with `override` lines placed before the real
    // index, where they win, as the first of two equal keys does.
    bool Extract(const std::string& override, const std::string& name, const std::string& target,
                 const std::string& folder)
    {
        // song.mp3 is listed under [notzip] and is therefore copied as it stands, while the other
        // two items are unpacked as archives.
        SettingsFile = IniFile::Parse("[zippos]\r\n" + override + Index + "[notzip]\r\nsong.mp3=1\r\n");
        PackageReader reader(SettingsFile);
        Folders folders;
        folders.WorkFolder = Root.Path() + "work/";
        StartupState state;
        // The reader extracts nothing until it has found a package, so this call is needed even
        // though the index is already in place.
        reader.ReadPackageTrailer(Executable, state, folders);
        EXPECT_TRUE(state.PackageFound);
        // Reading the trailer has just written these two. They are removed so that the snapshots
        // show what the extraction did and nothing else.
        fs::remove(Root.Path() + "work/set.ini");
        fs::remove(Root.Path() + "work/set.ini~");
        // An empty folder has to stay empty. With the root put in front, it would name the root
        // itself as the folder to unpack into.
        return reader.ExtractPayloadItem(name, Root.Path() + target, folder.empty() ? "" : Root.Path() + folder);
    }

    TempFolder Savers;
    TempFolder Root;
    // The bytes of each item as they lie in the package, which is also what its "~" copy must
    // hold.
    std::map<std::string, std::string> Items;
    std::string Index;
    std::string Executable;
    IniFile SettingsFile;
};

struct PayloadCase {
    const char* Name;
    std::string Override;
    std::string Item;
    std::string Target; // relative to the fixture's root
    std::string Folder;
    bool Extracted;
    // The tests compare this list exactly, so an empty one means that the extraction left nothing
    // behind.
    Files Expected; // besides "outside", "work" and "sys"; "RAW" stands for the item's bytes
};

class PayloadTest : public testing::TestWithParam<PayloadCase> {};

// A fresh fixture for each case keeps the files of one extraction out of the next snapshot.
TEST_P(PayloadTest, ExtractsOnlyValidRangesIntoItsFolders)
{
    const PayloadCase& c = GetParam();
    PayloadFixture package;
    EXPECT_EQ(package.Extract(c.Override, c.Item, c.Target, c.Folder), c.Extracted);
    Files expected{{"outside", "keep"}, {"work", "/"}, {"sys", "/"}};
    // The lookup of "RAW" is case-sensitive, unlike the reader's. That is why the case that asks
    // for SONG.MP3 spells out its content.
    for (const auto& [name, content] : c.Expected)
        expected[name] = content == "RAW" ? package.Items.at(c.Item) : content;
    EXPECT_EQ(Snapshot(package.Root.Path()), expected);
}

// An override may replace one offset while the other still comes from the real index:
// "page.htm_1=0" is paired with the true "page.htm_2". Bad ranges are refused before anything is
// written. Offsets 10 to 20 form a valid range, so its raw copy stays although unpacking fails.
// The target "work/../outside" begins with the work folder as text but leads out of it, so
// comparing prefixes would not be enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Table, PayloadTest,
    testing::Values(
        PayloadCase{"ZippedItem", "", "page.htm", "work/page.htm", "", true,
                    {{"work/page.htm~", "RAW"}, {"work/page.htm", "<p>page</p>"}}},
        PayloadCase{"PlainItemAndItsTwin", "", "song.mp3", "work/song.mp3", "", true,
                    {{"work/song.mp3~", "RAW"}, {"work/song.mp3", "RAW"}}},
        PayloadCase{"NamesIgnoreCase", "", "SONG.MP3", "work/song.mp3", "", true,
                    {{"work/song.mp3~", "ID3 not really music"}, {"work/song.mp3", "ID3 not really music"}}},
        PayloadCase{"UnpacksIntoTheTargetFolder", "", "MPEGDLL.DLL", "work/MPEGDLL.DLL", "sys/", true,
                    {{"work/MPEGDLL.DLL~", "RAW"}, {"sys/MPEGDLL.DLL", "library"}}},
        PayloadCase{"NotInTheIndex", "", "missing.htm", "work/missing.htm", "", false, {}},
        PayloadCase{"ZeroFirstOffset", "page.htm_1=0\r\n", "page.htm", "work/page.htm", "", false, {}},
        PayloadCase{"EmptyRange", "page.htm_1=1000\r\npage.htm_2=1000\r\n", "page.htm", "work/page.htm", "", false, {}},
        PayloadCase{"ReversedRange", "page.htm_1=1100\r\npage.htm_2=1000\r\n", "page.htm", "work/page.htm", "", false,
                    {}},
        PayloadCase{"NegativeOffset", "page.htm_1=-5\r\n", "page.htm", "work/page.htm", "", false, {}},
        PayloadCase{"NotANumber", "page.htm_2=end\r\n", "page.htm", "work/page.htm", "", false, {}},
        PayloadCase{"PastTheEndOfTheFile", "page.htm_2=99999999\r\n", "page.htm", "work/page.htm", "", false, {}},
        PayloadCase{"RangeThatIsNoArchive", "page.htm_1=10\r\npage.htm_2=20\r\n", "page.htm", "work/page.htm", "",
                    false, {{"work/page.htm~", "EEEEEEEEEE"}}},
        PayloadCase{"TargetOutsideTheWorkFolder", "", "page.htm", "work/../outside", "", false, {}},
        PayloadCase{"TargetInAnotherFolder", "", "song.mp3", "sys/song.mp3", "", false, {}}),
    [](const testing::TestParamInfo<PayloadCase>& info) { return info.param.Name; });

// Linux only: the C++ library of the Windows build makes no symbolic links.
#ifndef _WIN32
TEST(PayloadTest, ExtractingAgainReplacesTheFileAndAPlantedLink)
{
    PayloadFixture package;
    // Writing through this link would change "outside". The snapshot at the end expects that file
    // to hold "keep" still, so the link itself has to be replaced.
    fs::create_symlink(package.Root.Path() + "outside", package.Root.Path() + "work/page.htm");
    ASSERT_TRUE(package.Extract("", "page.htm", "work/page.htm", ""));
    package.Root.Write("work/song.mp3", "old");
    // The first extraction replaces a foreign file, the second the reader's own output together
    // with its "~" copy.
    ASSERT_TRUE(package.Extract("", "song.mp3", "work/song.mp3", ""));
    ASSERT_TRUE(package.Extract("", "song.mp3", "work/song.mp3", ""));
    const std::string song = package.Items.at("song.mp3");
    EXPECT_EQ(Snapshot(package.Root.Path()), (Files{{"outside", "keep"},
                                                    {"sys", "/"},
                                                    {"work", "/"},
                                                    {"work/page.htm", "<p>page</p>"},
                                                    {"work/page.htm~", package.Items.at("page.htm")},
                                                    {"work/song.mp3", song},
                                                    {"work/song.mp3~", song}}));
}
#endif

// A package of the given items (name, raw bytes, plain) behind a program part.
struct BudgetPackage {
    // Unlike PayloadFixture, this puts the index into the packed set.ini, so a test has to load
    // the unpacked file before it can extract an item.
    explicit BudgetPackage(const std::vector<std::tuple<std::string, std::string, bool>>& items)
    {
        std::string bytes = Program(100);
        std::string index = "[zippos]\r\n";
        std::string plain = "[notzip]\r\n";
        // Offsets begin behind the 100 program bytes. An item of 1000 bytes in first place gets
        // "_1=100" and "_2=1100", and the next one starts at 1100. The [notzip] lines are gathered
        // apart because they belong in a section after the whole index.
        for (const auto& [name, raw, isPlain] : items) {
            index += name + "_1=" + std::to_string(bytes.size()) + "\r\n";
            bytes += raw;
            index += name + "_2=" + std::to_string(bytes.size()) + "\r\n";
            if (isPlain)
                plain += name + "=1\r\n";
        }
        SettingsText = index + plain;
        SettingsArchive = MakeZip({{"set.ini", SettingsText}});
        Executable = Savers.Write("ocean.scr", bytes + Trailer("set.ini", SettingsArchive));
        fs::create_directory(Root.Path() + "work");
    }

    // What start-up writes before the first item: the archive and its member.
    uint64_t SettingsCost() const { return SettingsArchive.size() + SettingsText.size(); }

    TempFolder Savers;
    TempFolder Root;
    std::string SettingsText;
    std::string SettingsArchive;
    std::string Executable;
};

// After the settings, a.bin and b.bin take 1000 each, although each leaves two files. The raw copy
// of c.htm then leaves 110, too little for its 5000 unpacked bytes. d.bin takes 10 of the 110, and
// the 200 of e.bin no longer fit into the remaining 100. If the raw bytes of c.htm were given
// back, e.bin would fit.
TEST(PayloadTest, ItemsThatWouldPassTheRunsBudgetAreRefusedAndLeaveNothing)
{
    const std::string zipped = MakeZip({{"c.htm", std::string(5000, 'c')}});
    BudgetPackage package({{"a.bin", std::string(1000, 'a'), true},
                           {"b.bin", std::string(1000, 'b'), true},
                           {"c.htm", zipped, false},
                           {"d.bin", std::string(10, 'd'), true},
                           {"e.bin", std::string(200, 'e'), true}});
    // Room for a, b, the raw copy of c and d, but not for what c unpacks to:
    // c's raw bytes count although they are removed again.
    const uint64_t limit = package.SettingsCost() + 2000 + zipped.size() + 110;
    IniFile settings;
    PackageReader reader(settings, limit);
    Folders folders;
    folders.WorkFolder = package.Root.Path() + "work/";
    StartupState state;
    reader.ReadPackageTrailer(package.Executable, state, folders);
    // The reader was built on this same object, so assigning the unpacked settings to it is what
    // gives the reader its index.
    settings = IniFile::Load(folders.SettingsFile);

    std::map<std::string, bool> extracted;
    // The order matters, since all calls draw on one budget. d.bin succeeds after c.htm was
    // refused, which shows that a refusal does not end the run for smaller items.
    for (const char* name : {"a.bin", "b.bin", "c.htm", "d.bin", "e.bin"})
        extracted[name] = reader.ExtractPayloadItem(name, folders.WorkFolder + name, "");
    EXPECT_EQ(extracted, (std::map<std::string, bool>{
                             {"a.bin", true}, {"b.bin", true}, {"c.htm", false}, {"d.bin", true}, {"e.bin", false}}));
    EXPECT_EQ(Snapshot(folders.WorkFolder), (Files{{"a.bin", std::string(1000, 'a')},
                                                   {"a.bin~", std::string(1000, 'a')},
                                                   {"b.bin", std::string(1000, 'b')},
                                                   {"b.bin~", std::string(1000, 'b')},
                                                   {"d.bin", "dddddddddd"},
                                                   {"d.bin~", "dddddddddd"},
                                                   {"set.ini", package.SettingsText},
                                                   {"set.ini~", package.SettingsArchive}}));
}

TEST(PayloadTest, AnItemThatFailedIsNotTriedAgainInTheRun)
{
    BudgetPackage package({{"page.htm", "not an archive", false}});
    IniFile settings;
    PackageReader reader(settings);
    Folders folders;
    folders.WorkFolder = package.Root.Path() + "work/";
    StartupState state;
    reader.ReadPackageTrailer(package.Executable, state, folders);
    settings = IniFile::Load(folders.SettingsFile);

    EXPECT_FALSE(reader.ExtractPayloadItem("page.htm", folders.WorkFolder + "page.htm", ""));
    // The removal has to succeed, which proves that the first try wrote the raw copy. With it
    // gone, a second try would be visible.
    ASSERT_TRUE(fs::remove(folders.WorkFolder + "page.htm~"));
    // The other spelling names the same item, so the failure must be remembered without regard to
    // case.
    EXPECT_FALSE(reader.ExtractPayloadItem("PAGE.HTM", folders.WorkFolder + "page.htm", ""));
    EXPECT_FALSE(fs::exists(folders.WorkFolder + "page.htm~")) << "the damaged item was copied out again";
}

// Background work on a thread of its own. DuringWait stands for what the
// main loop dispatches while it waits; here it comes before the worker's
// first write, as a key pressed just as an extraction starts.
class ThreadedBackgroundWork final : public BackgroundWork {
public:
    // Returns only after the work is done, so callers can use its result at once.
    void RunWhileLoopRuns(const std::function<void()>& work) override
    {
        ++Runs;
        if (DuringWait)
            DuringWait();
        // Workers is filled on the new thread without a lock. That holds because the caller
        // touches it only after the join.
        std::thread worker([&] {
            Workers.insert(std::this_thread::get_id());
            work();
        });
        worker.join();
    }
    std::function<void()> DuringWait;
    int Runs = 0;
    std::set<std::thread::id> Workers;
};

struct StopCase {
    const char* Name;
    bool Plain;
};

class StopTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopTest, ItemsAreWrittenOffTheCallersThreadAndAStopLeavesNothingOfTheItemBeingWritten)
{
    // 3 MiB, or 3145728 bytes, against the five bytes of each neighbour.
    const std::string big(3 << 20, 'b');
    const std::string item = GetParam().Plain ? big : MakeZip({{"big.htm", big}});
    BudgetPackage package({{"first.bin", "first", true}, {"big.htm", item, GetParam().Plain},
                           {"after.bin", "after", true}});
    IniFile settings;
    ThreadedBackgroundWork background;
    // The default limit is passed just to reach the third parameter.
    PackageReader reader(settings, ExtractionBudget::DefaultLimit, &background);
    Folders folders;
    folders.WorkFolder = package.Root.Path() + "work/";
    StartupState state;
    reader.ReadPackageTrailer(package.Executable, state, folders);
    settings = IniFile::Load(folders.SettingsFile);

    ASSERT_TRUE(reader.ExtractPayloadItem("first.bin", folders.WorkFolder + "first.bin", ""));
    // One run after one item: unpacking the settings in ReadPackageTrailer did not go through the
    // background work.
    EXPECT_EQ(background.Runs, 1);
    EXPECT_FALSE(background.Workers.contains(std::this_thread::get_id()));

    // The stop comes after the extraction was handed over and before its worker starts, so the
    // worker itself has to notice it.
    background.DuringWait = [&] { reader.StopExtracting(); };
    EXPECT_FALSE(reader.ExtractPayloadItem("big.htm", folders.WorkFolder + "big.htm", ""));
    // Without the callback, the next refusal can only come from the stop already made, which
    // therefore lasts beyond the item it interrupted.
    background.DuringWait = nullptr;
    EXPECT_FALSE(reader.ExtractPayloadItem("after.bin", folders.WorkFolder + "after.bin", ""));
    EXPECT_EQ(background.Runs, 2) << "an extraction started after the stop";
    // Neither big.htm nor its "~" copy remains, while the item finished before the stop is kept.
    EXPECT_EQ(Snapshot(folders.WorkFolder), (Files{{"first.bin", "first"},
                                                   {"first.bin~", "first"},
                                                   {"set.ini", package.SettingsText},
                                                   {"set.ini~", package.SettingsArchive}}));
}

INSTANTIATE_TEST_SUITE_P(Table, StopTest, testing::Values(StopCase{"PlainItem", true}, StopCase{"ZippedItem", false}),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.Name; });

TEST(PayloadTest, NothingIsExtractedWithoutAPackage)
{
    TempFolder root;
    const std::string executable = root.Write("plain.scr", Program(500));
    // The index is valid for this file, as 1 to 100 lies within its 500 bytes. The missing trailer
    // is the one reason left to refuse.
    IniFile settings = IniFile::Parse("[zippos]\r\na_1=1\r\na_2=100\r\n[notzip]\r\na=1\r\n");
    PackageReader reader(settings);
    Folders folders;
    folders.WorkFolder = root.Path();
    StartupState state;
    reader.ReadPackageTrailer(executable, state, folders);
    EXPECT_FALSE(reader.ExtractPayloadItem("a", root.Path() + "a", ""));
    EXPECT_EQ(Snapshot(root.Path()), (Files{{"plain.scr", Program(500)}}));
}

TEST(PayloadTest, WriteStringToFileWritesNothingForNoBytes)
{
    TempFolder root;
    EXPECT_FALSE(WriteStringToFile("", root.Path() + "empty"));
    // The explicit length keeps the zero byte in the string. Without it the text would end after
    // "a".
    EXPECT_TRUE(WriteStringToFile(std::string("a\0b", 3), root.Path() + "bytes"));
    EXPECT_EQ(Snapshot(root.Path()), (Files{{"bytes", std::string("a\0b", 3)}}));
}

} // namespace
