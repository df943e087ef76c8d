/*
 * Writes, reads and removes entries of one folder through an open descriptor, so that the work
 * stays with that folder even if its path is renamed or replaced meanwhile. TargetFolder checks
 * that a name is a single component and hands out a PendingFile, which collects bytes by Append or
 * AppendRange and takes its final name in Commit. A PendingFile destroyed without a successful
 * Commit removes what it wrote. Failed writes and commits leave their errno in LastError, which
 * Failure turns into text.
 */
#include "system/TargetFolder.h"

#include "platform/posix/TreeRemoval.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace websaver::platform {

namespace {

// A name no archive member is likely to use; O_EXCL makes a clash harmless.
std::string RandomTempName()
{
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<uint64_t>(::getpid()) << 32 ^ static_cast<uint64_t>(::time(nullptr));
    static const char Hex[] = "0123456789abcdef";
    // Sixteen hex digits follow the prefix, lowest four bits first: bits of 0x2f give "f2" and
    // then fourteen zeros.
    std::string name = ".websaver-";
    for (int i = 0; i < 16; ++i, bits >>= 4)
        name += Hex[bits & 0xF];
    return name;
}

// Creates a fresh temporary file in the folder; -1 on failure.
int CreateTemp(int folderFd, std::string& tempName)
{
    // Only a name clash is worth another try with a new name; other errors, such as a full disk or
    // a missing permission, go back to the caller at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        tempName = RandomTempName();
        const int fd =
            ::openat(folderFd, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

// Cuts a stored path down to its last component, taking both '/' and '\' as separators.
// "C:\x\set.ini" becomes "set.ini"; "a/b/" becomes empty because nothing follows its last
// separator. The result can be empty, and IsBareFileName then refuses it.
std::string BareFileName(std::string_view name)
{
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    if (name == "." || name == "..")
        return {};
    return std::string(name);
}

// The rule for names passed to the *at calls: one component that cannot lead out of the folder. A
// NUL is refused because c_str() would end there and a different name would reach the kernel. A
// backslash is allowed, being an ordinary character in POSIX names.
bool IsBareFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Takes ownership of both descriptors. Equal tempName and finalName mark a file that already lies
// under its final name, which Commit then does not rename.
PendingFile::PendingFile(int folderFd, int fd, std::string tempName, std::string finalName)
    : FolderFd(folderFd), Fd(fd), TempName(std::move(tempName)), FinalName(std::move(finalName))
{
}

// The source's descriptors become -1, so its destructor neither closes them nor unlinks the file
// that now belongs to this object.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : FolderFd(other.FolderFd), Fd(other.Fd), TempName(std::move(other.TempName)),
      FinalName(std::move(other.FinalName)), Size(other.Size), LastError(other.LastError),
      Committed(other.Committed)
{
    other.FolderFd = -1;
    other.Fd = -1;
}

PendingFile::~PendingFile()
{
    if (Fd >= 0)
        ::close(Fd);
    // The unlink is relative to FolderFd and so has to come before that descriptor is closed.
    // TempName is empty when a failed publish has already removed the file.
    if (FolderFd >= 0) {
        if (!Committed && !TempName.empty())
            ::unlinkat(FolderFd, TempName.c_str(), 0);
        ::close(FolderFd);
    }
}

// Writes at offset Size rather than at the descriptor's own position, which AppendRange may have
// moved. A short write advances Size and the loop goes on with the rest; on failure Size still
// counts the bytes that were written. A write of zero bytes sets no errno and is reported as a
// full disk.
bool PendingFile::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(Fd, bytes.data(), bytes.size(), static_cast<off_t>(Size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            LastError = written < 0 ? errno : ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        Size += static_cast<uint64_t>(written);
    }
    return true;
}

// Appends length bytes of source from offset on. Size moves only when the whole range has arrived:
// after a failure, bytes may lie in the file beyond Size, and a later append starts over them.
bool PendingFile::AppendRange(const ReadOnlyFile& source, uint64_t offset, uint64_t length, const std::stop_token& stop)
{
    // Pieces small enough that a stop is seen within a moment, large enough
    // that the calls cost nothing beside the copy.
    constexpr uint64_t Piece = 16u << 20;
    auto in = static_cast<off_t>(offset);
    auto out = static_cast<off_t>(Size);
    uint64_t left = length;
    // copy_file_range shares or copies pages within the kernel; across file
    // systems it may refuse, and sendfile does the same copy there.
    bool useSendfile = false;
    while (left > 0) {
        if (stop.stop_requested()) {
            LastError = ECANCELED;
            return false;
        }
        // A range of 40 MiB goes as pieces of 16, 16 and 8 MiB, with a look at the stop token
        // before each. The kernel may copy less than asked; left then shrinks by what was really
        // copied.
        const size_t chunk = left > Piece ? Piece : static_cast<size_t>(left);
        ssize_t copied;
        if (!useSendfile) {
            copied = ::copy_file_range(source.Descriptor(), &in, Fd, &out, chunk, 0);
            if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                useSendfile = true;
                // copy_file_range was given its output offset through out and left the
                // descriptor's position alone, but sendfile writes at that position. It has to be
                // moved to out first, or the data would land in the wrong place.
                if (::lseek(Fd, out, SEEK_SET) < 0) {
                    LastError = errno;
                    return false;
                }
                continue;
            }
        } else {
            copied = ::sendfile(Fd, source.Descriptor(), &in, chunk);
            if (copied > 0)
                out += copied;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0) {
            // Nothing copied without an error: the source ended early.
            LastError = copied < 0 ? errno : 0;
            return false;
        }
        left -= static_cast<uint64_t>(copied);
    }
    Size = static_cast<uint64_t>(out);
    return true;
}

std::string PendingFile::Failure() const
{
    return LastError == 0 ? std::string("the package ends before the item does") : std::strerror(LastError);
}

// Returns the last length bytes, or the whole file if it is shorter: with Size 5 and length 3 it
// reads from offset 2. A read error or an early end gives nullopt, not a shortened string.
std::optional<std::string> PendingFile::ReadTail(size_t length) const
{
    const uint64_t start = Size > length ? Size - length : 0;
    std::string bytes(static_cast<size_t>(Size - start), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(Fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += static_cast<size_t>(got);
    }
    return bytes;
}

// A rename within the folder replaces an existing file or link in one step, so readers see either
// the old entry or the complete new one. It fails if a folder lies under the target name.
bool PendingFile::Publish(const std::string& from, const std::string& to)
{
    if (::renameat(FolderFd, from.c_str(), FolderFd, to.c_str()) == 0)
        return true;
    // Saved before the unlink, which may overwrite errno.
    LastError = errno;
    ::unlinkat(FolderFd, from.c_str(), 0);
    return false;
}

// Gives the same file a second name. linkat refuses a name that is taken, so the link is made
// under a random name and then renamed over the wanted one. Both names share one inode, so a mode
// set later by Commit applies to both. For a file from Create this must precede Commit, which
// takes the temporary name away.
bool PendingFile::AlsoPublishAs(const std::string& name)
{
    if (!IsBareFileName(name)) {
        LastError = EINVAL;
        return false;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string linkName = RandomTempName();
        if (::linkat(FolderFd, TempName.c_str(), FolderFd, linkName.c_str(), 0) == 0)
            return Publish(linkName, name);
        if (errno != EEXIST)
            break;
    }
    LastError = errno;
    return false;
}

// Sets the mode before the rename, so the final name never shows up with the wrong permissions. If
// the mode cannot be set, nothing is published and the destructor removes the file.
bool PendingFile::Commit(unsigned mode)
{
    // A file made under its final name is private from the start.
    if ((TempName != FinalName || mode != 0600) && ::fchmod(Fd, static_cast<mode_t>(mode)) != 0) {
        LastError = errno;
        return false;
    }
    Committed = TempName == FinalName || Publish(TempName, FinalName);
    // A failed publish has already removed the temporary file.
    if (!Committed)
        TempName.clear();
    return Committed;
}

std::optional<TargetFolder> TargetFolder::Open(const std::string& path)
{
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return TargetFolder(fd);
}

std::optional<TargetFolder> TargetFolder::OpenWithoutFollowing(const std::string& path)
{
    // A trailing '/' would make the kernel follow a symlink in the last
    // component despite O_NOFOLLOW.
    std::string exact = path;
    // Stops at one character so that "/" stays the root folder; "a//" becomes "a". O_NOFOLLOW
    // covers the last component only, and links earlier in the path are still followed.
    while (exact.size() > 1 && exact.back() == '/')
        exact.pop_back();
    const int fd = ::open(exact.empty() ? "." : exact.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return TargetFolder(fd);
}

TargetFolder::TargetFolder(TargetFolder&& other) noexcept : Fd(other.Fd)
{
    other.Fd = -1;
}

TargetFolder::~TargetFolder()
{
    if (Fd >= 0)
        ::close(Fd);
}

// Nothing appears under the final name until Commit, so an existing entry stays untouched until
// then. A name that is too long is refused here, before any data is written, and not only at the
// rename.
std::optional<PendingFile> TargetFolder::Create(const std::string& name) const
{
    if (!IsBareFileName(name) || name.size() > NAME_MAX)
        return std::nullopt;
    // The PendingFile gets its own descriptor for the folder and can outlive this TargetFolder.
    const int folderFd = ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
    if (folderFd < 0)
        return std::nullopt;
    std::string tempName;
    const int fd = CreateTemp(folderFd, tempName);
    if (fd < 0) {
        ::close(folderFd);
        return std::nullopt;
    }
    return PendingFile(folderFd, fd, std::move(tempName), name);
}

// Unlike Create, this writes directly under the final name and fails if anything lies there, even
// a dangling link, because of O_EXCL. The unfinished file is visible under that name until it is
// committed or dropped.
std::optional<PendingFile> TargetFolder::CreateNew(const std::string& name) const
{
    if (!IsBareFileName(name) || name.size() > NAME_MAX)
        return std::nullopt;
    const int folderFd = ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
    if (folderFd < 0)
        return std::nullopt;
    const int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(folderFd);
        return std::nullopt;
    }
    return PendingFile(folderFd, fd, name, name);
}

std::optional<TargetFolder> TargetFolder::OpenOrMakeFolder(const std::string& name) const
{
    if (!IsBareFileName(name) || name.size() > NAME_MAX)
        return std::nullopt;
    // An existing entry is no error yet: the openat below accepts it only if it is a real folder,
    // not a file or link. An existing folder keeps the mode it has.
    if (::mkdirat(Fd, name.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    const int fd = ::openat(Fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return TargetFolder(fd);
}

std::optional<ReadOnlyFile> TargetFolder::OpenForReading(const std::string& name) const
{
    if (!IsBareFileName(name))
        return std::nullopt;
    // O_NONBLOCK keeps a FIFO lying under the name from stalling the open.
    return ReadOnlyFile::Adopt(::openat(Fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// A name that is already absent counts as removed. A folder is not removed, since unlinkat gets no
// AT_REMOVEDIR.
bool TargetFolder::Remove(const std::string& name) const
{
    if (!IsBareFileName(name))
        return false;
    return ::unlinkat(Fd, name.c_str(), 0) == 0 || errno == ENOENT;
}

void TargetFolder::RemoveFiles() const
{
    // The listing gets a descriptor of its own: closedir closes it, and this
    // folder's stays open.
    const int listFd = ::openat(Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return;
    }
    // Names are gathered first and unlinked after the listing is closed, because removing entries
    // during readdir may change what it returns. The lookup does not follow links, so a link to a
    // folder counts as a file and goes too; "." and ".." are folders and are skipped.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        struct stat info {};
        if (::fstatat(Fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : names)
        ::unlinkat(Fd, name.c_str(), 0);
}

bool TargetFolder::RemoveTree(const std::string& name) const
{
    return IsBareFileName(name) && RemoveTreeAt(Fd, name.c_str(), NoDeadline);
}

// Kept folders are recognised by device and inode, not by spelling. A kept name that is missing,
// not bare, or not a real folder adds no identity and so protects nothing.
void TargetFolder::RemoveSubfolders(const std::vector<std::string>& kept) const
{
    std::vector<FolderIdentity> identities;
    for (const std::string& name : kept) {
        struct stat info {};
        if (IsBareFileName(name) && ::fstatat(Fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode))
            identities.push_back({info.st_dev, info.st_ino});
    }
    RemoveSubfoldersAt(Fd, identities.data(), identities.size(), NoDeadline);
}

size_t TargetFolder::LongestName() const
{
    // fpathconf gives -1 both on error and when there is no fixed limit; NAME_MAX stands in for
    // either.
    const long longest = ::fpathconf(Fd, _PC_NAME_MAX);
    return longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
}

std::optional<FileSystemSpace> TargetFolder::Space() const
{
    struct statvfs info {};
    if (::fstatvfs(Fd, &info) != 0)
        return std::nullopt;
    // Block counts are in units of f_frsize; f_bsize serves where that is zero. With 4096-byte
    // units, 1000 available blocks make 4,096,000 bytes. f_bavail leaves out blocks reserved for
    // privileged users.
    const uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    return FileSystemSpace{static_cast<uint64_t>(info.f_bavail) * unit, static_cast<uint64_t>(info.f_blocks) * unit};
}

} // namespace websaver::platform
