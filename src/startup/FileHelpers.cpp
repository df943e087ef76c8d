/*
 * Reads, lists and clears folders and takes paths and text apart for the startup code. Failures
 * show up as plain results: an unreadable file gives empty text, and a folder that cannot be
 * opened gives no names or is left alone. Both deleting functions first open the folder as a
 * TargetFolder and do nothing when that fails. The path functions split at the last separator,
 * PruneFolder and StripExtension build on them, and no state is kept between calls.
 */
#include "startup/FileHelpers.h"

#include "startup/IniFile.h"
#include "startup/TextLines.h"
#include "system/Files.h"
#include "system/TargetFolder.h"

#include <filesystem>

namespace websaver {

namespace fs = std::filesystem;

namespace {

// Compares byte by byte, so the caller lowers both sides to ignore case. A '*' first stands for
// nothing and grows by one character whenever the text after it fails to fit. With "*.htm" and
// "a.b.htm" it grows until it holds "a.b".
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    // Iterative match with one backtrack point for the last '*'.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up here; stars left over may stand for nothing, so "a*" fits "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

void EmptyFolder(const std::string& folder)
{
    if (const auto opened = platform::TargetFolder::OpenWithoutFollowing(folder))
        opened->RemoveFiles();
}

void PruneFolder(const std::string& folder, const std::vector<std::string>& kept)
{
    const std::optional<platform::TargetFolder> opened = platform::TargetFolder::OpenWithoutFollowing(folder);
    if (!opened)
        return;
    const std::string inside = folder.ends_with('/') ? folder : folder + "/";
    std::vector<std::string> keptNames;
    for (std::string path : kept) {
        // With its final '/' left on, "/w/tmp/" would split into the folder "/w/tmp/" and an empty
        // name. Without it the parts are "/w/" and "tmp".
        while (path.ends_with('/'))
            path.pop_back();
        // Only direct children count: the folder itself may be in the list, as CleanWorkFolder
        // passes it, and is skipped here.
        if (FolderOfPath(path) == inside)
            keptNames.push_back(FileNameOfPath(path));
    }
    opened->RemoveSubfolders(keptNames);
}

void ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names)
{
    names.clear();
    const std::string lowerPattern = AsciiLower(pattern);
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        // A separate error code, so that one entry that cannot be examined does not end the loop.
        std::error_code ignored;
        if (it->is_directory(ignored))
            continue;
        const std::string name = it->path().filename().string();
        // "*.*" needs its own test, because the matcher would demand a dot and miss "noext".
        if (lowerPattern == "*.*" || WildcardMatch(lowerPattern, AsciiLower(name)))
            names.push_back(name);
    }
}

size_t ContainsText(const std::string& needle, const std::string& text)
{
    if (needle.empty())
        return 0;
    const size_t found = AsciiLower(text).find(AsciiLower(needle));
    return found == std::string::npos ? 0 : found + 1;
}

std::string FileNameOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of(platform::PathSeparators());
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOfPath(const std::string& path)
{
    // Like every folder value, it ends with '/', whichever separator the
    // system wrote.
    const size_t slash = path.find_last_of(platform::PathSeparators());
    return slash == std::string::npos ? std::string() : path.substr(0, slash) + '/';
}

std::string StripExtension(const std::string& path)
{
    const std::string name = FileNameOfPath(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    // For "a.scr.scr" the last dot gives ".scr", first found at 1, so "a" is left.
    return name.substr(0, name.find(name.substr(dot)));
}

std::string LongDisplayName(const std::string& path)
{
    return FileNameOfPath(path);
}

std::string ReadTextFile(const std::string& path)
{
    const std::optional<std::string> content = platform::ReadWholeFile(path);
    if (!content)
        return {};
    std::string text;
    text.reserve(content->size() + content->size() / 16);
    ForEachLine(*content, [&](std::string_view line) {
        text += line;
        text += "\r\n";
    });
    return text;
}

} // namespace websaver
