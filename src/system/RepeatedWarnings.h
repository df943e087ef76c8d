#pragma once

#include <map>
#include <string>

namespace websaver {

// Keeps a trouble that lasts from filling the log: a site that is down fails
// at every page change, all day. Per key (an address), the state last warned
// about is remembered for the run; the same state again is only worth a debug
// line, a new one (another error, or trouble after the key was fine) a
// warning again.
class RepeatedWarnings {
public:
    // True when `state` is news for `key`: warn then, else log at debug level.
    bool ShouldWarn(const std::string& key, const std::string& state);
    // `key` is fine again: its next trouble is warned about.
    void Clear(const std::string& key);

private:
    // Pages can lead anywhere; past this many keys the oldest knowledge is
    // dropped rather than kept without bound.
    static constexpr size_t MaxKeys = 256;
    std::map<std::string, std::string> LastWarned;
};

} // namespace websaver
