/*
 * Gives tests a folder of their own and the means to fill and inspect it. The constructor makes
 * the folder and keeps its path in Root, from which Write builds its paths and which the
 * destructor clears away. Snapshot reads its files through ReadFile, so an unreadable file fails
 * the test that asked.
 */
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace websaver::test {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
#ifdef _WIN32
    // Windows has no mkdtemp; a folder that is new is as good.
    std::mt19937_64 random{std::random_device{}()};
    // create_directory returns false for a name already taken, so a clash just draws another
    // number; after 16 clashes Root is still empty and the constructor throws.
    for (int attempt = 0; attempt < 16 && Root.empty(); ++attempt) {
        const fs::path path = fs::temp_directory_path() / ("websaver-test-" + std::to_string(random() % 1000000000));
        if (fs::create_directory(path))
            Root = path.string() + "/";
    }
    if (Root.empty())
        throw std::runtime_error("cannot create a temporary folder");
#else
    // mkdtemp overwrites the six X characters in place, so it needs a string it may modify.
    std::string pattern = (fs::temp_directory_path() / "websaver-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    Root = pattern + "/";
#endif
}

TempFolder::~TempFolder()
{
    // Errors are collected here and dropped, because an exception leaving a destructor would end
    // the whole test program.
    std::error_code ignored;
    // Folders a test made read-only must become writable to be removed.
    for (auto it = fs::recursive_directory_iterator(Root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(Root, ignored);
}

std::string TempFolder::Write(const std::string& relative, const std::string& content) const
{
    const fs::path path = fs::path(Root) / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the content has been handed
    // to the system before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(root).generic_string();
        // Links are tested first because is_directory follows them and would report a link to a
        // folder as a folder. The iterator does not descend into such links by default.
        if (it->is_symlink())
            entries[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[relative] = "/";
        else
            entries[relative] = ReadFile(it->path().string());
    }
    return entries;
}

#ifndef _WIN32
unsigned ModeOf(const std::string& path)
{
    // Zeroed so that a failed lstat yields mode 0 instead of leftover memory.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}
#endif

} // namespace websaver::test
