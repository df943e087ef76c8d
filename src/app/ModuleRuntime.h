#pragma once

#include <string>

namespace websaver::app {

// The runtime built with the module that holds `codeInModule`: the installed
// runtime when the module lies in the installed support-library folder;
// anywhere else the module lies in a build tree (or a staged copy of one),
// where the runtime sits at the same place relative to the module as in the
// tree it was built in.
std::string RuntimeOfModule(const void* codeInModule);

// The folder of the module that holds `codeInModule`, ending with '/': the
// helpers built and installed with it lie there.
std::string FolderOfModule(const void* codeInModule);

// The folder of the page extension beside the module that holds
// `codeInModule`, ending with '/'; empty when the module's own folder cannot
// be told.
std::string PageExtensionFolderOfModule(const void* codeInModule);

} // namespace websaver::app
