/*
 * Runs callbacks at intervals through Windows timers. The factory owns one message-only window,
 * and each timer arms itself on it with its own address as the id; WM_TIMER brings that address
 * back, and the window procedure calls Tick on it. Ticks therefore come only while the thread that
 * made the factory handles its messages, and the factory has to outlive its timers for them to go
 * on.
 */
#include "platform/win32/TimerWin32.h"

#include "system/CallbackGuard.h"

namespace websaver::platform {

namespace {

constexpr wchar_t TimerWindowClass[] = L"WebsaverTimers";

class TimerWin32 final : public Timer {
public:
    // Anything below 1 becomes 1; a negative number cast to UINT would be a wait of weeks.
    TimerWin32(HWND window, int intervalMs, std::function<void()> onTick)
        : Window(window), IntervalMs(static_cast<UINT>(intervalMs < 1 ? 1 : intervalMs)), OnTick(std::move(onTick))
    {
    }
    ~TimerWin32() override { Stop(); }

    void SetEnabled(bool enabled) override
    {
        SkipTicks = 0;
        if (enabled)
            Arm(IntervalMs);
        else
            Stop();
    }
    bool Enabled() const override { return IsEnabled; }

    void StartAtOnce() override
    {
        SkipTicks = 0;
        // The shortest period Windows keeps; the first tick puts the real
        // period back.
        FirstTickSoon = true;
        Arm(USER_TIMER_MINIMUM);
    }

    // Postpone(3) sets SkipTicks to 2, so two ticks pass in silence and the third calls back.
    // Values of 1 or less change nothing.
    void Postpone(int periods) override
    {
        if (IsEnabled && periods > 1)
            SkipTicks = periods - 1;
    }

    void Tick()
    {
        if (FirstTickSoon) {
            FirstTickSoon = false;
            // Done before the callback, so that a callback which stops the timer has the last
            // word.
            Arm(IntervalMs);
        }
        if (SkipTicks > 0) {
            --SkipTicks;
            return;
        }
        GuardCallback("a timer tick", OnTick);
    }

private:
    void Arm(UINT periodMs)
    {
        // Setting a timer with the same window and id replaces the earlier one, so arming again
        // only changes the period.
        IsEnabled = SetTimer(Window, reinterpret_cast<UINT_PTR>(this), periodMs, nullptr) != 0;
    }
    void Stop()
    {
        if (IsEnabled)
            KillTimer(Window, reinterpret_cast<UINT_PTR>(this));
        IsEnabled = false;
        FirstTickSoon = false;
    }

    HWND Window;
    UINT IntervalMs;
    std::function<void()> OnTick;
    bool IsEnabled = false;
    bool FirstTickSoon = false;
    int SkipTicks = 0;
};

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A timer kills its Windows timer before it goes, so the id still names
    // a live timer here.
    if (message == WM_TIMER && wParam) {
        reinterpret_cast<TimerWin32*>(wParam)->Tick();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

TimerFactoryWin32::TimerFactoryWin32()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TimerWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = TimerWindowClass;
    // The result is not looked at: for a second factory the class is already registered, and its
    // window can be made all the same.
    RegisterClassW(&windowClass);
    Window = CreateWindowExW(0, TimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             windowClass.hInstance, nullptr);
}

TimerFactoryWin32::~TimerFactoryWin32()
{
    if (Window)
        DestroyWindow(Window);
}

std::unique_ptr<Timer> TimerFactoryWin32::CreateTimer(int intervalMs, bool enabled, std::function<void()> onTick)
{
    auto timer = std::make_unique<TimerWin32>(Window, intervalMs, std::move(onTick));
    if (enabled)
        timer->SetEnabled(true);
    return timer;
}

// Counts from the start of the system, so changes to the clock do not move it; fit for measuring
// spans, not for dates.
int64_t MonotonicMilliseconds()
{
    return static_cast<int64_t>(GetTickCount64());
}

} // namespace websaver::platform
