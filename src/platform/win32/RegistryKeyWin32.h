#pragma once

#include "system/RegistryKey.h"

namespace websaver::platform {

// The per-user store as Windows has it: keys under HKEY_CURRENT_USER.
class RegistryStoreWin32 final : public RegistryStore {
public:
    std::unique_ptr<RegistryKey> OpenExisting(const std::string& keyPath) override;
    std::unique_ptr<RegistryKey> OpenOrCreate(const std::string& keyPath) override;
};

} // namespace websaver::platform
