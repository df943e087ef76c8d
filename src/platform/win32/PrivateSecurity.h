#pragma once

#include <string>

#include <windows.h>

namespace websaver::platform {

// What makes a folder or file private on Windows: an access list of its own,
// inherited from nowhere, that lets in the current user and the system
// alone. Made once per process.
class PrivateSecurity {
public:
    // For CreateDirectoryW and CreateFileW.
    static SECURITY_ATTRIBUTES* Attributes();
    // Whether the user of this process is the owner of `path` and nobody
    // but that user, the system and the administrators may enter it.
    enum class Check { Private, CannotRead, NotOurs, OpenToOthers };
    static Check Inspect(const std::wstring& path);
    // The last sub-authority of the user's security id: the number that
    // tells the machine's users apart.
    static unsigned UserRid();
};

} // namespace websaver::platform
