/*
 * Opens libcurl at run time and fills a table of function pointers from it. The first call of
 * LoadCurlLibrary runs the load, the lookups and curl's global initialisation in that order, and
 * the result is kept for the rest of the process. A failure at one of these steps is logged and
 * remembered too, so later calls return null without trying again.
 */
#include "platform/curl/CurlLibrary.h"

#include "system/Log.h"

#include <dlfcn.h>

#include <optional>

namespace websaver::platform {

namespace {

constexpr const char* CurlSoname = "libcurl.so.4";

// The cast takes its type from the field passed in and checks nothing, so `name` and the field
// must belong to the same function.
template <typename Function>
bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

std::optional<CurlLibrary> Load()
{
    // Never closed: curl keeps process-wide state once initialised.
    void* library = ::dlopen(CurlSoname, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message when read, so it is called once and the result kept; the
        // soname stands in for a null.
        const char* error = ::dlerror();
        log::Warning("the HTTP client cannot be loaded (%s); every web page counts as unreachable",
                     error ? error : CurlSoname);
        return std::nullopt;
    }
    CurlLibrary curl;
    // The chain stops at the first missing function and leaves the later fields null; such a table
    // is dropped below.
    const bool bound =
        Bind(library, "curl_global_init", curl.GlobalInit) && Bind(library, "curl_easy_init", curl.EasyInit) &&
        Bind(library, "curl_easy_setopt", curl.EasySetopt) && Bind(library, "curl_easy_getinfo", curl.EasyGetinfo) &&
        Bind(library, "curl_easy_strerror", curl.EasyStrerror) &&
        Bind(library, "curl_easy_cleanup", curl.EasyCleanup) && Bind(library, "curl_multi_init", curl.MultiInit) &&
        Bind(library, "curl_multi_setopt", curl.MultiSetopt) &&
        Bind(library, "curl_multi_add_handle", curl.MultiAddHandle) &&
        Bind(library, "curl_multi_remove_handle", curl.MultiRemoveHandle) &&
        Bind(library, "curl_multi_socket_action", curl.MultiSocketAction) &&
        Bind(library, "curl_multi_info_read", curl.MultiInfoRead) &&
        Bind(library, "curl_multi_cleanup", curl.MultiCleanup) &&
        Bind(library, "curl_slist_append", curl.SlistAppend) && Bind(library, "curl_slist_free_all", curl.SlistFreeAll);
    if (!bound) {
        log::Warning("the HTTP client %s lacks a function the probe needs; every web page counts as unreachable",
                     CurlSoname);
        return std::nullopt;
    }
    if (curl.GlobalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        log::Warning("the HTTP client could not be initialised; every web page counts as unreachable");
        return std::nullopt;
    }
    return curl;
}

} // namespace

const CurlLibrary* LoadCurlLibrary()
{
    // A function-local static is initialised once even when several threads arrive together: the
    // others wait for Load to finish.
    static const std::optional<CurlLibrary> curl = Load();
    return curl ? &*curl : nullptr;
}

} // namespace websaver::platform
