#pragma once

#include "system/CacheFolder.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace websaver::platform {

// The page cache's folder on disk: made private (0700) when it is created,
// refused when it is a link, not the user's own or open to others; its
// files are written atomically and readable by the user alone (0600).
//
// Files are written on a thread of its own: an atomic write waits for the
// disk (fsync), which on a busy disk takes long, and the main loop must not
// wait with it. Read sees a file's newest bytes at once; a write not begun
// yet is replaced by a newer one of the same file; the folder waits for the
// writes it holds when it goes.
class PageCacheFolder final : public CacheFolder {
public:
    // Writes `bytes` to `path` atomically, with the mode for a new file.
    using DurableWrite = std::function<bool(const std::string& path, std::string_view bytes, unsigned newFileMode)>;

    // `folder` ends with '/'.
    explicit PageCacheFolder(std::string folder, DurableWrite write = DefaultWrite());
    ~PageCacheFolder() override;
    PageCacheFolder(const PageCacheFolder&) = delete;
    PageCacheFolder& operator=(const PageCacheFolder&) = delete;

    bool Prepare() override;
    std::string PathOf(const std::string& name) const override { return Folder + name; }
    std::optional<std::string> Read(const std::string& name) const override;
    // True once the write is handed to the writer; a write that then fails
    // is logged there.
    bool Write(const std::string& name, std::string_view bytes) override;
    // Drops a write of `name` not begun yet, and waits for one under way.
    void Remove(const std::string& name) override;
    std::vector<std::string> Names() const override;

private:
    static DurableWrite DefaultWrite();
    void WriteInTurn();

    std::string Folder;
    DurableWrite WriteDurably;
    mutable std::mutex Lock;
    std::condition_variable Changed;
    std::map<std::string, std::string> Waiting; // guarded by Lock: writes not begun
    std::map<std::string, std::string> Writing; // guarded by Lock: the write under way
    bool Closing = false;                       // guarded by Lock
    std::thread Writer;                         // started with the first write
};

} // namespace websaver::platform
