#include "system/RepeatedWarnings.h"

namespace websaver {

bool RepeatedWarnings::ShouldWarn(const std::string& key, const std::string& state)
{
    const auto found = LastWarned.find(key);
    if (found != LastWarned.end()) {
        if (found->second == state)
            return false;
        found->second = state;
        return true;
    }
    if (LastWarned.size() >= MaxKeys)
        LastWarned.clear();
    LastWarned.emplace(key, state);
    return true;
}

void RepeatedWarnings::Clear(const std::string& key)
{
    LastWarned.erase(key);
}

} // namespace websaver
