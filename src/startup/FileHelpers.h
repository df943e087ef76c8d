#pragma once

#include <string>
#include <vector>

namespace websaver {

// Deletes every file directly inside `folder` (not its subfolders, not the
// folder itself). A symlink is removed as a link, never followed, and a
// `folder` that is itself a symlink is left alone. Errors are ignored: a file
// that cannot go stays.
void EmptyFolder(const std::string& folder);

// Removes every subfolder of `folder`, each with all it holds, never
// following a symlink, except those among `kept` (paths ending with '/').
// Files stay. Errors are ignored: what cannot go stays.
void PruneFolder(const std::string& folder, const std::vector<std::string>& kept);

// Clears `names`, then adds the name of every file in `folder` that matches the
// wildcard `pattern` (`*` and `?`, ASCII case ignored; "*.*" matches every
// name), hidden files included, in the order the file system reports them.
void ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names);

// 1-based position of `needle` in `text`, ASCII case ignored; 0 when absent.
size_t ContainsText(const std::string& needle, const std::string& text);

// The file-name part of a path, cut before the first occurrence of its
// extension (the text from the last '.' on): "a.scr.scr" gives "a".
std::string StripExtension(const std::string& path);

// The name a user sees for a file. Linux has no short names, so it is the
// file-name part of the path.
std::string LongDisplayName(const std::string& path);

// The whole text of a file with every line followed by CR LF; empty when the
// file does not exist.
std::string ReadTextFile(const std::string& path);

// The file-name part of a path: the text after its last separator ('/', and
// on Windows '\' too).
std::string FileNameOfPath(const std::string& path);

// The folder part of a path up to its last separator, ending with '/';
// empty when there is none.
std::string FolderOfPath(const std::string& path);

} // namespace websaver
