#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace websaver {

// The folder on disk that holds the page cache: its index and the snapshot
// files, private to the user. Names are bare file names inside it.
class CacheFolder {
public:
    virtual ~CacheFolder() = default;
    // Creates the folder when it is missing. False when it cannot be made,
    // or is not a folder of the user's own that only the user can enter.
    virtual bool Prepare() = 0;
    virtual std::string PathOf(const std::string& name) const = 0;
    // The whole file; nullopt when it is missing or cannot be read.
    virtual std::optional<std::string> Read(const std::string& name) const = 0;
    // Replaces the file so that a crash leaves the old one or the new one,
    // never a mix; a new file is readable by the user alone. The write may
    // reach the disk after this returns (Read sees it at once), so that the
    // main loop never waits for the disk.
    virtual bool Write(const std::string& name, std::string_view bytes) = 0;
    virtual void Remove(const std::string& name) = 0;
    // The regular files in the folder.
    virtual std::vector<std::string> Names() const = 0;
};

} // namespace websaver
