#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace websaver {

// The rules for a packed site: the folder name it gets in the work folder
// and the relative paths of its files. The builder holds a site to them and
// the runtime checks every member against them again before anything is
// written, since a package may come from anyone.

// What a site may hold.
inline constexpr size_t MaximumSiteMembers = 100000;
// Path components of a member, its file included: "css/site.css" is 2 deep.
inline constexpr size_t MaximumSiteDepth = 32;
// What Linux file systems allow for one name and for a whole path.
inline constexpr size_t MaximumNameBytes = 255;
inline constexpr size_t MaximumPathBytes = 4095;

// A member path split into its components, or why it cannot be unpacked.
struct SitePathCheck {
    std::vector<std::string> Components;
    std::string Refusal; // empty when the path is usable
};

// Checks a relative path whose components are separated by '/': no
// absolute path, no backslash, no drive letter or other ':', no empty, "."
// or ".." component, no control character, no component longer than
// `longestName` (what the file system it goes to allows, MaximumNameBytes at
// most), at most MaximumSiteDepth components, and no more than `room` bytes
// in all (what is left of MaximumPathBytes once the site's own folder is in
// front).
SitePathCheck CheckSitePath(std::string_view path, size_t room = MaximumPathBytes,
                            size_t longestName = MaximumNameBytes);

// Why `name` cannot name a site ("" when it can): it must be one usable path
// component, not "tmp" (the work folder's own subfolder), and fit into a
// settings key: no '=', '*', and no leading ';', '[' or '(' (a comment, a
// section, a kind prefix).
std::string WhyNotASiteName(std::string_view name);

} // namespace websaver
