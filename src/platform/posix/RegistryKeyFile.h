#pragma once

#include "system/RegistryKey.h"

#include <string>

namespace websaver::platform {

// The per-user store as text files: one REGEDIT4-style file per key under
// `rootFolder` (normally $XDG_CONFIG_HOME/websaver/registry/), named after the
// lower-cased key path, because registry names ignore case. Files are mode
// 0600 and every change is written atomically.
class RegistryStoreFile final : public RegistryStore {
public:
    explicit RegistryStoreFile(std::string rootFolder);
    // The store at its standard place for the current user.
    static std::string DefaultRoot();

    std::unique_ptr<RegistryKey> OpenExisting(const std::string& keyPath) override;
    std::unique_ptr<RegistryKey> OpenOrCreate(const std::string& keyPath) override;

private:
    std::unique_ptr<RegistryKey> Open(const std::string& keyPath, bool create);
    std::string Root;
};

} // namespace websaver::platform
