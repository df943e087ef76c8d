/*
 * Turns a site folder given by the author into a checked list of files for one ZIP archive.
 * ParseSiteArgument splits the command-line text into folder and name, and CollectSite walks that
 * folder and tests each file's path against the limits that hold at run time. Problems are
 * gathered rather than stopping at the first, so one run reports them together. A site with a
 * problem yields no content at all.
 */
#include "SitePacking.h"

#include "PayloadNames.h"
#include "startup/SitePath.h"

#include <algorithm>
#include <filesystem>

namespace websaver::build {

namespace fs = std::filesystem;

namespace {

// Room the work folder's own path may take in front of a site at run time
// ("/var/tmp/2Vexel-1000/" and longer $TMPDIR paths): a path that fits with
// it here fits when the saver runs.
constexpr size_t WorkFolderAllowance = 512;

} // namespace

SiteRequest ParseSiteArgument(const std::string& argument)
{
    SiteRequest request;
    const size_t equals = argument.rfind('=');
    request.Folder = equals == std::string::npos ? argument : argument.substr(0, equals);
    if (equals != std::string::npos) {
        request.Name = argument.substr(equals + 1);
        return request;
    }
    fs::path full = fs::absolute(fs::path(request.Folder)).lexically_normal();
    // A trailing slash leaves an empty last component: "/work/manual/" has no file name, so its
    // parent "/work/manual" supplies the name "manual". The folder "." ends the same way after
    // normalizing.
    if (!full.has_filename())
        full = full.parent_path();
    request.Name = full.filename().string();
    return request;
}

std::optional<SiteContent> CollectSite(const SiteRequest& request, std::vector<std::string>& problems)
{
    const size_t before = problems.size();
    const fs::path root(request.Folder);
    const std::string site = "site " + request.Folder;
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        problems.push_back(site + " is not a folder");
        return std::nullopt;
    }
    // The 1 is for the '/' between the site's name and the path inside it. With the name "manual",
    // a path may take MaximumPathBytes - 512 - 6 - 1 bytes.
    const size_t room = MaximumPathBytes - WorkFolderAllowance - request.Name.size() - 1;
    SiteContent content;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string relative = it->path().lexically_relative(root).generic_string();
        // symlink_status does not follow links, so a link to a file or folder is seen as a link
        // and refused below instead of passing for its target.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        if (fs::is_directory(status))
            continue;
        if (fs::is_symlink(status)) {
            problems.push_back(site + ": " + relative + " is a symbolic link; a site is packed without links");
            continue;
        }
        if (!fs::is_regular_file(status)) {
            problems.push_back(site + ": " + relative + " is a device, a pipe or another special file");
            continue;
        }
        if (const std::string why = CheckSitePath(relative, room).Refusal; !why.empty()) {
            problems.push_back(site + ": " + relative + " cannot be unpacked where the saver runs: " + why);
            continue;
        }
        content.Paths.insert(relative);
        content.Members.push_back({relative, it->path().string(), !DeflateCannotShrink(relative)});
    }
    if (error)
        problems.push_back(site + " cannot be read: " + error.message());
    if (content.Members.size() > MaximumSiteMembers)
        problems.push_back(site + " holds " + std::to_string(content.Members.size()) + " files, more than the " +
                           std::to_string(MaximumSiteMembers) + " a site may");
    if (content.Members.empty() && problems.size() == before)
        problems.push_back(site + " holds no file");
    // The list is shared by all sites, so only its growth since the start of this call counts
    // against this one.
    if (problems.size() != before)
        return std::nullopt;
    // Directory iteration has no fixed order; sorting makes the member order depend on the paths
    // alone.
    std::sort(content.Members.begin(), content.Members.end(),
              [](const platform::ZipInput& a, const platform::ZipInput& b) { return a.Name < b.Name; });
    return content;
}

} // namespace websaver::build
