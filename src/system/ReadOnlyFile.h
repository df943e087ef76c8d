#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace websaver::platform {

class TargetFolder;

// A regular file held open for reading for as long as the object lives.
// Nothing is locked: other programs may still open, copy or replace the file.
class ReadOnlyFile {
public:
    // nullopt when `path` cannot be opened or is not a regular file.
    static std::optional<ReadOnlyFile> Open(const std::string& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // The size now, not at opening: the file may have changed since.
    uint64_t Size() const;
    // Up to `length` bytes from `offset`, fewer at the end of the file;
    // nullopt on a read error.
    std::optional<std::string> ReadAt(uint64_t offset, size_t length) const;

    // For the platform layer's own copies.
    int Descriptor() const { return Fd; }
    // A descriptor of the same file for a library that reads through one of
    // its own (a stdio stream), never passed on to programs this one
    // starts; closing it leaves this file open. -1 when none can be had.
    int DuplicateDescriptor() const;

private:
    friend class TargetFolder;
    explicit ReadOnlyFile(int fd) : Fd(fd) {}
    // Takes over `fd` when it is a regular file, else closes it.
    static std::optional<ReadOnlyFile> Adopt(int fd);

    int Fd = -1;
};

} // namespace websaver::platform
