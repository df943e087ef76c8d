#include "platform/glib/GLibTimer.h"

#include "system/CallbackGuard.h"

#include <glib.h>

namespace websaver::platform {

namespace {

class GLibTimer final : public Timer {
public:
    GLibTimer(int intervalMs, std::function<void()> onTick) : IntervalMs(intervalMs), OnTick(std::move(onTick)) {}
    ~GLibTimer() override { Stop(); }
    GLibTimer(const GLibTimer&) = delete;
    GLibTimer& operator=(const GLibTimer&) = delete;

    void SetEnabled(bool enabled) override
    {
        // A new source, not the old one kept, so that enabling starts the
        // period anew as the page sequence expects.
        Stop();
        if (enabled)
            Source = g_timeout_add(static_cast<guint>(IntervalMs), &GLibTimer::Tick, this);
    }
    bool Enabled() const override { return Source != 0; }
    void StartAtOnce() override { TickOnceAfter(0); }
    void Postpone(int periods) override { TickOnceAfter(static_cast<guint>(IntervalMs) * static_cast<guint>(periods)); }

private:
    static gboolean Tick(gpointer data)
    {
        // The handler may disable or re-arm this very timer; either removes
        // the source that is running now, and GLib drops it after this call
        // whatever it returns. A tick that throws loses that tick only.
        GuardCallback("a timer tick", static_cast<GLibTimer*>(data)->OnTick);
        return G_SOURCE_CONTINUE;
    }
    // One tick off the period, after which the period holds again.
    void TickOnceAfter(guint delayMs)
    {
        Stop();
        Source = g_timeout_add(delayMs, &GLibTimer::MovedTick, this);
    }
    static gboolean MovedTick(gpointer data)
    {
        // Back to the period first: the handler may change it again.
        auto* timer = static_cast<GLibTimer*>(data);
        timer->Source = g_timeout_add(static_cast<guint>(timer->IntervalMs), &GLibTimer::Tick, timer);
        GuardCallback("a timer tick", timer->OnTick);
        return G_SOURCE_REMOVE;
    }
    void Stop()
    {
        if (Source != 0)
            g_source_remove(Source);
        Source = 0;
    }

    int IntervalMs;
    std::function<void()> OnTick;
    guint Source = 0;
};

} // namespace

std::unique_ptr<Timer> GLibTimerFactory::CreateTimer(int intervalMs, bool enabled, std::function<void()> onTick)
{
    auto timer = std::make_unique<GLibTimer>(intervalMs, std::move(onTick));
    timer->SetEnabled(enabled);
    return timer;
}

int64_t MainLoopMilliseconds()
{
    return g_get_monotonic_time() / 1000;
}

} // namespace websaver::platform
