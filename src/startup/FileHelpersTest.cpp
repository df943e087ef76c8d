/*
 * Checks the file helpers on real temporary folders and on plain path strings. The text and path
 * tests compare results with fixed values, while the folder tests plant files and links, call one
 * helper and look at what is left. Link targets live in a second temporary folder, so a followed
 * link would show up as a lost file there.
 */
#include "startup/FileHelpers.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace websaver;
using websaver::test::TempFolder;

namespace {

TEST(FileHelpersTest, StripExtensionCutsAtFirstOccurrence)
{
    EXPECT_EQ(StripExtension("/savers/Web Saver.scr"), "Web Saver");
    EXPECT_EQ(StripExtension("a.scr.scr"), "a");
    // The last dot gives ".gz", which occurs once, so ".tar" stays in the name.
    EXPECT_EQ(StripExtension("/x/ocean.tar.gz"), "ocean.tar");
    EXPECT_EQ(StripExtension("noext"), "noext");
    // The folder part is cut off first, so its dot is not taken for an extension.
    EXPECT_EQ(StripExtension("/dots.in/name"), "name");
}

TEST(FileHelpersTest, ContainsTextIsOneBasedAndCaseBlind)
{
    EXPECT_EQ(ContainsText("http", "HTTP://x"), 1u);
    // The needle is a colon and one backslash, found at index 1 and so reported as 2.
    EXPECT_EQ(ContainsText(":\\", "C:\\site"), 2u);
    EXPECT_EQ(ContainsText("zz", "abc"), 0u);
    EXPECT_EQ(ContainsText("", "abc"), 0u);
}

TEST(FileHelpersTest, ReadTextFileJoinsLinesWithCrLf)
{
    TempFolder folder;
    // LF, CR LF and a lone CR each end a line, and the last line gets a CR LF though it had no
    // ending.
    EXPECT_EQ(ReadTextFile(folder.Write("a.txt", "one\ntwo\r\nthree\rfour")), "one\r\ntwo\r\nthree\r\nfour\r\n");
    EXPECT_EQ(ReadTextFile(folder.Write("b.txt", "")), "");
    EXPECT_EQ(ReadTextFile(folder.Path() + "missing.txt"), "");
}

TEST(FileHelpersTest, ListFilesMatchesWildcardsAndSkipsFolders)
{
    TempFolder folder;
    folder.Write("page.htm", "");
    folder.Write("PIC.JPG", "");
    folder.Write(".hidden", "");
    folder.Write("noext", "");
    folder.Write("sub/inner.htm", "");
    std::vector<std::string> names{"stale"};

    ListFiles(folder.Path(), "*.*", names);
    // The file system's order is not fixed. Sorting by byte value puts '.' before capitals and
    // capitals before small letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "PIC.JPG", "noext", "page.htm"}));

    // The same folder without its final '/', which ListFiles must accept too.
    ListFiles(folder.Path().substr(0, folder.Path().size() - 1), "*.jpg", names);
    EXPECT_EQ(names, std::vector<std::string>{"PIC.JPG"});

    ListFiles(folder.Path(), "p?ge.*", names);
    EXPECT_EQ(names, std::vector<std::string>{"page.htm"});

    ListFiles(folder.Path() + "missing/", "*.*", names);
    EXPECT_TRUE(names.empty());
}

// Linux only: the C++ library of the Windows build makes no symbolic links.
#ifndef _WIN32
TEST(FileHelpersTest, EmptyFolderDeletesFilesOnlyAndNeverFollowsLinks)
{
    TempFolder outside;
    const std::string precious = outside.Write("precious.txt", "keep");
    TempFolder folder;
    folder.Write("a.htm", "");
    const std::string readOnly = folder.Write("ro.txt", "");
    // On Linux, deleting a file depends on the rights of its folder, not of the file, so a
    // read-only one must go as well.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    folder.Write("sub/inner.txt", "");
    std::filesystem::create_symlink(precious, folder.Path() + "link.txt");
    // A link to a folder counts as a file here: the link goes, and its target stays.
    std::filesystem::create_directory_symlink(outside.Path(), folder.Path() + "linkdir");

    EmptyFolder(folder.Path());

    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "a.htm"));
    EXPECT_FALSE(std::filesystem::exists(readOnly));
    EXPECT_FALSE(std::filesystem::is_symlink(folder.Path() + "link.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(folder.Path() + "linkdir"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "sub/inner.txt"));
    EXPECT_TRUE(std::filesystem::exists(precious));
}

TEST(FileHelpersTest, EmptyFolderLeavesAFolderReachedThroughASymlinkAlone)
{
    TempFolder outside;
    outside.Write("precious.txt", "keep");
    TempFolder folder;
    std::filesystem::create_directory_symlink(outside.Path(), folder.Path() + "tmp");

    // Both spellings matter, since a final '/' makes Linux path lookup go through the link to its
    // target.
    EmptyFolder(folder.Path() + "tmp/");
    EmptyFolder(folder.Path() + "tmp");
    EXPECT_TRUE(std::filesystem::exists(outside.Path() + "precious.txt"));
}
#endif

TEST(FileHelpersTest, PathParts)
{
    EXPECT_EQ(FileNameOfPath("/a/b/c.scr"), "c.scr");
    EXPECT_EQ(FolderOfPath("/a/b/c.scr"), "/a/b/");
    EXPECT_EQ(FolderOfPath("c.scr"), "");
}

} // namespace
