// Loaded into the saver with LD_PRELOAD by the integration tests to put a
// fault into the last step of closing: it stands in for GIO's launcher, which
// hands the last page to the web browser. WEBSAVER_TEST_LAUNCH_FAULT=hang
// makes the launch never return; anything else makes it throw.

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

extern "C" int g_app_info_launch_uris(void*, void*, void*, void**)
{
    const char* fault = std::getenv("WEBSAVER_TEST_LAUNCH_FAULT");
    if (fault && std::strcmp(fault, "hang") == 0)
        for (;;)
            ::pause();
    throw std::runtime_error("injected launch failure");
}
