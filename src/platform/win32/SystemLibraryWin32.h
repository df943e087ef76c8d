#pragma once

#include "system/SystemLibrary.h"

namespace websaver::platform {

// System libraries through the Windows loader, by their full path only.
class SystemLibraryLoaderWin32 final : public SystemLibraryLoader {
public:
    std::unique_ptr<SystemLibrary> Load(const std::string& path) override;
};

} // namespace websaver::platform
