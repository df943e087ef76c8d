#include "content/ItemReference.h"

#include "startup/SitePath.h"
#include "system/Log.h"
#include "system/PayloadSource.h"

#include <filesystem>

namespace websaver {

namespace fs = std::filesystem;

namespace {

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool FolderExists(const std::string& path)
{
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool IsAbsolute(const std::string& reference)
{
    return reference.find(':') != std::string::npos || reference.starts_with('/');
}

// A name that would step out of the work folder instead of naming a file in it.
bool IsUnsafeFileName(const std::string& name)
{
    return name.empty() || name == "." || name == "..";
}

// A page of a site the package holds is looked for in the site's folder,
// which is unpacked on first use; nullopt when the reference names no site
// of the package.
std::optional<bool> LookUpInSite(std::string& reference, const ItemContext& context)
{
    const std::optional<SitePage> page = SitePageOf(reference);
    if (!page || !context.Payload)
        return std::nullopt;
    const SiteState site = context.Payload->UnpackSite(page->Site);
    if (site == SiteState::NotASite)
        return std::nullopt;
    if (!page->Usable) {
        // Never a path that leads out of the site.
        log::Debug("%s names no file a site can hold", reference.c_str());
        reference = context.WorkFolder + page->Site + "/";
        return false;
    }
    reference = context.WorkFolder + page->Site + "/" + page->Path;
    return site == SiteState::Unpacked && FileExists(reference);
}

// In a package every file is looked for by its bare name in the work folder
// and extracted there on first use, unless it is a page of a packed site.
bool LookUpInPackage(std::string& reference, const std::string& payloadName, const ItemContext& context)
{
    if (const std::optional<bool> inSite = LookUpInSite(reference, context))
        return *inSite;
    const std::string name = ReferenceFileName(reference);
    reference = context.WorkFolder + name;
    if (IsUnsafeFileName(name))
        return false;
    if (!FileExists(reference) && context.Payload) {
        // A failed extraction simply leaves the file missing.
        context.Payload->ExtractPayloadItem(payloadName, reference, "");
    }
    if (!FileExists(reference)) {
        // Optional items (a banner, a placeholder page) are looked for too;
        // whoever needed the item says so when it matters.
        log::Debug("the package holds no usable item %s", name.c_str());
        return false;
    }
    std::error_code ignored;
    fs::permissions(reference, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ignored);
    return true;
}

bool ResolveUnpackaged(std::string& reference, const ItemContext& context)
{
    if (!IsAbsolute(reference))
        reference = context.ExeFolder + "sample/" + reference;
    if (FileExists(reference))
        return true;
    const std::string name = ReferenceFileName(reference);
    for (const std::string& candidate : {context.InstallFolder + name, context.InstallFolder + "sample/" + name,
                                         context.ExeFolder + name}) {
        if (FileExists(candidate)) {
            reference = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

std::string ReferenceFileName(const std::string& reference)
{
    const size_t separator = reference.find_last_of("\\/:");
    return separator == std::string::npos ? reference : reference.substr(separator + 1);
}

std::string RestoreEquals(const std::string& reference)
{
    std::string restored;
    restored.reserve(reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        const bool pair = reference[i] == '*' && i + 1 < reference.size() && reference[i + 1] == '*';
        restored += pair ? '=' : reference[i];
        i += pair ? 1 : 0;
    }
    return restored;
}

std::optional<SitePage> SitePageOf(const std::string& reference)
{
    if (IsAbsolute(reference))
        return std::nullopt;
    const size_t separator = reference.find_first_of("\\/");
    if (separator == std::string::npos)
        return std::nullopt;
    SitePage page{reference.substr(0, separator), reference.substr(separator + 1), false};
    for (char& c : page.Path)
        c = c == '\\' ? '/' : c;
    page.Usable = CheckSitePath(page.Path).Refusal.empty();
    return page;
}

std::string StripPrefix(std::string& reference, const std::string& prefix, bool update)
{
    if (!reference.starts_with(prefix))
        return reference;
    std::string stripped = reference.substr(prefix.size());
    if (update)
        reference = stripped;
    return stripped;
}

bool ResolveItem(std::string& reference, const ItemContext& context)
{
    const std::string payloadName = ReferenceFileName(reference);
    reference = RestoreEquals(reference);

    if (reference.empty())
        return false;
    if (reference.find("://") != std::string::npos) {
        StripPrefix(reference, UrlPrefix, true);
        return true;
    }
    if (reference.ends_with('\\') || reference.ends_with('/')) {
        if (FolderExists(reference))
            return true;
        StripPrefix(reference, FavoritesPrefix, true);
        return FolderExists(reference);
    }
    if (reference.starts_with(UrlPrefix)) {
        StripPrefix(reference, UrlPrefix, true);
        return FileExists(reference);
    }
    if (reference.starts_with(FilePrefix)) {
        StripPrefix(reference, FilePrefix, true);
        return context.PackageFound ? LookUpInPackage(reference, payloadName, context) : FileExists(reference);
    }
    if (reference.starts_with(ResourcePrefix) || reference.starts_with(ExternalPrefix)) {
        // Taken relative to the current folder; the reference keeps its prefix.
        const std::string prefix = reference.starts_with(ResourcePrefix) ? ResourcePrefix : ExternalPrefix;
        return FileExists(reference.substr(prefix.size()));
    }
    return context.PackageFound ? LookUpInPackage(reference, payloadName, context)
                                : ResolveUnpackaged(reference, context);
}

} // namespace websaver
