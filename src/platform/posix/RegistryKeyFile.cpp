/*
 * Keeps a tree of registry-like keys as text files and turns the text into typed values and back.
 * The store's Open checks the key path, maps it to one .reg file per level and hands out a
 * RegistryKeyFile with the parsed entries, which answers queries from memory. A change locks the
 * key's folder, parses the file anew, edits the list, replaces the file and only then updates the
 * memory. Parse must be able to read whatever Serialize writes, because a file that fails to parse
 * is refused, not repaired.
 */
#include "platform/posix/RegistryKeyFile.h"

#include "system/Files.h"
#include "system/Log.h"
#include "system/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <filesystem>
#include <string_view>
#include <vector>

namespace websaver::platform {

namespace {

constexpr std::string_view Header = "REGEDIT4";
constexpr std::string_view Hive = "HKEY_CURRENT_USER";

// Folds only ASCII A to Z, whatever the locale, so that a key path gives the same file name on
// each run. Other bytes, UTF-8 sequences among them, pass unchanged.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The names of a key path; nullopt when one of them could step outside the
// store ("", ".", "..", or a name holding '/' or NUL).
std::optional<std::vector<std::string>> KeyNames(const std::string& keyPath)
{
    std::vector<std::string> names;
    std::string_view rest = keyPath;
    // One leading backslash is optional: \Software\X and Software\X name the same key. A second
    // one gives an empty name and is refused.
    if (rest.starts_with('\\'))
        rest.remove_prefix(1);
    // Even an empty path gets one pass, whose empty name ends in nullopt, as does the one after a
    // trailing backslash. A returned list therefore holds at least one name, which Open relies on
    // when it takes the last element of its chain.
    while (true) {
        const size_t sep = rest.find('\\');
        const std::string_view name = rest.substr(0, sep);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
            name.find('\0') != std::string_view::npos)
            return std::nullopt;
        names.emplace_back(name);
        if (sep == std::string_view::npos)
            return names;
        rest.remove_prefix(sep + 1);
    }
}

// Line breaks are written as "\n" and "\r" so that every value stays on its
// own line: a value holding one would otherwise cut the file in two and leave
// the key unreadable for good.
std::string EscapeLineBreaks(char c)
{
    switch (c) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    default:
        return std::string(1, c);
    }
}

// A backslash in the text is doubled, while a line feed becomes a single backslash and the letter
// n. That is how Unquote tells a line feed from a real backslash followed by n.
std::string Quote(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += EscapeLineBreaks(c);
    }
    return quoted + '"';
}

// A key name in a file's header line. Names never hold '\' (it separates
// them), so only line breaks need escaping.
std::string HeaderName(std::string_view keyName)
{
    std::string header;
    for (char c : keyName)
        header += EscapeLineBreaks(c);
    return header;
}

// Reads a quoted string at the start of `text`; advances past it.
std::optional<std::string> Unquote(std::string_view& text)
{
    if (!text.starts_with('"'))
        return std::nullopt;
    std::string value;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            // The caller's view moves only on success: "A"=dword:1 leaves =dword:1 to be parsed
            // next.
            text.remove_prefix(i + 1);
            return value;
        }
        // Taking the escaped character together with its backslash keeps \" from ending the
        // string. Only n and r are translated; another character stands for itself.
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            value += text[i] == 'n' ? '\n' : text[i] == 'r' ? '\r' : text[i];
            continue;
        }
        value += text[i];
    }
    return std::nullopt;
}

// Holds the store's write lock for one read-modify-write of a key: two copies
// changing values of the same key at once must not lose one of the changes.
// The lock is on the key's folder, which outlives the atomic replacing of
// the key file itself.
class KeyWriteLock {
public:
    // The folder must exist already, or Held is false. A signal during the wait for another holder
    // only starts the wait again. Each lock opens the folder for itself, so two threads of one
    // process exclude each other just as two processes do.
    explicit KeyWriteLock(const std::string& keyFile)
        : Fd(::open(std::filesystem::path(keyFile).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (Fd >= 0 && ::flock(Fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~KeyWriteLock()
    {
        // The lock belongs to the open descriptor, so closing it is what lets the next writer in.
        if (Fd >= 0)
            ::close(Fd);
    }
    KeyWriteLock(const KeyWriteLock&) = delete;
    KeyWriteLock& operator=(const KeyWriteLock&) = delete;
    bool Held() const { return Fd >= 0; }

private:
    int Fd;
};

std::optional<RegistryValue> ParseData(std::string_view data)
{
    RegistryValue value;
    if (data.starts_with('"')) {
        std::optional<std::string> text = Unquote(data);
        if (!text || !data.empty())
            return std::nullopt;
        value.Type = RegistryValueType::String;
        value.Data = std::move(*text);
        return value;
    }
    if (data.starts_with("dword:")) {
        data.remove_prefix(6);
        // Eight hex digits fill 32 bits, so the conversion below cannot overflow. Shorter forms
        // are read too: dword:1e is 30. The digit check also keeps out the sign, spaces and 0x
        // prefix that stoul would accept.
        if (data.empty() || data.size() > 8 || data.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return std::nullopt;
        value.Type = RegistryValueType::Dword;
        value.Dword = static_cast<uint32_t>(std::stoul(std::string(data), nullptr, 16));
        return value;
    }
    if (data.starts_with("hex:")) {
        data.remove_prefix(4);
        value.Type = RegistryValueType::Binary;
        while (!data.empty()) {
            const std::string_view byte = data.substr(0, data.find(','));
            if (byte.size() != 2 || byte.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                return std::nullopt;
            value.Data += static_cast<char>(std::stoul(std::string(byte), nullptr, 16));
            // For 01,ff the first pass removes three characters, the comma included. The second
            // has only ff left, and the minimum keeps the removal within those two.
            data.remove_prefix(std::min(data.size(), byte.size() + 1));
        }
        return value;
    }
    return std::nullopt;
}

std::string FormatData(const RegistryValue& value)
{
    switch (value.Type) {
    case RegistryValueType::String:
        return Quote(value.Data);
    case RegistryValueType::Dword: {
        char hex[16];
        // Padding to eight digits gives 30 the form dword:0000001e, 14 characters that fit the
        // buffer with their terminator.
        std::snprintf(hex, sizeof hex, "dword:%08x", value.Dword);
        return hex;
    }
    case RegistryValueType::Binary: {
        std::string text = "hex:";
        char byte[4];
        for (size_t i = 0; i < value.Data.size(); ++i) {
            // The comma goes before each byte but the first. Without the cast a negative char such
            // as 0xff would be widened and printed as ffffffff.
            std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", static_cast<unsigned char>(value.Data[i]));
            text += byte;
        }
        return text;
    }
    }
    return {};
}

class RegistryKeyFile final : public RegistryKey {
public:
    struct Entry {
        std::optional<std::string> Name; // nullopt: the default value
        RegistryValue Value;
    };

    RegistryKeyFile(std::string filePath, std::string keyName, std::vector<Entry> entries)
        : FilePath(std::move(filePath)), KeyName(std::move(keyName)), Entries(std::move(entries))
    {
    }

    // Answers from the entries as they were at opening or at this object's last successful change;
    // what another copy writes later does not show here before one of those happens again.
    std::optional<RegistryValue> QueryValue(const std::string& name) const override
    {
        const Entry* entry = Find(name);
        return entry ? std::optional(entry->Value) : std::nullopt;
    }

    std::optional<std::string> DefaultValue() const override
    {
        for (const Entry& entry : Entries)
            if (!entry.Name && entry.Value.Type == RegistryValueType::String)
                return entry.Value.Data;
        return std::nullopt;
    }

    bool SetDword(const std::string& name, uint32_t value) override
    {
        // A key file its owner made read-only stays as it is, although the
        // folder would let a rename replace it.
        if (IsWriteProtected(FilePath)) {
            log::Warning("per-user store: %s is read-only; %s is not set", FilePath.c_str(), name.c_str());
            return false;
        }
        const KeyWriteLock lock(FilePath);
        if (!lock.Held())
            return false;
        // Another copy may have changed the key since it was opened: the
        // change goes onto what the file holds now.
        std::vector<Entry> updated = Entries;
        // If no text can be read, the entries in memory stay the base and the file is written from
        // them.
        if (const std::optional<std::string> text = ReadWholeFile(FilePath)) {
            std::optional<std::vector<Entry>> current = Parse(*text);
            if (!current)
                return false; // damaged meanwhile: left for the user to look at
            updated = std::move(*current);
        }
        const RegistryValue dword{RegistryValueType::Dword, value, {}};
        bool replaced = false;
        for (Entry& entry : updated) {
            // The first match wins, as in Find, so a query sees the value set here. The entry
            // keeps its stored spelling: setting webinterval changes the number of an existing
            // WebInterval.
            if (entry.Name && Lower(*entry.Name) == Lower(name)) {
                entry.Value = dword;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            updated.push_back(Entry{name, dword});
        if (!WriteFileAtomically(FilePath, Serialize(updated), 0600))
            return false;
        // Memory follows the file, not the other way round: after a failed write this object still
        // answers with the earlier values.
        Entries = std::move(updated);
        return true;
    }

    std::string Serialize(const std::vector<Entry>& entries) const
    {
        std::string text = std::string(Header) + "\n\n[" + HeaderName(KeyName) + "]\n";
        for (const Entry& entry : entries)
            text += (entry.Name ? Quote(*entry.Name) : std::string("@")) + "=" + FormatData(entry.Value) + "\n";
        return text;
    }

    // Entries of a key file, or nullopt when the file is damaged.
    static std::optional<std::vector<Entry>> Parse(std::string_view text)
    {
        std::vector<Entry> entries;
        size_t lineNumber = 0;
        bool headerSeen = false;
        while (!text.empty()) {
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // On a last line without a line feed, end is npos and end + 1 would wrap to 0, so
            // nothing would be removed and the loop would not end.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            // Files with CR LF line ends are read as well; Serialize writes LF alone, so the first
            // change converts them.
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            if (lineNumber++ == 0) {
                if (line != Header)
                    return std::nullopt;
                continue;
            }
            if (line.empty())
                continue;
            // The name in the brackets is not compared with the key being opened; the file's path
            // decides which key it is. A second bracketed line is parsed as a value and makes the
            // file damaged.
            if (!headerSeen) {
                if (!line.starts_with('[') || !line.ends_with(']'))
                    return std::nullopt;
                headerSeen = true;
                continue;
            }
            // Stays nullopt for the default value. Either branch leaves the line at its equals
            // sign.
            std::optional<std::string> name;
            if (line.starts_with("@")) {
                line.remove_prefix(1);
            } else {
                name = Unquote(line);
                if (!name)
                    return std::nullopt;
            }
            if (!line.starts_with('='))
                return std::nullopt;
            line.remove_prefix(1);
            std::optional<RegistryValue> value = ParseData(line);
            if (!value)
                return std::nullopt;
            entries.push_back(Entry{std::move(name), std::move(*value)});
        }
        // An empty file, or one cut off after its first line, counts as damaged and not as a key
        // without values.
        if (!headerSeen)
            return std::nullopt;
        return entries;
    }

private:
    // The pointer leads into Entries and is good only until SetDword replaces that list, so
    // QueryValue copies the value at once.
    const Entry* Find(const std::string& name) const
    {
        for (const Entry& entry : Entries)
            if (entry.Name && Lower(*entry.Name) == Lower(name))
                return &entry;
        return nullptr;
    }

    std::string FilePath;
    std::string KeyName;
    std::vector<Entry> Entries;
};

} // namespace

RegistryStoreFile::RegistryStoreFile(std::string rootFolder) : Root(std::move(rootFolder))
{
    // Open appends names straight to Root, so the slash has to be there. An empty root stays empty
    // and gives relative paths; a slash added to it would move the store to the top of the file
    // system.
    if (!Root.empty() && Root.back() != '/')
        Root += '/';
}

std::string RegistryStoreFile::DefaultRoot()
{
    return UserFolders::ConfigHome() + "websaver/registry/";
}

std::unique_ptr<RegistryKey> RegistryStoreFile::OpenExisting(const std::string& keyPath)
{
    return Open(keyPath, false);
}

std::unique_ptr<RegistryKey> RegistryStoreFile::OpenOrCreate(const std::string& keyPath)
{
    return Open(keyPath, true);
}

std::unique_ptr<RegistryKey> RegistryStoreFile::Open(const std::string& keyPath, bool create)
{
    const std::optional<std::vector<std::string>> names = KeyNames(keyPath);
    if (!names) {
        log::Warning("per-user store: refused the key name \"%s\", which could leave the store", keyPath.c_str());
        return nullptr;
    }

    // Each key on the path, from the first parent to the key itself.
    std::string folder = Root;
    std::string keyName(Hive);
    std::vector<std::pair<std::string, std::string>> chain; // file path, key name
    // With the root r/ and the path Software\X the chain becomes r/software.reg for
    // HKEY_CURRENT_USER\Software, then r/software/x.reg for HKEY_CURRENT_USER\Software\X. Only the
    // file names are lower-cased; the key name keeps the caller's spelling.
    for (const std::string& name : *names) {
        keyName += "\\" + name;
        chain.emplace_back(folder + Lower(name) + ".reg", keyName);
        folder += Lower(name) + "/";
    }
    const auto& [filePath, fullName] = chain.back();

    if (const std::optional<std::string> text = ReadWholeFile(filePath)) {
        std::optional<std::vector<RegistryKeyFile::Entry>> entries = RegistryKeyFile::Parse(*text);
        if (!entries) {
            log::Warning("per-user store: %s is damaged; the key counts as absent and the file is left as it is",
                         filePath.c_str());
            return nullptr;
        }
        return std::make_unique<RegistryKeyFile>(filePath, fullName, std::move(*entries));
    }
    if (!create)
        return nullptr;

    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), error);
    if (error) {
        log::Warning("per-user store: cannot create %s: %s", filePath.c_str(), error.message().c_str());
        return nullptr;
    }
    // Parents get files too, so that they can be opened as keys themselves. A file that exists is
    // skipped, which preserves its values. Parents written before a failure stay.
    for (const auto& [path, name] : chain) {
        if (std::filesystem::exists(path, error))
            continue;
        const RegistryKeyFile empty(path, name, {});
        if (!WriteFileAtomically(path, empty.Serialize({}), 0600)) {
            log::Warning("per-user store: cannot write %s", path.c_str());
            return nullptr;
        }
    }
    return std::make_unique<RegistryKeyFile>(filePath, fullName, std::vector<RegistryKeyFile::Entry>{});
}

} // namespace websaver::platform
