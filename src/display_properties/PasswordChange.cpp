/*
 * Forwards a password change to a function looked up at run time; a missing library or function
 * leaves the result at -1.
 */
#include "display_properties/PasswordChange.h"

#include "system/Log.h"
#include "system/SystemLibrary.h"

#include <memory>

namespace websaver {

int32_t ChangeSaverPassword(int32_t parentWindow, const std::string& systemFolder, SystemLibraryLoader& libraries)
{
    int32_t result = -1;
    std::string folder = systemFolder;
    // An empty folder gets no slash, which would turn the bare library name into a path from the
    // root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::unique_ptr<SystemLibrary> library = libraries.Load(folder + PasswordLibraryName);
    if (!library) {
        log::Debug("no password library %s%s: the password is not the saver's to change", folder.c_str(),
                   PasswordLibraryName);
        return result;
    }
    // Going through uint32_t fills the upper half with zeros: -1 arrives as 0xFFFFFFFF on 64 bits.
    // The library object lives until the call has returned.
    if (auto change = reinterpret_cast<PasswordChangeFunction>(library->Function(PasswordFunctionName)))
        result = change("SCRSAVE", static_cast<uintptr_t>(static_cast<uint32_t>(parentWindow)), 0, 0);
    return result;
}

} // namespace websaver
