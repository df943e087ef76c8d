// Fuzzing feeds millions of refused inputs; the warnings the saver writes for
// each would only slow it down.

#include <glib.h>

namespace {

GLogWriterOutput Drop(GLogLevelFlags, const GLogField*, gsize, gpointer)
{
    return G_LOG_WRITER_HANDLED;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_log_set_writer_func(Drop, nullptr, nullptr);
    return 0;
}
