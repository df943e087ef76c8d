#pragma once

#include "system/SystemLibrary.h"

namespace websaver::platform {

// Loads libraries with the dynamic loader, by full path only, so no search
// path decides which file is loaded.
class SystemLibraryLoaderDl final : public SystemLibraryLoader {
public:
    std::unique_ptr<SystemLibrary> Load(const std::string& path) override;
};

} // namespace websaver::platform
