#include "PayloadNames.h"

#include "content/ItemReference.h"
#include "startup/FileHelpers.h"
#include "startup/IniFile.h"

#include <set>

namespace websaver::build {

namespace {

std::optional<PackedItem> Checked(PackedItem item)
{
    if (item.PayloadName.empty() || item.MemberName.empty() || item.SourceName.empty())
        return std::nullopt;
    return item;
}

// The text without `prefix` when it starts with it.
std::string WithoutPrefix(std::string text, const char* prefix)
{
    return StripPrefix(text, prefix, false);
}

} // namespace

std::optional<PackedItem> ItemForEntry(const std::string& entry)
{
    if (entry.empty() || entry.find("://") != std::string::npos || entry.back() == '\\' || entry.back() == '/' ||
        entry.starts_with(UrlPrefix))
        return std::nullopt;

    // Resource entries are extracted at start-up under the whole entry,
    // prefix removed, exactly as stored.
    if (entry.starts_with(ResourcePrefix) || entry.starts_with(ExternalPrefix)) {
        const std::string name = WithoutPrefix(WithoutPrefix(entry, ResourcePrefix), ExternalPrefix);
        const std::string file = ReferenceFileName(RestoreEquals(name));
        return Checked({name, file, file});
    }

    // Other file references are extracted when resolved, under the file-name
    // part of the reference as stored; that part keeps a "(File) " prefix
    // when the reference has no folder part. The runtime then looks for the
    // file-name part with "=" restored, after a "(File) " prefix is removed.
    const std::string restored = RestoreEquals(entry);
    const std::string looksFor = ReferenceFileName(WithoutPrefix(restored, FilePrefix));
    const std::string source = ReferenceFileName(WithoutPrefix(WithoutPrefix(restored, FilePrefix), FavoritesPrefix));
    return Checked({ReferenceFileName(entry), looksFor, source});
}

bool DeflateCannotShrink(const std::string& fileName)
{
    static const std::set<std::string> Compressed = {".mp3", ".jpg", ".jpeg", ".gif", ".png", ".zip", ".ogg"};
    const std::string name = FileNameOfPath(fileName);
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && Compressed.contains(AsciiLower(name.substr(dot)));
}

std::optional<PackedItem> ItemForFile(const std::string& path)
{
    const std::string name = FileNameOfPath(path);
    return Checked({name, name, name});
}

} // namespace websaver::build
