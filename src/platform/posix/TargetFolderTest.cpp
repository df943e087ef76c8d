/*
 * Exercises TargetFolder and PendingFile on real temporary folders and compares the whole tree
 * afterwards, so a leftover temporary file fails a test just as a missing file does. Most tests
 * open a folder, create pending files, then commit them or let them go out of scope. Inner blocks
 * end a PendingFile's life on purpose, because its destructor does the cleaning up that is checked
 * next. Folders outside the tested one hold files that must survive whatever is done through links
 * to them.
 */
#include "system/TargetFolder.h"

#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace websaver::platform;
using namespace websaver::test;
namespace fs = std::filesystem;

namespace {

// One table row: Name labels the generated test, Stored is the path handed in, and Bare is the
// expected result, empty where no usable name remains.
struct BareNameCase {
    const char* Name;
    std::string Stored;
    std::string Bare;
};

class BareNameTest : public testing::TestWithParam<BareNameCase> {};

TEST_P(BareNameTest, KeepsOnlyTheLastComponent)
{
    EXPECT_EQ(BareFileName(GetParam().Stored), GetParam().Bare);
}

// Name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. "..a.." shows that dots are refused only when they are the entire name.
INSTANTIATE_TEST_SUITE_P(Table, BareNameTest,
                         testing::Values(BareNameCase{"Plain", "set.ini", "set.ini"},
                                         BareNameCase{"UnixPath", "a/b/set.ini", "set.ini"},
                                         BareNameCase{"WindowsPath", "C:\\x\\set.ini", "set.ini"},
                                         BareNameCase{"Absolute", "/etc/passwd", "passwd"},
                                         BareNameCase{"Folder", "a/b/", ""},
                                         BareNameCase{"Parent", "a/..", ""},
                                         BareNameCase{"Current", ".", ""},
                                         BareNameCase{"Empty", "", ""},
                                         BareNameCase{"DotsInsideAName", "..a..", "..a.."}),
                         [](const testing::TestParamInfo<BareNameCase>& info) { return info.param.Name; });

// Covers a link, an existing file and a free name. The link itself is replaced rather than written
// through, which is why the file it pointed to still reads "keep".
TEST(TargetFolderTest, CommittedFileReplacesWhateverLayThere)
{
    TempFolder root;
    root.Write("outside", "keep");
    fs::create_directory(root.Path() + "in");
    fs::create_symlink(root.Path() + "outside", root.Path() + "in/link");
    root.Write("in/old", "old");
    auto folder = TargetFolder::Open(root.Path() + "in");
    ASSERT_TRUE(folder);
    for (const char* name : {"link", "old", "new"}) {
        auto file = folder->Create(name);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->Append(std::string("x") + name));
        if (std::string(name) == "new") {
            // Called while the temporary name still exists. Both names lead to one file, so "new~"
            // shows the same content as "new" after Commit.
            ASSERT_TRUE(file->AlsoPublishAs("new~"));
        }
        ASSERT_TRUE(file->Commit(0640));
    }
    EXPECT_EQ(Snapshot(root.Path()), (std::map<std::string, std::string>{{"outside", "keep"},
                                                                        {"in", "/"},
                                                                        {"in/link", "xlink"},
                                                                        {"in/old", "xold"},
                                                                        {"in/new", "xnew"},
                                                                        {"in/new~", "xnew"}}));
    EXPECT_EQ(ModeOf(root.Path() + "in/new"), 0640u);
}

TEST(TargetFolderTest, UncommittedFileLeavesNothingAndNamesMustBeBare)
{
    TempFolder root;
    auto folder = TargetFolder::Open(root.Path());
    ASSERT_TRUE(folder);
    {
        // The block ends without a Commit, so the destructor has to remove the temporary file
        // holding "partial".
        auto file = folder->Create("a");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->Append("partial"));
    }
    // The explicit length 3 keeps the NUL inside the last name; without it the string would end at
    // "a", which is a valid name.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../a", "a/b", std::string("a\0b", 3)})
        EXPECT_FALSE(folder->Create(name)) << name;
    fs::create_directory(root.Path() + "dir");
    // Create does not look at what lies under the final name, so it succeeds even for a folder.
    // The clash comes out at Commit, where a file cannot be renamed over a folder. onFolder is
    // still alive at the snapshot, so it is the failed Commit that has cleaned up.
    auto onFolder = folder->Create("dir");
    ASSERT_TRUE(onFolder);
    EXPECT_FALSE(onFolder->Commit());
    EXPECT_EQ(Snapshot(root.Path()), (std::map<std::string, std::string>{{"dir", "/"}}));
}

TEST(TargetFolderTest, RangesAreCopiedExactlyAndReadingRefusesLinks)
{
    TempFolder root;
    const std::string source = root.Write("source", "0123456789");
    root.Write("target", "t");
    fs::create_symlink(root.Path() + "target", root.Path() + "link");
    auto in = ReadOnlyFile::Open(source);
    auto folder = TargetFolder::Open(root.Path());
    ASSERT_TRUE(in && folder);
    auto file = folder->Create("copy");
    ASSERT_TRUE(file);
    // Offset 2 and length 5 select "23456", whose last three bytes are "456".
    EXPECT_TRUE(file->AppendRange(*in, 2, 5));
    EXPECT_EQ(file->ReadTail(3), "456");
    // Only bytes 8 and 9 exist of the five asked for, so the copy meets the end of the source and
    // fails.
    EXPECT_FALSE(file->AppendRange(*in, 8, 5)) << "the source ends after two bytes";
    ASSERT_TRUE(file->Commit());
    // Only the first five bytes are compared, because the failed copy may have left its two bytes
    // behind them.
    EXPECT_EQ(ReadFile(root.Path() + "copy").substr(0, 5), "23456");

    EXPECT_TRUE(folder->OpenForReading("target"));
    EXPECT_FALSE(folder->OpenForReading("link"));
    EXPECT_FALSE(folder->OpenForReading("missing"));
}

// The stop is requested before the copy begins, so the check ahead of the first piece already
// catches it. The outcome does not depend on how fast the disk is.
TEST(TargetFolderTest, ARangeCopyStopsWhenAskedAndLeavesNothing)
{
    TempFolder root;
    const std::string source = root.Write("source", std::string(64 << 20, 's'));
    auto in = ReadOnlyFile::Open(source);
    fs::create_directory(root.Path() + "out");
    auto folder = TargetFolder::Open(root.Path() + "out");
    ASSERT_TRUE(in && folder);
    {
        std::stop_source stop;
        stop.request_stop();
        auto copied = folder->Create("copied");
        ASSERT_TRUE(copied);
        EXPECT_FALSE(copied->AppendRange(*in, 0, 64 << 20, stop.get_token()));
        EXPECT_LT(copied->Written(), uint64_t{64} << 20);
        // A stop is reported like a system error, through ECANCELED.
        EXPECT_EQ(copied->Failure(), std::strerror(ECANCELED));
    }
    EXPECT_TRUE(fs::is_empty(root.Path() + "out"));
}

TEST(TargetFolderTest, AWritePastTheFileSizeLimitFailsWithItsReasonAndLeavesNothing)
{
    TempFolder root;
    // Written before the limit is set, since the source is itself larger than the 65536 bytes
    // allowed.
    const std::string source = root.Write("source", std::string(200000, 's'));
    auto in = ReadOnlyFile::Open(source);
    fs::create_directory(root.Path() + "out");
    auto folder = TargetFolder::Open(root.Path() + "out");
    ASSERT_TRUE(in && folder);
    {
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.IsActive());
        auto copied = folder->Create("copied");
        auto appended = folder->Create("appended");
        ASSERT_TRUE(copied && appended);
        // The limit falls within the range, so a first call may copy up to it and succeed in part.
        // The next call can add nothing and fails with EFBIG, the reason that has to reach
        // Failure. Append meets the same limit through pwrite.
        EXPECT_FALSE(copied->AppendRange(*in, 0, 200000));
        EXPECT_EQ(copied->Failure(), std::strerror(EFBIG));
        EXPECT_FALSE(appended->Append(std::string(200000, 'a')));
        EXPECT_EQ(appended->Failure(), std::strerror(EFBIG));
    }
    EXPECT_TRUE(fs::is_empty(root.Path() + "out"));
}

TEST(TargetFolderTest, RemoveFilesKeepsSubfoldersAndALinkedFolderIsNotOpened)
{
    TempFolder outside;
    outside.Write("precious", "keep");
    TempFolder root;
    root.Write("a", "");
    root.Write("sub/inner", "");
    fs::create_symlink(outside.Path() + "precious", root.Path() + "link");
    fs::create_directory_symlink(outside.Path(), root.Path() + "linkdir");

    // The trailing slash matters: passed on as it is, it would make the kernel resolve the link
    // and open the outside folder.
    EXPECT_FALSE(TargetFolder::OpenWithoutFollowing(root.Path() + "linkdir/"));
    auto folder = TargetFolder::OpenWithoutFollowing(root.Path());
    ASSERT_TRUE(folder);
    // Both links are removed as entries of this folder, including the one to a folder, while sub
    // and its file remain.
    folder->RemoveFiles();
    EXPECT_EQ(Snapshot(root.Path()), (std::map<std::string, std::string>{{"sub", "/"}, {"sub/inner", ""}}));
    EXPECT_EQ(Snapshot(outside.Path()), (std::map<std::string, std::string>{{"precious", "keep"}}));
}

// Links are placed at the top and deep inside the trees, so following one at either level would
// lose a file under outside.
TEST(TargetFolderTest, TreesGoWholeWithoutALinkEverBeingFollowed)
{
    TempFolder outside;
    outside.Write("precious", "keep");
    outside.Write("folder/inner", "keep");
    TempFolder root;
    root.Write("file", "");
    root.Write("tmp/part", "");
    root.Write("site/a/b/c.html", "");
    root.Write("site/d/e.css", "");
    fs::create_directory_symlink(outside.Path() + "folder", root.Path() + "site/a/linkdir");
    fs::create_symlink(outside.Path() + "precious", root.Path() + "site/d/link");
    root.Write("old/x/y", "");
    fs::create_directory_symlink(outside.Path() + "folder", root.Path() + "linked");
    auto folder = TargetFolder::OpenWithoutFollowing(root.Path());
    ASSERT_TRUE(folder);

    EXPECT_TRUE(folder->RemoveTree("linked")) << "a link goes as a link";
    // A tree that is not there counts as removed.
    EXPECT_TRUE(folder->RemoveTree("absent"));
    // The path ends in a slash, so parent_path only drops that slash and filename gives outside's
    // own name. The argument thus climbs out of root towards a neighbouring folder, and is refused
    // for its slash before anything is removed.
    EXPECT_FALSE(folder->RemoveTree("../" + fs::path(outside.Path()).parent_path().filename().string()));
    // Removes site and old with everything in them. The plain file stays because only folders are
    // considered, and tmp stays with its contents because it is kept.
    folder->RemoveSubfolders({"tmp"});
    EXPECT_EQ(Snapshot(root.Path()),
              (std::map<std::string, std::string>{{"file", ""}, {"tmp", "/"}, {"tmp/part", ""}}));
    EXPECT_EQ(Snapshot(outside.Path()), (std::map<std::string, std::string>{
                                            {"precious", "keep"}, {"folder", "/"}, {"folder/inner", "keep"}}));
}

TEST(TargetFolderTest, FoldersAreMadePrivateAndNeverThroughALink)
{
    TempFolder outside;
    TempFolder root;
    fs::create_directory_symlink(outside.Path(), root.Path() + "link");
    root.Write("file", "");
    auto folder = TargetFolder::Open(root.Path());
    ASSERT_TRUE(folder);

    auto made = folder->OpenOrMakeFolder("made");
    ASSERT_TRUE(made);
    EXPECT_EQ(ModeOf(root.Path() + "made"), 0700u);
    EXPECT_TRUE(folder->OpenOrMakeFolder("made")) << "an existing folder opens";
    // The link fails on O_NOFOLLOW and the file on O_DIRECTORY, while "..", "a/b" and the empty
    // name are turned away before any system call.
    for (const char* refused : {"link", "file", "..", "a/b", ""})
        EXPECT_FALSE(folder->OpenOrMakeFolder(refused)) << refused;

    // A new file is written under its own name, and only where nothing lies.
    auto file = made->CreateNew("page.html");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Append("page"));
    ASSERT_TRUE(file->Commit());
    // The committed page now holds the name, so a second exclusive create fails and leaves its
    // content alone.
    EXPECT_FALSE(made->CreateNew("page.html"));
    {
        // Without a Commit the file goes again, although it was written under its final name from
        // the start.
        auto dropped = made->CreateNew("dropped.html");
        ASSERT_TRUE(dropped);
        ASSERT_TRUE(dropped->Append("partial"));
    }
    EXPECT_EQ(Snapshot(root.Path()), (std::map<std::string, std::string>{{"file", ""},
                                                                        {"link", "-> " + outside.Path()},
                                                                        {"made", "/"},
                                                                        {"made/page.html", "page"}}));
    // Commit without an argument leaves the file private to its owner.
    EXPECT_EQ(ModeOf(root.Path() + "made/page.html"), 0600u);
    EXPECT_TRUE(fs::is_empty(outside.Path()));
}

// Checks only relations that hold on any disk, since the amounts differ between machines and
// change while other programs write.
TEST(TargetFolderTest, SpaceIsThatOfTheFoldersFileSystem)
{
    TempFolder root;
    auto folder = TargetFolder::Open(root.Path());
    ASSERT_TRUE(folder);
    const auto space = folder->Space();
    ASSERT_TRUE(space);
    EXPECT_GT(space->Total, 0u);
    EXPECT_LE(space->Available, space->Total);
}

} // namespace
