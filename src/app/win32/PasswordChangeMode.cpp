/*
 * Runs the password change with the parent window given at start and a library loader made for
 * this call, then returns 0.
 */
#include "app/PasswordChangeMode.h"

#include "display_properties/PasswordChange.h"
#include "platform/win32/SystemLibraryWin32.h"
#include "startup/Startup.h"

namespace websaver::app {

int RunPasswordChange(SaverProcess& process)
{
    platform::SystemLibraryLoaderWin32 libraries;
    ChangeSaverPassword(process.Start.ParentWindowHandle, process.Folder.SystemFolder, libraries);
    return 0;
}

} // namespace websaver::app
