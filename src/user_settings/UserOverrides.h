#pragma once

#include "startup/SaverSetting.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace websaver {

class RegistryStore;

// A value of the per-user store could not be set; the message names it.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key that holds one saver file's user choices: the same saver installed
// under two file names keeps two sets of choices.
std::string UserOverridesKeyPath(const std::string& executablePath);

// Lays the user's stored choices over the settings just read from the
// settings file: the exit conditions, then the options of `saverKind`'s
// content. A missing key or value leaves the field alone; a value of another
// type than DWORD ends the reading there, keeping what was read before it.
void ReadUserOverrides(RegistryStore& store, const std::string& executablePath, uint8_t saverKind,
                       TSaverSetting& setting);

// Writes the exit conditions and the web options, the choices the settings
// dialog edits, creating the key when needed. A value that cannot be set
// throws RegistryError and the values after it are not written; a key that
// cannot be opened or created throws it for the first value.
void WriteUserOverrides(RegistryStore& store, const std::string& executablePath, const TSaverSetting& setting);

} // namespace websaver
