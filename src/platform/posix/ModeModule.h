#pragma once

#include "system/ModuleCheck.h"

#include <initializer_list>

namespace websaver::platform {

// A module the runtime loads for the modes that need libraries it does not
// link itself, found through the runtime's run path. Each module exports a
// boundary entry and a runtime entry that never change, and run entries that
// the runtime calls only when the module's boundary version is its own.
struct ModeModuleNames {
    const char* FileName;      // "libwebsaver-web.so"
    const char* Description;   // "web display", for messages
    const char* BoundaryEntry; // const char* (void): the module's boundary version
    const char* RuntimeEntry;  // const char* (void): the runtime built with the module
    // The module's libraries look for their symbols among themselves before
    // the runtime's own libraries, as in a program linked with them.
    bool OwnLibrariesFirst;
};

// Loads the module the first time it is asked for (never closed: the
// libraries' threads outlive the run), or null when it cannot be loaded.
void* LoadModeModule(const ModeModuleNames& names);

// Loads the module and tells whether this runtime may run it: a module that
// lacks one of `runEntries` does not fit either.
ModuleCheck CheckModeModule(const ModeModuleNames& names, std::initializer_list<const char*> runEntries);

// One of the loaded module's entries, or null.
template <typename Entry>
Entry ModuleEntry(void* module, const char* name);

void* ModuleSymbol(void* module, const char* name);

template <typename Entry>
Entry ModuleEntry(void* module, const char* name)
{
    return reinterpret_cast<Entry>(ModuleSymbol(module, name));
}

} // namespace websaver::platform
