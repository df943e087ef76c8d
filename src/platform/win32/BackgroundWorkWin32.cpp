#include "platform/win32/BackgroundWorkWin32.h"

#include <exception>
#include <optional>
#include <thread>

namespace websaver::platform {

namespace {

struct EventHandle {
    HANDLE Handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~EventHandle()
    {
        if (Handle)
            CloseHandle(Handle);
    }
};

} // namespace

void BackgroundWorkWin32::RunWhileLoopRuns(const std::function<void()>& work)
{
    const EventHandle done;
    if (!done.Handle) {
        work();
        return;
    }
    std::exception_ptr error;
    std::thread worker([&work, &error, &done] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        SetEvent(done.Handle);
    });
    // The end of the loop that is asked for meanwhile is asked for again
    // once the work is done, for the main loop to see.
    std::optional<WPARAM> quit;
    // Woken by a message, the loop handles what came; by the end of the
    // work, or a wait that failed, it waits for the thread alone.
    while (MsgWaitForMultipleObjectsEx(1, &done.Handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
           WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = message.wParam;
                continue;
            }
            if (Filter && Filter(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    worker.join();
    if (quit)
        PostQuitMessage(static_cast<int>(*quit));
    if (error)
        std::rethrow_exception(error);
}

} // namespace websaver::platform
