/*
 * Turns settings text into an ordered list of sections and lines, answers lookups from it, edits
 * it and writes it back. Parsing and writing fill two levels of index, from lower-cased section
 * name and lower-cased key to a position in the vectors. Sections and lines are appended but not
 * removed or reordered, so the stored positions stay valid. Typed readers go through Find and
 * typed writers through WriteString, so one set of matching rules holds for both.
 */
#include "startup/IniFile.h"

#include "startup/TextLines.h"
#include "system/Files.h"
#include "system/Log.h"

#include <charconv>
#include <cstdint>

namespace websaver {

// Works byte by byte and without the locale: only A to Z change, so the bytes of a UTF-8 letter
// outside ASCII stay as they are.
std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Takes off the sign, then the prefix, and wants digits up to the very end. "-$10" leaves "10" in
// base 16, magnitude 16, and gives -16.
std::optional<int32_t> ParseIniInteger(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);

    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.starts_with("$")) {
        text.remove_prefix(1);
        base = 16;
    }
    // One minus is accepted, and only in front of the prefix: "--1", "$-1" and "+5" give nullopt.
    // The empty check catches a lone "-", "$" or "0x".
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;

    // 64 bits hold values just past the 32-bit limits, so the checks below can compare them before
    // anything is narrowed.
    uint64_t magnitude = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, magnitude, base);
    // from_chars stops at the first character that is no digit: "12a" leaves ptr at the "a" and is
    // rejected.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;

    if (base == 16) {
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
        // Negating as unsigned wraps instead of overflowing: "$FFFFFFFF" gives -1 and "-$FFFFFFFF"
        // gives 1.
        const auto bits = static_cast<uint32_t>(magnitude);
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    // The negative side reaches one further, to -2147483648, so the sign is applied in 64 bits
    // before narrowing.
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}

IniFile IniFile::Parse(std::string_view text)
{
    IniFile file;
    file.LineBreak = FirstLineEnd(text, "\r\n");
    // An index, not a pointer: adding sections moves them in memory.
    size_t current = SIZE_MAX;
    ForEachLine(text, [&](std::string_view line) {
        if (line.empty() || line.front() == ';')
            return;
        // "[]" is a header with an empty name, while "[Caption" without its bracket falls through
        // and becomes a key line.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name(line.substr(1, line.size() - 2));
            // A repeated name still gets its own entry in Sections, but the index keeps the first.
            // The position is taken before push_back, when size() is the new section's index.
            file.FirstSectionOfName.try_emplace(AsciiLower(name), file.Sections.size());
            file.Sections.push_back(Section{name, {}, {}});
            current = file.Sections.size() - 1;
            return;
        }
        if (current == SIZE_MAX)
            return;
        // The first equals sign splits the line: "a=1=1" gives key "a" and value "1=1".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            AddLine(file.Sections[current], Line{std::string(line), {}, false});
        else
            AddLine(file.Sections[current], Line{std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)), true});
    });
    return file;
}

IniFile IniFile::Load(const std::string& path)
{
    const std::optional<std::string> text = platform::ReadWholeFile(path, MaximumFileSize);
    if (text && text->size() > MaximumFileSize) {
        log::Warning("settings file %s refused: it is larger than %zu bytes", path.c_str(), MaximumFileSize);
        return {};
    }
    return Parse(text ? *text : std::string());
}

void IniFile::AddLine(Section& section, Line line)
{
    // Must run before push_back, while size() is still the new line's position. A later duplicate
    // is stored but not indexed.
    section.FirstLineOfKey.try_emplace(AsciiLower(line.Key), section.Lines.size());
    section.Lines.push_back(std::move(line));
}

// The pointer leads into Sections and is good only until a section is added.
const IniFile::Section* IniFile::FindSection(std::string_view name) const
{
    const auto found = FirstSectionOfName.find(AsciiLower(name));
    return found == FirstSectionOfName.end() ? nullptr : &Sections[found->second];
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return std::nullopt;
    const auto found = s->FirstLineOfKey.find(AsciiLower(key));
    if (found == s->FirstLineOfKey.end())
        return std::nullopt;
    return s->Lines[found->second].Value;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, const std::string& fallback) const
{
    std::optional<std::string> value = Find(section, key);
    return value ? std::move(*value) : fallback;
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const
{
    const std::optional<std::string> value = Find(section, key);
    if (!value)
        return fallback;
    return ParseIniInteger(*value).value_or(fallback);
}

// Zero is false and another integer true; "yes" is no integer and gives the fallback.
bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::SectionKeys(std::string_view section) const
{
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section)) {
        keys.reserve(s->Lines.size());
        for (const Line& line : s->Lines)
            keys.push_back(line.Key);
    }
    return keys;
}

bool IniFile::HasSection(std::string_view section) const
{
    return FindSection(section) != nullptr;
}

// The reference is good only until the next section is added.
IniFile::Section& IniFile::SectionForWriting(std::string_view name)
{
    const auto [it, added] = FirstSectionOfName.try_emplace(AsciiLower(name), Sections.size());
    if (added)
        Sections.push_back(Section{std::string(name), {}, {}});
    return Sections[it->second];
}

// A replaced line keeps the key as it was first spelled.
void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Section& s = SectionForWriting(section);
    const auto found = s.FirstLineOfKey.find(AsciiLower(key));
    if (found != s.FirstLineOfKey.end()) {
        Line& line = s.Lines[found->second];
        line.Value = value;
        line.HasEquals = true;
        return;
    }
    AddLine(s, Line{std::string(key), std::string(value), true});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Serialize() const
{
    std::string text;
    for (const Section& section : Sections) {
        text += '[';
        text += section.Name;
        text += ']';
        text += LineBreak;
        for (const Line& line : section.Lines) {
            text += line.Key;
            if (line.HasEquals) {
                text += '=';
                text += line.Value;
            }
            text += LineBreak;
        }
        text += LineBreak;
    }
    return text;
}

} // namespace websaver
