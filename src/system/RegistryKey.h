#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace websaver {

enum class RegistryValueType { Dword, String, Binary };

struct RegistryValue {
    RegistryValueType Type = RegistryValueType::Dword;
    uint32_t Dword = 0;
    std::string Data; // the text of a string, the bytes of a binary value
};

// One open key of the current user's store. Closing a key is destroying it.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // A named value with its type, or nullopt when the key has none by that
    // name. Names match without regard to ASCII case.
    virtual std::optional<RegistryValue> QueryValue(const std::string& name) const = 0;
    // The key's default (unnamed) value when it is a string.
    virtual std::optional<std::string> DefaultValue() const = 0;
    // Stores a DWORD and makes it last at once; false when it cannot be stored.
    virtual bool SetDword(const std::string& name, uint32_t value) = 0;
};

// The current user's store. Key paths use '\' between names, as in
// "Software\Vexel2Soft\Ocean Pages.scr"; a leading '\' is allowed.
class RegistryStore {
public:
    virtual ~RegistryStore() = default;
    // Null when the key does not exist or its data is damaged.
    virtual std::unique_ptr<RegistryKey> OpenExisting(const std::string& keyPath) = 0;
    // Creates the key and its missing parents. Null when that is impossible,
    // or when the key exists but is damaged: its file is left for the user to
    // look at rather than replaced.
    virtual std::unique_ptr<RegistryKey> OpenOrCreate(const std::string& keyPath) = 0;
};

} // namespace websaver
