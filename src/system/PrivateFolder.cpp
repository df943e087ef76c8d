#include "system/PrivateFolder.h"

namespace websaver::platform {

// The same words on every platform: logs and tests read them.
const char* DescribeFolderTrust(FolderTrust trust)
{
    switch (trust) {
    case FolderTrust::Private:
        return "";
    case FolderTrust::CannotCreate:
        return "it cannot be created";
    case FolderTrust::Symlink:
        return "it is a symlink";
    case FolderTrust::NotAFolder:
        return "it is not a folder";
    case FolderTrust::NotOurs:
        return "it belongs to another user";
    case FolderTrust::OpenToOthers:
        return "it is open to other users";
    }
    return "";
}

} // namespace websaver::platform
