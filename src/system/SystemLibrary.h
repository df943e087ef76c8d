#pragma once

#include <memory>
#include <string>

namespace websaver {

// A library of the system, loaded by its full path.
class SystemLibrary {
public:
    // The library is released when this goes.
    virtual ~SystemLibrary() = default;
    // The address of an exported function; null when the library has none
    // by that name.
    virtual void* Function(const std::string& name) = 0;
};

class SystemLibraryLoader {
public:
    virtual ~SystemLibraryLoader() = default;
    // Null when there is no such library or it cannot be loaded.
    virtual std::unique_ptr<SystemLibrary> Load(const std::string& path) = 0;
};

} // namespace websaver
