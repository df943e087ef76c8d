#include "PayloadNames.h"

namespace websaver::build {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string WithoutPrefix(const std::string& text, const std::string& prefix)
{
    return StartsWith(text, prefix) ? text.substr(prefix.size()) : text;
}

// References are stored with "**" for "=", which a key cannot hold.
std::string Restored(const std::string& text)
{
    std::string restored;
    for (size_t at = 0; at < text.size(); ++at) {
        const bool pair = text[at] == '*' && at + 1 < text.size() && text[at + 1] == '*';
        restored += pair ? '=' : text[at];
        at += pair ? 1 : 0;
    }
    return restored;
}

std::optional<PackedItem> Checked(PackedItem item)
{
    if (item.PayloadName.empty() || item.MemberName.empty() || item.SourceName.empty())
        return std::nullopt;
    return item;
}

} // namespace

std::string FileNamePart(const std::string& reference)
{
    const size_t separator = reference.find_last_of("\\/:");
    return separator == std::string::npos ? reference : reference.substr(separator + 1);
}

std::optional<PackedItem> ItemForEntry(const std::string& entry)
{
    if (entry.empty() || entry.find("://") != std::string::npos || entry.back() == '\\' || entry.back() == '/' ||
        StartsWith(entry, "(URL) "))
        return std::nullopt;

    // Resource entries are extracted at start-up under the whole entry,
    // prefix removed, exactly as stored.
    if (StartsWith(entry, "(Resource) ") || StartsWith(entry, "(External) ")) {
        const std::string name = WithoutPrefix(WithoutPrefix(entry, "(Resource) "), "(External) ");
        const std::string file = FileNamePart(Restored(name));
        return Checked({name, file, file});
    }

    // Other file references are extracted when resolved, under the file-name
    // part of the reference as stored; that part keeps a "(File) " prefix
    // when the reference has no folder part. The runtime then looks for the
    // file-name part with "=" restored, after a "(File) " prefix is removed.
    const std::string restored = Restored(entry);
    const std::string looksFor = FileNamePart(WithoutPrefix(restored, "(File) "));
    const std::string source =
        FileNamePart(WithoutPrefix(WithoutPrefix(restored, "(File) "), "(Favorites) "));
    return Checked({FileNamePart(entry), looksFor, source});
}

std::optional<PackedItem> ItemForFile(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    return Checked({name, name, name});
}

} // namespace websaver::build
