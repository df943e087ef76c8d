#pragma once

#include <optional>
#include <string>

namespace websaver {

class PayloadSource;

// What resolving an item reference needs to know about the run.
struct ItemContext {
    bool PackageFound = false;
    std::string WorkFolder;
    std::string ExeFolder;
    std::string InstallFolder;
    // Where packaged files come from; used only when PackageFound.
    PayloadSource* Payload = nullptr;
};

// The kind prefixes a reference may start with, matched exactly, case included.
inline constexpr const char* UrlPrefix = "(URL) ";
inline constexpr const char* FilePrefix = "(File) ";
inline constexpr const char* ResourcePrefix = "(Resource) ";
inline constexpr const char* ExternalPrefix = "(External) ";
inline constexpr const char* FavoritesPrefix = "(Favorites) ";

// Turns a reference, in place, into a web address or the path of a file or
// folder on this machine, extracting a packaged file on first use, and says
// whether the result exists. References come from authors on Windows and on
// Linux, so both '\' and '/' separate folders.
bool ResolveItem(std::string& reference, const ItemContext& context);

// The reference without `prefix` when it starts with it (exact case), else
// unchanged; with `update` the reference itself is shortened too.
std::string StripPrefix(std::string& reference, const std::string& prefix, bool update);

// The text after the last '\', '/' or ':' (the whole reference without them).
std::string ReferenceFileName(const std::string& reference);

// Every "**" turned back into "=": settings keys cannot hold '='.
std::string RestoreEquals(const std::string& reference);

// A reference that may name a file of a packed site: a relative path whose
// first component is the site's name, "deck/css/site.css" (or with '\').
struct SitePage {
    std::string Site;
    std::string Path;  // the rest, '/' between its components
    bool Usable;       // false when the rest is no usable path inside a site
};

// The site page a reference (prefix removed, "=" restored) names; nullopt
// when it is absolute or has no folder part.
std::optional<SitePage> SitePageOf(const std::string& reference);

} // namespace websaver
