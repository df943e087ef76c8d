#pragma once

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

// Permission bits of a path (without following a final symlink).
unsigned ModeOf(const std::string& path);

} // namespace websaver::test
