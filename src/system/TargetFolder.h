#pragma once

#include "system/ReadOnlyFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace websaver::platform {

// The last component of a name that comes from outside (an archive member, a
// package trailer): the text after its last '/' or '\'. Empty when no usable
// name is left ("", "." or ".."), so such a name can never step out of the
// folder it is written into.
std::string BareFileName(std::string_view name);

// Room on a file system, in bytes: what an ordinary user may still write, and
// the size of the whole.
struct FileSystemSpace {
    uint64_t Available = 0;
    uint64_t Total = 0;
};

// A new file being written into a folder under a temporary name. Commit()
// puts it in place under its final name, replacing whatever lay there: a
// symlink is replaced, never written through. A file dropped without a
// commit is removed, so a failed write leaves nothing behind.
class PendingFile {
public:
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // A write that fails (no space left, past the file-size limit) returns
    // false and says why in Failure().
    bool Append(std::string_view bytes);
    // Copies `length` bytes from `offset` of `source` inside the kernel, so
    // large items never pass through this process's memory. False when the
    // source ends early, or when `stop` is requested before the copy is done
    // (it is looked at between pieces of a few MiB).
    bool AppendRange(const ReadOnlyFile& source, uint64_t offset, uint64_t length, const std::stop_token& stop = {});
    uint64_t Written() const { return Size; }
    // Why the last write or commit failed, for a log line.
    std::string Failure() const;
    // The last `length` bytes written so far (all of them when fewer).
    std::optional<std::string> ReadTail(size_t length) const;

    // Makes the same bytes appear under `name` as well (a bare file name in
    // the same folder), replacing what lay there; they share one copy on
    // disk. Call before Commit().
    bool AlsoPublishAs(const std::string& name);
    bool Commit(unsigned mode = 0600);

private:
    friend class TargetFolder;
    PendingFile(int folderFd, int fd, std::string tempName, std::string finalName);
    // Moves the temporary name `from` over `to`.
    bool Publish(const std::string& from, const std::string& to);

    int FolderFd = -1; // a duplicate, so the file outlives its TargetFolder
    int Fd = -1;
    std::string TempName;
    std::string FinalName;
    uint64_t Size = 0;
    int LastError = 0;
    bool Committed = false;
};

// A folder that files are written into and never out of. Every name is a
// bare file name opened beneath the folder's own descriptor without following
// symlinks, so neither a hostile name nor a link planted in the folder can
// lead a write somewhere else.
class TargetFolder {
public:
    static std::optional<TargetFolder> Open(const std::string& path);
    // The folder at `path` itself: nullopt when its last component is a
    // symlink, so a planted link never leads a clean-up somewhere else.
    static std::optional<TargetFolder> OpenWithoutFollowing(const std::string& path);

    TargetFolder(TargetFolder&& other) noexcept;
    TargetFolder& operator=(TargetFolder&&) = delete;
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;
    ~TargetFolder();

    // A file that will become `name`; nullopt when `name` is not a bare file
    // name (empty, ".", "..", holding '/' or a NUL byte) or cannot be made.
    std::optional<PendingFile> Create(const std::string& name) const;
    // A file written under `name` itself from the start, for a folder that
    // this run has just made and nobody else writes into: nullopt when
    // anything lies under `name` already. Dropped without a commit, it is
    // removed like any other.
    std::optional<PendingFile> CreateNew(const std::string& name) const;
    // The subfolder `name`, made with mode 0700 when missing; nullopt when
    // `name` is not a bare file name or what lies there is not a folder (a
    // symlink to one included).
    std::optional<TargetFolder> OpenOrMakeFolder(const std::string& name) const;
    // `name` opened for reading; a symlink is refused.
    std::optional<ReadOnlyFile> OpenForReading(const std::string& name) const;
    // Removes the file or symlink `name`; true when nothing is left under it.
    bool Remove(const std::string& name) const;
    // Removes every file and symlink directly inside the folder; subfolders
    // and what they hold stay. A file that cannot go stays too.
    void RemoveFiles() const;
    // Removes `name` with everything beneath it, never following a link;
    // true when nothing is left under it.
    bool RemoveTree(const std::string& name) const;
    // Removes every subfolder, each with all it holds, but those named in
    // `kept`; files stay.
    void RemoveSubfolders(const std::vector<std::string>& kept) const;
    // The room left on the folder's file system; nullopt when it cannot be
    // told.
    std::optional<FileSystemSpace> Space() const;
    // The longest file name the folder's file system takes, in bytes (255
    // when it does not say).
    size_t LongestName() const;

private:
    explicit TargetFolder(int fd) : Fd(fd) {}
    int Fd = -1;
};

// True for a name that Create() accepts. On Windows it also holds no '\',
// ':' or other character Windows refuses, does not end with '.' or ' ', and
// is no device name (CON, NUL, COM1 ...).
bool IsBareFileName(std::string_view name);

} // namespace websaver::platform
