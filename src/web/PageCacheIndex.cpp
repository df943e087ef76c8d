#include "web/PageCacheIndex.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <unordered_set>

namespace websaver {

namespace {

constexpr const char* IndexHeader = "websaver page cache index 1";
constexpr size_t FieldCount = 13;
constexpr const char* SnapshotExtension = ".mht";

// Fields are separated by tabs and entries by line ends, so those (and the
// escape character itself) are written as %XX.
std::string Escape(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> Unescape(std::string_view text)
{
    if (text.find('%') == std::string_view::npos)
        return std::string(text);
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            plain += text[i];
            continue;
        }
        unsigned value = 0;
        const char* code = text.data() + i + 1;
        if (i + 2 >= text.size() || std::from_chars(code, code + 2, value, 16).ptr != code + 2)
            return std::nullopt;
        plain += static_cast<char>(value);
        i += 2;
    }
    return plain;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool IsSnapshotFileName(const std::string& name)
{
    constexpr size_t HashLength = 16;
    return name.size() == HashLength + std::string_view(SnapshotExtension).size() &&
           name.ends_with(SnapshotExtension) && name.find_first_not_of("0123456789abcdef") == HashLength;
}

std::optional<PageCacheEntry> ParseEntry(std::string_view line)
{
    std::string_view fields[FieldCount];
    size_t count = 0;
    for (size_t start = 0; count < FieldCount; ++count) {
        const size_t tab = line.find('\t', start);
        fields[count] = line.substr(start, tab - start);
        if (tab == std::string_view::npos) {
            ++count;
            break;
        }
        start = tab + 1;
        if (count + 1 == FieldCount)
            return std::nullopt; // more fields than an entry has
    }
    if (count != FieldCount)
        return std::nullopt;
    std::optional<std::string> texts[] = {Unescape(fields[0]), Unescape(fields[1]), Unescape(fields[10]),
                                          Unescape(fields[11])};
    for (const std::optional<std::string>& text : texts)
        if (!text)
            return std::nullopt;
    PageCacheEntry entry;
    entry.SourceUrlName = std::move(*texts[0]);
    entry.FileName = std::move(*texts[1]);
    entry.HeaderInfo = std::move(*texts[2]);
    entry.FileExtension = std::move(*texts[3]);
    const bool numbersRead = ParseNumber(fields[2], entry.EntryType) && ParseNumber(fields[3], entry.UseCount) &&
                             ParseNumber(fields[4], entry.HitRate) && ParseNumber(fields[5], entry.Size) &&
                             ParseNumber(fields[6], entry.LastModified) && ParseNumber(fields[7], entry.ExpireTime) &&
                             ParseNumber(fields[8], entry.LastAccess) && ParseNumber(fields[9], entry.LastSync) &&
                             ParseNumber(fields[12], entry.ExemptDelta);
    // The index names files that the cache deletes: a name that is not one
    // the cache itself gives could point anywhere.
    if (!numbersRead || entry.SourceUrlName.empty() || !IsSnapshotFileName(entry.FileName))
        return std::nullopt;
    return entry;
}

} // namespace

std::string SnapshotFileName(const std::string& sourceUrl)
{
    // FNV-1a, 64 bits: stable across builds and runs, unlike std::hash.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : sourceUrl) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name + std::string(SnapshotExtension);
}

std::string FormatPageCacheIndex(const std::vector<PageCacheEntry>& entries)
{
    std::string text = std::string(IndexHeader) + "\n";
    for (const PageCacheEntry& e : entries) {
        const std::string fields[FieldCount] = {
            Escape(e.SourceUrlName),          Escape(e.FileName),
            std::to_string(e.EntryType),      std::to_string(e.UseCount),
            std::to_string(e.HitRate),        std::to_string(e.Size),
            std::to_string(e.LastModified),   std::to_string(e.ExpireTime),
            std::to_string(e.LastAccess),     std::to_string(e.LastSync),
            Escape(e.HeaderInfo),             Escape(e.FileExtension),
            std::to_string(e.ExemptDelta)};
        for (size_t i = 0; i < FieldCount; ++i) {
            text += fields[i];
            text += i + 1 < FieldCount ? '\t' : '\n';
        }
    }
    return text;
}

std::optional<std::vector<PageCacheEntry>> ParsePageCacheIndex(const std::string& text)
{
    const std::string_view all(text);
    const size_t headerEnd = all.find('\n');
    if (all.substr(0, headerEnd) != IndexHeader)
        return std::nullopt;
    std::vector<PageCacheEntry> entries;
    // Reserved, so that the views into the entries below stay valid.
    const auto lines = static_cast<size_t>(std::count(all.begin(), all.end(), '\n'));
    entries.reserve(lines);
    std::unordered_set<std::string_view> urls, files;
    urls.reserve(lines);
    files.reserve(lines);
    for (size_t start = headerEnd == std::string_view::npos ? all.size() : headerEnd + 1; start < all.size();) {
        // Every line the cache writes ends with a line end; a last line
        // without one was cut off.
        const size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::optional<PageCacheEntry> entry = ParseEntry(all.substr(start, end - start));
        if (!entry)
            return std::nullopt;
        entries.push_back(std::move(*entry));
        if (!urls.insert(entries.back().SourceUrlName).second || !files.insert(entries.back().FileName).second)
            return std::nullopt;
        start = end + 1;
    }
    return entries;
}

} // namespace websaver
