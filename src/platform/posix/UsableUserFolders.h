#pragma once

#include <optional>
#include <string>

namespace websaver::platform {

// The browser engine and its sandbox use the user's folders: the sandbox
// mounts the font caches and settings found in them and the engine's own
// folders beneath them, and the engine keeps its sockets in the runtime
// folder. One it cannot use (a file where a folder should be, a link to
// nothing, a folder on a read-only file system) stops the sandbox, and GLib
// then aborts the whole saver. So before the engine starts, each such folder
// is checked, and one that cannot be used is replaced for the run.

// Why `folder` cannot be used, or nullopt when it can. A missing folder is
// made, with its parents, and can be used once made.
std::optional<std::string> WhyFolderUnusable(const std::string& folder);

// Checks HOME, the XDG config, cache, data and runtime folders (the runtime
// folder only when set) and the saver's folders beneath them. Each one that
// cannot be used has its variable pointed, for this run, at a private folder
// (0700) inside a fresh folder made under `areaParent`, with one warning
// naming it; the user's own folders are left as they are. Returns that fresh
// folder, which the caller removes at exit, or "" when nothing was replaced.
// Runs before GLib reads any of the variables.
std::string StandInForUnusableUserFolders(const std::string& areaParent);

} // namespace websaver::platform
