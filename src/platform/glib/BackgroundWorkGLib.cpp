#include "platform/glib/BackgroundWorkGLib.h"

#include <glib.h>

#include <exception>
#include <thread>

namespace websaver::platform {

namespace {

// What the worker hands back to the main loop.
struct Outcome {
    bool Done = false; // set on the main loop only
    std::exception_ptr Error;
};

gboolean MarkDone(gpointer data)
{
    static_cast<Outcome*>(data)->Done = true;
    return G_SOURCE_REMOVE;
}

} // namespace

void GLibBackgroundWork::RunWhileLoopRuns(const std::function<void()>& work)
{
    Outcome outcome;
    GMainContext* loop = g_main_context_default();
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            outcome.Error = std::current_exception();
        }
        // The end is told through the loop itself, so that the wait below
        // wakes for it and sees it on its own thread.
        GSource* done = g_idle_source_new();
        g_source_set_priority(done, G_PRIORITY_HIGH);
        g_source_set_callback(done, &MarkDone, &outcome, nullptr);
        g_source_attach(done, loop);
        g_source_unref(done);
    });
    while (!outcome.Done)
        g_main_context_iteration(loop, TRUE);
    worker.join();
    if (outcome.Error)
        std::rethrow_exception(outcome.Error);
}

} // namespace websaver::platform
