#pragma once

#include "system/TargetFolder.h"
#include "system/ZipArchive.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

namespace websaver {

// What became of a site.
struct SiteUnpacking {
    enum class Outcome {
        Unpacked,
        Refused, // nothing was written
        Failed,  // it failed half-way, and what it had written is gone again
        Stopped, // the run is ending; nothing of it is left
    };
    Outcome Result = Outcome::Refused;
    // Why, for a log line; empty when `claim` refused it and said why itself.
    std::string Why;
};

// Unpacks the site archive into the subfolder `name` of `work`, keeping the
// members' relative paths. Every member is checked first (CheckSitePath with
// `room` and the names `work`'s file system allows, no links, devices or
// other special members, at most
// MaximumSiteMembers) and the whole site is weighed with `claim`, the bytes
// its files and folders take on disk at least, before anything is written.
// Folders are made 0700 and files 0600, each beneath its parent's
// descriptor without following links. A tree an earlier run left under
// `name` is replaced. Folders that hold no file are not made.
SiteUnpacking UnpackSiteArchive(platform::ZipReader& archive, const platform::TargetFolder& work,
                                const std::string& name, size_t room, const std::function<bool(uint64_t)>& claim,
                                const std::stop_token& stop);

// A member name as a log line may show it: control characters as '?', and
// cut short when it is long.
std::string PrintableMemberName(const std::string& name);

} // namespace websaver
