#pragma once

namespace websaver {

// The windows that cover the other monitors while the saver runs.
class MonitorCovers {
public:
    virtual ~MonitorCovers() = default;
    virtual void CreateMonitorCovers() = 0;
    virtual void FreeMonitorCovers() = 0;
};

} // namespace websaver
