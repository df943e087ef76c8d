/*
 * Gives tests a registry held in two nested maps, which a test fills and inspects directly through
 * the public fields. Opening a key hands out a small object that refers back to the store and to
 * that key's values, so a SetDword shows in Keys at once. Both the store and the key's map entry
 * must outlast that object.
 */
#pragma once

#include "system/RegistryKey.h"

#include <map>
#include <string>
#include <vector>

namespace websaver::test {

// An in-memory store: keys by path, values by name. Every value set is
// recorded in order; `FailingValue` cannot be set, and with `CanCreate`
// false a missing key cannot be made.
class FakeRegistryStore final : public RegistryStore {
public:
    using Values = std::map<std::string, RegistryValue>;

    std::map<std::string, Values> Keys;
    std::vector<std::string> SetNames;
    std::string FailingValue;
    bool CanCreate = true;

    static RegistryValue Dword(uint32_t value) { return RegistryValue{RegistryValueType::Dword, value, {}}; }
    static RegistryValue String(std::string text) { return RegistryValue{RegistryValueType::String, 0, std::move(text)}; }
    static RegistryValue Binary(std::string bytes) { return RegistryValue{RegistryValueType::Binary, 0, std::move(bytes)}; }

    std::unique_ptr<RegistryKey> OpenExisting(const std::string& keyPath) override
    {
        // A lookup with find leaves Keys unchanged for a missing path, where indexing would add
        // it.
        const auto key = Keys.find(keyPath);
        return key == Keys.end() ? nullptr : std::make_unique<Key>(*this, key->second);
    }

    std::unique_ptr<RegistryKey> OpenOrCreate(const std::string& keyPath) override
    {
        if (!Keys.contains(keyPath) && !CanCreate)
            return nullptr;
        // Indexing adds an empty key when the path is missing, so opening alone already leaves an
        // entry in Keys.
        return std::make_unique<Key>(*this, Keys[keyPath]);
    }

private:
    class Key final : public RegistryKey {
    public:
        Key(FakeRegistryStore& store, Values& values) : Store(store), Held(values) {}
        std::optional<RegistryValue> QueryValue(const std::string& name) const override
        {
            const auto value = Held.find(name);
            return value == Held.end() ? std::nullopt : std::optional(value->second);
        }
        std::optional<std::string> DefaultValue() const override { return std::nullopt; }
        bool SetDword(const std::string& name, uint32_t value) override
        {
            // Recorded before the failure test, so a refused name still ends up in SetNames
            // although Held does not get it.
            Store.SetNames.push_back(name);
            if (name == Store.FailingValue)
                return false;
            Held[name] = Dword(value);
            return true;
        }

    private:
        FakeRegistryStore& Store;
        Values& Held;
    };
};

} // namespace websaver::test
