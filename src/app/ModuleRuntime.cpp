/*
 * Turns an address inside a loaded module into paths near that module's file, by cutting the
 * file's path down to its folder and appending build-time constants.
 */
#include "app/ModuleRuntime.h"

#include "platform/posix/LoadedFile.h"

namespace websaver::app {

std::string FolderOfModule(const void* codeInModule)
{
    const std::string path = platform::FileHoldingCode(codeInModule);
    // "/a/b/m.so" gives "/a/b/"; without a slash, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.rfind('/') + 1);
}

std::string RuntimeOfModule(const void* codeInModule)
{
    const std::string folder = FolderOfModule(codeInModule);
    // The comparison is exact, so the constant needs the trailing slash that the folder has.
    if (folder.empty() || folder == WEBSAVER_SUPPORT_LIBDIR)
        return WEBSAVER_INSTALLED_RUNTIME;
    return folder + WEBSAVER_TREE_RUNTIME_FROM_MODULE;
}

std::string PageExtensionFolderOfModule(const void* codeInModule)
{
    const std::string folder = FolderOfModule(codeInModule);
    return folder.empty() ? folder : folder + WEBSAVER_PAGE_EXTENSION_FOLDER;
}

} // namespace websaver::app
