#include "startup/PackageReader.h"
#include "startup/PackageTrailer.h"
#include "startup/SitePath.h"

#ifndef _WIN32
#include "FileSizeLimit.h"
#endif
#include "TempFolder.h"
#include "ZipFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>

using namespace websaver;
using namespace websaver::test;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// A saver whose package holds one site archive, recorded as the site
// `name`, a work folder and a file beside it that must never change.
class SitePackage {
public:
    SitePackage()
    {
        fs::create_directory(Root.Path() + "work");
        Root.Write("outside/keep.html", "keep");
    }

    explicit SitePackage(const std::string& archive) : SitePackage() { Pack(archive); }

    void Pack(const std::string& archive, const std::string& name = "deck")
    {
        std::string bytes(100, 'E');
        const size_t first = bytes.size();
        bytes += archive;
        SettingsText = "[Sites]\r\n" + name + "_1=" + std::to_string(first) + "\r\n" + name + "_2=" +
                       std::to_string(bytes.size()) + "\r\n";
        Executable = Savers.Write("ocean.scr", bytes + PackageMarker() + "set.ini**" +
                                                   MakeZip({{"set.ini", SettingsText}}));
    }

    // Reads the trailer as start-up does; the reader then serves the site.
    PackageReader& Reader(uint64_t budget = ExtractionBudget::DefaultLimit, BackgroundWork* background = nullptr)
    {
        Opened = std::make_unique<PackageReader>(Settings, budget, background);
        Folder.WorkFolder = WorkFolder();
        StartupState state;
        Opened->ReadPackageTrailer(Executable, state, Folder);
        Settings = IniFile::Load(Folder.SettingsFile);
        return *Opened;
    }

    std::string WorkFolder() const { return Root.Path() + "work/"; }

    // What the work folder and its surroundings hold besides the settings.
    Files Left() const
    {
        Files left = Snapshot(Root.Path());
        left.erase("work/set.ini");
        left.erase("work/set.ini~");
        return left;
    }

    TempFolder Savers, Root;
    std::string SettingsText;
    std::string Executable;
    IniFile Settings;
    Folders Folder;
    std::unique_ptr<PackageReader> Opened;
};

const Files Untouched{{"work", "/"}, {"outside", "/"}, {"outside/keep.html", "keep"}};

std::vector<FixtureMember> DeckMembers()
{
    return {{"index.html", "<link href=\"dist/reveal.css\">"},
            {"dist/reveal.css", "h1{}", false},
            {"dist/theme/black.css", "body{}"},
            {"dist/plugin/highlight/monokai.css", "pre{}"}};
}

TEST(SiteTest, ASiteUnpacksWithItsFoldersPrivateToTheUser)
{
    SitePackage package(MakeZip(DeckMembers()));
    EXPECT_EQ(package.Reader().UnpackSite("deck"), SiteState::Unpacked);
    Files expected = Untouched;
    for (const auto& [path, content] : Files{{"deck", "/"},
                                             {"deck/index.html", "<link href=\"dist/reveal.css\">"},
                                             {"deck/dist", "/"},
                                             {"deck/dist/reveal.css", "h1{}"},
                                             {"deck/dist/theme", "/"},
                                             {"deck/dist/theme/black.css", "body{}"},
                                             {"deck/dist/plugin", "/"},
                                             {"deck/dist/plugin/highlight", "/"},
                                             {"deck/dist/plugin/highlight/monokai.css", "pre{}"}})
        expected["work/" + path] = content;
    EXPECT_EQ(package.Left(), expected);
#ifndef _WIN32
    for (const char* folder : {"deck", "deck/dist", "deck/dist/plugin/highlight"})
        EXPECT_EQ(ModeOf(package.WorkFolder() + folder), 0700u) << folder;
    for (const char* file : {"deck/index.html", "deck/dist/theme/black.css"})
        EXPECT_EQ(ModeOf(package.WorkFolder() + file), 0600u) << file;
#endif

    // Unpacked once in a run: what the pages changed stays.
    package.Root.Write("work/deck/index.html", "changed");
    EXPECT_EQ(package.Opened->UnpackSite("deck"), SiteState::Unpacked);
    EXPECT_EQ(ReadFile(package.WorkFolder() + "deck/index.html"), "changed");
}

// Linux only: symbolic links, file modes and the file-size limit are
// Linux's here; the Windows build has its own tests of links and limits.
#ifndef _WIN32
TEST(SiteTest, WhatAnEarlierRunLeftUnderTheNameIsReplacedWithoutFollowingLinks)
{
    for (const bool plantLink : {false, true}) {
        SCOPED_TRACE(plantLink ? "a link to a folder outside" : "an old tree");
        SitePackage package(MakeZip({{"index.html", "new"}}));
        if (plantLink) {
            fs::create_directory_symlink(package.Root.Path() + "outside", package.WorkFolder() + "deck");
        } else {
            package.Root.Write("work/deck/old/page.html", "old");
            fs::create_symlink(package.Root.Path() + "outside/keep.html", package.WorkFolder() + "deck/old/link");
        }
        EXPECT_EQ(package.Reader().UnpackSite("deck"), SiteState::Unpacked);
        Files expected = Untouched;
        expected["work/deck"] = "/";
        expected["work/deck/index.html"] = "new";
        EXPECT_EQ(package.Left(), expected);
    }
}

#endif
TEST(SiteTest, OnlyTheSitesThePackageRecordsAreSites)
{
    SitePackage package(MakeZip(DeckMembers()));
    PackageReader& reader = package.Reader();
    // A site's folder name is matched exactly, though settings keys are not.
    for (const char* name : {"Deck", "other", "", "../deck"})
        EXPECT_EQ(reader.UnpackSite(name), SiteState::NotASite) << name;
    EXPECT_EQ(package.Left(), Untouched);

    SitePackage forgotten(MakeZip(DeckMembers()));
    forgotten.Reader();
    // An index an earlier build left is zeroed, which marks a site absent.
    forgotten.Settings = IniFile::Parse("[Sites]\r\ndeck_1=0\r\ndeck_2=0\r\n");
    EXPECT_EQ(forgotten.Opened->UnpackSite("deck"), SiteState::NotASite);
}

// A member whose declared size (in both of its headers) is `declared`.
std::string WithDeclaredSize(std::string zip, uint32_t declared)
{
    Poke32(zip, LocalHeaderOffset(zip, 0) + 22, declared);
    Poke32(zip, CentralHeaderOffset(zip, 0) + 24, declared);
    return zip;
}

std::string WithCrc(std::string zip, uint32_t crc)
{
    Poke32(zip, LocalHeaderOffset(zip, 0) + 14, crc);
    Poke32(zip, CentralHeaderOffset(zip, 0) + 16, crc);
    return zip;
}

std::string Levels(size_t count)
{
    std::string path = "f.html";
    for (size_t i = 1; i < count; ++i)
        path = "d/" + path;
    return path;
}

// libzip makes no archive with a name twice: the second name is changed after.
std::string WithNameTwice(std::string zip)
{
    for (size_t at = zip.find("b.html"); at != std::string::npos; at = zip.find("b.html"))
        zip.replace(at, 6, "a.html");
    return zip;
}

struct HostileCase {
    const char* Name;
    // "%root%" in a name or a link's target stands for the test's root folder.
    std::vector<FixtureMember> Members;
    std::function<std::string(std::string)> Damage = nullptr; // applied to the archive
    uint64_t Budget = ExtractionBudget::DefaultLimit;
    size_t EmptyMembers = 0; // that many more, made only when the case runs
};

class HostileSiteTest : public testing::TestWithParam<HostileCase> {};

// Whatever a hostile site holds, nothing is written outside the work
// folder, nothing of the site is left, and the reader carries on.
TEST_P(HostileSiteTest, IsRefusedAndLeavesNothing)
{
    SitePackage package;
    std::vector<FixtureMember> members = GetParam().Members;
    for (size_t i = 0; i < GetParam().EmptyMembers; ++i)
        members.push_back({"m/" + std::to_string(i), "", false});
    for (FixtureMember& member : members)
        for (std::string* text : {&member.Name, &member.Content})
            if (text->starts_with("%root%"))
                text->replace(0, 6, package.Root.Path());
    const std::string archive = MakeZip(members);
    package.Pack(GetParam().Damage ? GetParam().Damage(archive) : archive);
    PackageReader& reader = package.Reader(GetParam().Budget);
    EXPECT_EQ(reader.UnpackSite("deck"), SiteState::Refused);
    EXPECT_EQ(reader.UnpackSite("deck"), SiteState::Refused) << "a refused site is not tried again";
    EXPECT_EQ(package.Left(), Untouched);
}

using M = std::vector<FixtureMember>;

INSTANTIATE_TEST_SUITE_P(
    Table, HostileSiteTest,
    testing::Values(
        HostileCase{"ZipSlip", M{{"index.html", "a"}, {"../../outside/x.html", "evil"}}},
        HostileCase{"ZipSlipHalfWay", M{{"css/../../../outside/x.html", "evil"}}},
        HostileCase{"AbsoluteName", M{{"%root%outside/x.html", "evil"}}},
        HostileCase{"DriveLetter", M{{"C:/outside/x.html", "evil"}}},
        HostileCase{"Backslashes", M{{"..\\..\\outside\\x.html", "evil"}}},
        HostileCase{"EmptyComponent", M{{"css//x.css", "a"}}},
        HostileCase{"DotComponent", M{{"./index.html", "a"}}},
        HostileCase{"NameTooLong", M{{std::string(256, 'n'), "a"}}},
        HostileCase{"LinkMember", M{{"index.html", "a"}, {"css", "%root%outside", true, true}, {"css/x.css", "evil"}}},
        HostileCase{"DeviceMember", M{{"index.html", "a"}, {"null", "", true, false, S_IFCHR}}},
        HostileCase{"PipeMember", M{{"fifo", "", true, false, S_IFIFO}}},
        HostileCase{"ThirtyThreeLevels", M{{"index.html", "a"}, {Levels(33), "deep"}}},
        HostileCase{"TooManyMembers", {}, nullptr, ExtractionBudget::DefaultLimit, MaximumSiteMembers + 1},
        HostileCase{"TwiceTheSameMember", M{{"a.html", "one"}, {"b.html", "two"}}, WithNameTwice},
        HostileCase{"FileAndFolderAtOnce", M{{"a", "file"}, {"a/b.html", "in it"}}},
        HostileCase{"LargerThanDeclared", M{{"big.html", std::string(100000, 'x')}},
                    [](std::string zip) { return WithDeclaredSize(std::move(zip), 100); }},
        HostileCase{"ShorterThanDeclared", M{{"a.html", std::string(1000, 'x')}},
                    [](std::string zip) { return WithDeclaredSize(std::move(zip), 5000); }},
        HostileCase{"DamagedContent", M{{"a.html", "content"}},
                    [](std::string zip) { return WithCrc(std::move(zip), 1234); }},
        HostileCase{"LargerThanTheBudget", M{{"zeros.html", std::string(8 << 20, '\0')}}, nullptr, 4 << 20},
        HostileCase{"NotAnArchive", M{{"a.html", "a"}}, [](std::string) { return std::string(5000, 'Z'); }}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.Name; });

// Linux only: symbolic links, file modes and the file-size limit are
// Linux's here; the Windows build has its own tests of links and limits.
#ifndef _WIN32
TEST(SiteTest, AWriteThatFailsHalfWayTakesTheWholeSiteBack)
{
    SitePackage package(
        MakeZip({{"a.html", "small"}, {"b/big.html", std::string(256 * 1024, 'b')}, {"c.html", "c"}}));
    PackageReader& reader = package.Reader();
    FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.IsActive());
    EXPECT_EQ(reader.UnpackSite("deck"), SiteState::Refused);
    EXPECT_EQ(package.Left(), Untouched);
}

#endif
// Background work on a thread of its own; DuringWait stands for what the
// main loop dispatches meanwhile (a key that ends the saver).
class ThreadedBackgroundWork final : public BackgroundWork {
public:
    void RunWhileLoopRuns(const std::function<void()>& work) override
    {
        if (DuringWait)
            DuringWait();
        std::thread worker(work);
        worker.join();
    }
    std::function<void()> DuringWait;
};

TEST(SiteTest, AStopLeavesNothingOfTheSite)
{
    std::vector<FixtureMember> members;
    for (int i = 0; i < 50; ++i)
        members.push_back({"pages/" + std::to_string(i) + ".html", std::string(10000, 'p')});
    SitePackage package(MakeZip(members));
    ThreadedBackgroundWork background;
    PackageReader& reader = package.Reader(ExtractionBudget::DefaultLimit, &background);
    background.DuringWait = [&] { reader.StopExtracting(); };
    EXPECT_EQ(reader.UnpackSite("deck"), SiteState::Refused);
    EXPECT_EQ(package.Left(), Untouched);
}

} // namespace
