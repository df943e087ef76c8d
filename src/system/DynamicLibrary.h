#pragma once

#include <memory>
#include <string>

namespace websaver {

// A shared library loaded at run time.
class DynamicLibrary {
public:
    // The library stays loaded when this object goes: code that handed out
    // addresses into it may still be running. Only Unload lets it go.
    virtual ~DynamicLibrary() = default;
    // The address of an exported function or variable; null when missing.
    virtual void* Symbol(const std::string& name) = 0;
    virtual void Unload() = 0;
};

class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // Loads the library at `path`; a bare file name is looked up in the
    // system's library search path. Null when it cannot be loaded.
    virtual std::unique_ptr<DynamicLibrary> Load(const std::string& path) = 0;
};

} // namespace websaver
