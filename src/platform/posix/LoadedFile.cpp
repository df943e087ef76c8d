/*
 * Asks the dynamic loader which loaded object contains an address, and returns its path.
 */
#include "platform/posix/LoadedFile.h"

#include <dlfcn.h>

namespace websaver::platform {

std::string FileHoldingCode(const void* code)
{
    Dl_info info{};
    if (::dladdr(code, &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

} // namespace websaver::platform
