#pragma once

#include "system/DynamicLibrary.h"

namespace websaver::platform {

// Shared libraries through dlopen. A bare file name is looked up the way the
// dynamic loader does, which includes the runtime's support-library folder:
// the executable carries it as its run path.
class DlLibraryLoader final : public LibraryLoader {
public:
    std::unique_ptr<DynamicLibrary> Load(const std::string& path) override;
};

} // namespace websaver::platform
