#pragma once

#include <cstdint>
#include <string>

namespace websaver {

class SystemLibraryLoader;

// The library and function that own the screensaver password, where a
// system has them.
inline constexpr const char* PasswordLibraryName = "MPR.DLL";
inline constexpr const char* PasswordFunctionName = "PwdChangePasswordA";

// The system's own password-change function: the provider name, the asking
// window and two zeros. The window is a handle, as wide as a pointer: on
// 64-bit Windows a 32-bit argument would leave the upper half of its
// register undefined.
using PasswordChangeFunction = int32_t (*)(const char* provider, uintptr_t parentWindow, uint32_t, uint32_t);

// Hands the password change to the system: looks for its password library in
// the system folder and calls the function there for the parent window.
// Returns that function's result, or -1 when it was not called; Linux has
// no such library, so there the result is always -1 and nothing is shown.
int32_t ChangeSaverPassword(int32_t parentWindow, const std::string& systemFolder, SystemLibraryLoader& libraries);

} // namespace websaver
