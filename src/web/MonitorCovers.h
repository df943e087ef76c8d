#pragma once

namespace websaver {

// The windows that cover the other monitors while the saver runs.
class MonitorCovers {
public:
    virtual ~MonitorCovers() = default;
    virtual void CreateMonitorCovers() = 0;
    virtual void FreeMonitorCovers() = 0;
    // The monitors changed while the covers are up: every monitor but the
    // web window's gets a cover, and no cover is left where no monitor is.
    virtual void FollowMonitors() = 0;
};

} // namespace websaver
