#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace websaver::platform {

// The whole content of a file, or nullopt when it is missing or unreadable.
// With a `limit`, no more than limit + 1 bytes are read: a result longer than
// `limit` says the file is too long, without holding all of it.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t limit = SIZE_MAX - 1);

// Replaces `path` with `bytes` so that a crash or a full disk leaves either the
// old file or the new one: a temporary file in the same folder is written,
// flushed to disk and renamed over the target. An existing file keeps its
// mode; a new one gets `newFileMode`. Returns false, with the target
// untouched, when any step fails.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned newFileMode);

// True when the file exists and its owner may not write it: the Linux form of
// a read-only file, which a save must leave alone even when the folder would
// let a rename replace it.
bool IsWriteProtected(const std::string& path);

// Whether `path` names a folder (following links, as opening it would).
bool IsFolder(const std::string& path);

// The running executable's own path.
std::string ExecutablePath();

// The characters that separate the folders of a path on this system: '/' on
// Linux, '\' and '/' on Windows.
std::string_view PathSeparators();

// Whether `path` names a local file by an absolute path of this system:
// "/..." on Linux; "C:\...", "C:/..." or "\\server\..." on Windows.
bool IsAbsoluteLocalPath(std::string_view path);

// A write past the file-size limit (RLIMIT_FSIZE) would kill the process with
// SIGXFSZ. With the signal ignored the write fails with EFBIG instead, and
// only the file being written is lost.
void IgnoreFileSizeLimitSignal();

} // namespace websaver::platform
