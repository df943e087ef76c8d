#include "web/LastPageHandOff.h"

#include "startup/FileHelpers.h"
#include "startup/IniFile.h"
#include "system/Files.h"
#include "system/Log.h"
#include "web/PageAddress.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace websaver {

namespace fs = std::filesystem;

namespace {

// What a web page of the package may load beside itself. Music, programs
// and archives stay behind: the browser needs none of them to show the page.
constexpr std::array<std::string_view, 21> WebContentExtensions = {
    ".htm", ".html", ".xhtml", ".shtml", ".css", ".js",  ".json", ".xml",  ".txt",  ".svg", ".png",
    ".jpg", ".jpeg", ".gif",   ".bmp",   ".ico", ".webp", ".woff", ".woff2", ".ttf", ".otf"};

bool IsWebContent(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = AsciiLower(name.substr(dot));
    for (std::string_view known : WebContentExtensions)
        if (extension == known)
            return true;
    return false;
}

// The page and the web content unpacked beside it, directly in the work
// folder.
void KeepFlatContent(const Folders& folders, const std::string& pageName, const std::string& keepFolder)
{
    std::error_code error;
    for (fs::directory_iterator it(folders.WorkFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->path() == fs::path(folders.SettingsFile) ||
            (name != pageName && !IsWebContent(name)))
            continue;
        fs::copy_file(it->path(), keepFolder + name, fs::copy_options::overwrite_existing, ignored);
    }
}

// A page of a packed site links into the site's folders: the page and the
// site's web content go along with their paths. Links are never followed.
void KeepSite(const std::string& workFolder, const std::string& site, const std::string& page,
              const std::string& keepFolder)
{
    const fs::path root = workFolder + site;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!fs::is_regular_file(it->symlink_status(ignored)) ||
            (it->path() != fs::path(page) && !IsWebContent(it->path().filename().string())))
            continue;
        const fs::path copy = fs::path(keepFolder) / site / it->path().lexically_relative(root);
        fs::create_directories(copy.parent_path(), ignored);
        fs::copy_file(it->path(), copy, fs::copy_options::overwrite_existing, ignored);
    }
}

} // namespace

LastPageHandOff ChooseLastPageHandOff(const std::string& currentPage)
{
    if (platform::IsAbsoluteLocalPath(currentPage))
        return {LastPageHandOff::Kind::LocalPage, currentPage};
    // A local path of the other system (a Windows drive path on Linux).
    if (IsLocalPagePath(currentPage))
        return {LastPageHandOff::Kind::Refused, currentPage};
    std::string address = currentPage;
    if (AsciiLower(address.substr(0, 4)) != "http")
        address = "http://" + address;
    const std::string lower = AsciiLower(address.substr(0, 8));
    if (lower.starts_with("http://") || lower.starts_with("https://"))
        return {LastPageHandOff::Kind::WebAddress, address};
    return {LastPageHandOff::Kind::Refused, address};
}

std::string KeepPackagePage(const std::string& page, const Folders& folders, const std::string& keepFolder)
{
    if (keepFolder.empty() || !page.starts_with(folders.WorkFolder))
        return page;
    std::error_code error;
    fs::create_directories(keepFolder, error);
    if (error) {
        log::Warning("the last page cannot be kept in %s: %s", keepFolder.c_str(), error.message().c_str());
        return page;
    }
    EmptyFolder(keepFolder);
    // The folders of a site kept by an earlier run.
    PruneFolder(keepFolder, {});
    const std::string relative = page.substr(folders.WorkFolder.size());
    const size_t slash = relative.find('/');
    if (slash == std::string::npos)
        KeepFlatContent(folders, FileNameOfPath(page), keepFolder);
    else
        KeepSite(folders.WorkFolder, relative.substr(0, slash), page, keepFolder);
    const std::string copy = keepFolder + relative;
    if (!fs::is_regular_file(copy, error)) {
        log::Warning("the last page could not be copied to %s", keepFolder.c_str());
        return page;
    }
    return copy;
}

} // namespace websaver
