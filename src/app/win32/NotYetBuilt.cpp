/*
 * Reports in the log and in a message box that there is no settings dialog, then returns 1 once
 * the box is dismissed.
 */
#include "app/win32/WindowsModes.h"

#include "system/Log.h"

#include <windows.h>

namespace websaver::app {

int RunSettingsDialogNotYetBuilt()
{
    log::Warning("the settings dialog is not part of the Windows build yet");
    MessageBoxW(nullptr, L"The settings dialog is not part of the Windows build of this saver yet.", L"websaver",
                MB_OK | MB_ICONINFORMATION);
    return 1;
}

} // namespace websaver::app
