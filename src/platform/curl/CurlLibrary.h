#pragma once

#include <curl/curl.h>

namespace websaver::platform {

// libcurl, loaded the first time a page's server is probed rather than with
// the web display: a saver whose pages are all local never maps it, nor the
// TLS, LDAP, Kerberos and SSH libraries it brings along. Its interface is
// stable under the one soname, so the functions are looked up by name.
struct CurlLibrary {
    decltype(&curl_global_init) GlobalInit = nullptr;
    decltype(&curl_easy_init) EasyInit = nullptr;
    decltype(&curl_easy_setopt) EasySetopt = nullptr;
    decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&curl_multi_init) MultiInit = nullptr;
    decltype(&curl_multi_setopt) MultiSetopt = nullptr;
    decltype(&curl_multi_add_handle) MultiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) MultiRemoveHandle = nullptr;
    decltype(&curl_multi_socket_action) MultiSocketAction = nullptr;
    decltype(&curl_multi_info_read) MultiInfoRead = nullptr;
    decltype(&curl_multi_cleanup) MultiCleanup = nullptr;
    decltype(&curl_slist_append) SlistAppend = nullptr;
    decltype(&curl_slist_free_all) SlistFreeAll = nullptr;
};

// Loads libcurl and initialises it once per process; later calls return the
// same. Null when it cannot be loaded, which is logged once.
const CurlLibrary* LoadCurlLibrary();

} // namespace websaver::platform
