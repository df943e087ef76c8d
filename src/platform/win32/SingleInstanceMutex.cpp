#include "platform/win32/SingleInstanceMutex.h"

#include <windows.h>

namespace websaver::platform {

SingleInstance TakeSingleInstanceMutex(const wchar_t* name)
{
    // Not owned: its existence is the guard. Its handle is left open on
    // purpose, for the rest of the process.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (!mutex)
        return SingleInstance::Unavailable;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return SingleInstance::HeldByOther;
    }
    return SingleInstance::Acquired;
}

} // namespace websaver::platform
