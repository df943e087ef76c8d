/*
 * Exercises the file helpers on real files: atomic writing, whole-file reading, the
 * write-protection and folder checks, and the path of the running program. Each test that needs
 * files builds its own TempFolder, so none depends on what another left behind. Names are appended
 * straight to root.Path(), which has to end with '/' for this.
 */
#include "system/Files.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace websaver::platform;
using websaver::test::ModeOf;
using websaver::test::ReadFile;
using websaver::test::TempFolder;

namespace {

TEST(FilesTest, AtomicWriteReplacesAndKeepsTheMode)
{
    TempFolder root;
    const std::string path = root.Write("a.002", "old");
    // 0640 differs from the 0600 passed below, so a kept mode can be told from a newly applied
    // one.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    ASSERT_TRUE(WriteFileAtomically(path, "new", 0600));
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ModeOf(path), 0640u);

    // The explicit length 3 keeps the zero byte and the y after it. No b exists yet, so here the
    // mode argument counts.
    ASSERT_TRUE(WriteFileAtomically(root.Path() + "b", std::string("x\0y", 3), 0600));
    EXPECT_EQ(ReadFile(root.Path() + "b"), std::string("x\0y", 3));
    EXPECT_EQ(ModeOf(root.Path() + "b"), 0600u);
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 2);
}

TEST(FilesTest, FailedWriteLeavesNothing)
{
    TempFolder root;
    EXPECT_FALSE(WriteFileAtomically(root.Path() + "missing/a", "x", 0600));
    EXPECT_TRUE(std::filesystem::is_empty(root.Path()));
    EXPECT_FALSE(ReadWholeFile(root.Path() + "missing/a"));
}

TEST(FilesTest, WriteProtectionFollowsTheOwnerWriteBit)
{
    TempFolder root;
    const std::string path = root.Write("a", "");
    EXPECT_FALSE(IsWriteProtected(path));
    // Expected to hold for root too, whom an access() check would still let write.
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    EXPECT_TRUE(IsWriteProtected(path));
    EXPECT_FALSE(IsWriteProtected(root.Path() + "missing"));
}

TEST(FilesTest, IsFolderFollowsLinks)
{
    TempFolder root;
    const std::string file = root.Write("a", "");
    std::filesystem::create_directory(root.Path() + "folder");
    std::filesystem::create_directory_symlink(root.Path() + "folder", root.Path() + "to-folder");
    std::filesystem::create_symlink(file, root.Path() + "to-file");
    EXPECT_TRUE(IsFolder(root.Path() + "folder"));
    EXPECT_TRUE(IsFolder(root.Path() + "folder/"));
    EXPECT_TRUE(IsFolder(root.Path() + "to-folder"));
    EXPECT_FALSE(IsFolder(file));
    EXPECT_FALSE(IsFolder(root.Path() + "to-file"));
    EXPECT_FALSE(IsFolder(root.Path() + "missing"));
}

TEST(FilesTest, ExecutablePathIsThisProgramsFile)
{
    const std::string path = ExecutablePath();
    EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_TRUE(path.ends_with("/platform_posix_tests")) << path;
}

} // namespace
