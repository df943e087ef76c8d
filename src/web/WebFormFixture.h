#pragma once

#include "startup/Startup.h"
#include "web/WebFakes.h"
#include "web/WebFullscreenForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace websaver::test {

// A web window on fakes: one monitor, music and covers present, the saver
// running in /s mode. Tests change the settings, then call Make().
class WebFormFixture : public testing::Test {
protected:
    WebFormFixture()
    {
        Process.Start.RunMode = RunModeRun;
        // These tests hold the page change within one browser; the seamless
        // change, the default, has tests of its own (PageSwapTest).
        Process.Setting.WebSeamless = false;
        Process.Setting.Web = {"http://one/", "http://two/", "http://three/"};
        Window.OnClose = [this] { Form->FormClose(); };
    }

    TWebFullscreenForm& Make()
    {
        Form = std::make_unique<TWebFullscreenForm>(
            WebFormServices{Process.Setting, Process.Start, Process.Folder, Process.Random, State, Window, Desk, Timers,
                            [this] { return NowMs; }, Payload, &Music, &Covers, LastPageFolder, Probe, Cache});
        return *Form;
    }

    TWebFullscreenForm& Shown()
    {
        Make().FormShow();
        if (Window.Main)
            Window.Main->PageTimer = &Form->Timer1();
        Log.clear();
        return *Form;
    }

    FakeTimer& PageTimer() { return Timers.ByInterval(100); }

    // Fires the page timer until the main browser is sent somewhere new;
    // returns the number of ticks it took.
    int TicksUntilNextNavigation(int limit = 100000)
    {
        const size_t before = Window.Main->Navigations.size();
        for (int tick = 1; tick <= limit; ++tick) {
            PageTimer().Fire();
            if (Window.Main->Navigations.size() != before)
                return tick;
        }
        return -1;
    }

    bool LogHas(const std::string& entry) const { return std::find(Log.begin(), Log.end(), entry) != Log.end(); }

    CallLog Log;
    SaverProcess Process;
    WebState State;
    FakeWindowHost Window{Log};
    FakeDesktop Desk{Log};
    FakeTimerFactory Timers{Log};
    // The monotonic clock, in milliseconds; it stands still unless a test
    // moves it, and starts off any grid of whole seconds.
    static constexpr int64_t StartMs = 7'777'777;
    int64_t NowMs = StartMs;
    FakeMusic Music{Log};
    FakeCovers Covers{Log};
    std::string LastPageFolder;
    PayloadSource* Payload = nullptr;
    HttpProbe* Probe = nullptr;
    PageCache* Cache = nullptr;
    std::unique_ptr<TWebFullscreenForm> Form;
};

} // namespace websaver::test
