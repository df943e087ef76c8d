#pragma once

#include <map>
#include <string>

namespace websaver::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, ending with '/'.
    const std::string& Path() const { return Root; }
    // Writes `content` to Path() + relative (creating folders on the way) and
    // returns the full path.
    std::string Write(const std::string& relative, const std::string& content) const;

private:
    std::string Root;
};

// The whole content of a file; fails the current test when it is unreadable.
std::string ReadFile(const std::string& path);

// Everything under `root`, by relative path: a file's content, a symlink as
// "-> target", a folder as "/". Shows at a glance what a run wrote and where.
std::map<std::string, std::string> Snapshot(const std::string& root);

// Permission bits of a path (without following a final symlink); Linux only.
unsigned ModeOf(const std::string& path);

} // namespace websaver::test
