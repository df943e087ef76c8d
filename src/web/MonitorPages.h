#pragma once

#include "content/ItemReference.h"
#include "startup/RandomGenerator.h"
#include "startup/SaverSetting.h"
#include "system/Desktop.h"
#include "system/HttpProbe.h"
#include "system/MonitorPageWindows.h"
#include "web/MonitorCovers.h"
#include "web/MonitorPageForm.h"
#include "web/PageFollowers.h"

#include <functional>
#include <memory>
#include <vector>

namespace websaver {

class PageCache;

struct MonitorPagesServices {
    TSaverSetting& Setting;
    RandomGenerator& Random;
    std::function<ItemContext()> Items;
    Desktop& Desk;
    MonitorPageWindowFactory& Windows;
    HttpProbe* Probe = nullptr;
    PageCache* Cache = nullptr;
};

// The web windows of the other monitors when every monitor shows pages of
// its own: they take the covers' place, come and go with the monitors as the
// covers do, and change pages when the primary monitor's window does.
//
// The other monitors are numbered after the primary one, from 2, from left
// to right and then from top to bottom. Monitor n shows the list of the
// section "Web.n" when the settings have one, otherwise the Web list n - 1
// pages after the primary monitor's. A monitor that shows part of what the
// primary one or a monitor numbered before it shows (a mirrored one) gets no
// window.
class MonitorPages final : public MonitorCovers, public PageFollowers {
public:
    explicit MonitorPages(MonitorPagesServices services);
    ~MonitorPages() override;

    void CreateMonitorCovers() override;
    void FreeMonitorCovers() override;
    void FollowMonitors() override;
    void FollowNextPage(int32_t leaderIndex) override;
    bool AnyLoading() override;

    // The window of monitor number (2 for the first after the primary one),
    // or null.
    TMonitorPageForm* WindowOf(int monitorNumber) const;

private:
    std::vector<MonitorRect> NumberedMonitors() const;
    void AddWindow(const MonitorRect& area);

    MonitorPagesServices Services;
    // Entry i is the window of monitor i + 2.
    std::vector<std::unique_ptr<TMonitorPageForm>> Windows;
    // Set once the windows are freed: the saver is closing.
    bool Stopped = false;
    // The windows open their next pages, one after the other, each waiting
    // for its probe in a nested main loop. Whatever would add or remove a
    // window meanwhile waits until they are done: none goes while its page
    // change is under way.
    bool Advancing = false;
    bool FollowLater = false;
};

} // namespace websaver
