#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace websaver {

// An ini text file held whole in memory. Lines are taken as they stand (no
// trimming); a line ends at LF, CR LF or CR, because settings files come from
// authors on Windows as well as on Linux. Sections and keys match without
// regard to ASCII case, and the first of two equal keys counts.
class IniFile {
public:
    // A settings file is text written by hand or by the builder; one larger
    // than this is no settings file and is never held in memory.
    static constexpr size_t MaximumFileSize = size_t{4} << 20;

    static IniFile Parse(std::string_view text);
    // A file that does not exist opens as an empty file, and so does one
    // larger than MaximumFileSize (with a warning): every value takes its
    // default, as for a damaged package.
    static IniFile Load(const std::string& path);

    // The raw value, or nullopt when the section or key is absent.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, const std::string& fallback) const;
    // A value that is empty or not an integer gives the fallback.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    // The keys of a section in file order; empty when the section is absent.
    std::vector<std::string> SectionKeys(std::string_view section) const;
    bool HasSection(std::string_view section) const;

    // An existing line is replaced in place; a new key goes to the end of its
    // section, a new section after the last one.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Every section in order: "[name]", its lines, one empty line. Comments and
    // lines before the first section are not kept.
    std::string Serialize() const;
    const std::string& LineEnd() const { return LineBreak; }

private:
    struct Line {
        std::string Key;
        std::string Value;
        bool HasEquals = true;
    };
    struct Section {
        std::string Name;
        std::vector<Line> Lines;
        std::unordered_map<std::string, size_t> FirstLineOfKey; // lower-cased key
    };

    const Section* FindSection(std::string_view name) const;
    Section& SectionForWriting(std::string_view name);
    static void AddLine(Section& section, Line line);

    std::vector<Section> Sections;
    std::unordered_map<std::string, size_t> FirstSectionOfName; // lower-cased name
    std::string LineBreak = "\r\n";
};

// Integer text as settings files hold it: decimal with an optional minus sign,
// or hexadecimal after "0x", "0X" or "$". Hexadecimal wraps to 32 bits, so
// colours such as $FFFFFFFF read as they were written.
std::optional<int32_t> ParseIniInteger(std::string_view text);

std::string AsciiLower(std::string_view text);

} // namespace websaver
