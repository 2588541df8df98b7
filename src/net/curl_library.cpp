/*
 * Opens libcurl at run time and hands out one shared table of its functions, filled on the first
 * call to Curl.
 */
#include "net/curl_library.h"

#include "net/http_client.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace kelp::net {
namespace {

// The type of the target pointer decides the cast, so it must match the named function's
// signature; dlsym cannot check that.
template <typename Function> void Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        throw HttpError(std::string("libcurl lacks ") + name);
}

CurlLibrary Load() {
    // kept for the life of the process: handles and callbacks may live until its end
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw HttpError(std::string("cannot load libcurl: ") + ::dlerror());
    CurlLibrary curl{};
    // Needed once, so it stays out of the table that callers receive.
    CURLcode (*global_init)(long) = nullptr;
    Bind(library, "curl_global_init", global_init);
    Bind(library, "curl_easy_init", curl.easy_init);
    Bind(library, "curl_easy_setopt", curl.easy_setopt);
    Bind(library, "curl_easy_perform", curl.easy_perform);
    Bind(library, "curl_easy_getinfo", curl.easy_getinfo);
    Bind(library, "curl_easy_reset", curl.easy_reset);
    Bind(library, "curl_easy_cleanup", curl.easy_cleanup);
    Bind(library, "curl_easy_strerror", curl.easy_strerror);
    Bind(library, "curl_slist_append", curl.slist_append);
    Bind(library, "curl_slist_free_all", curl.slist_free_all);
    // easy_strerror is already bound at this point, so the error can be put into words.
    if (const CURLcode result = global_init(CURL_GLOBAL_DEFAULT); result != CURLE_OK)
        throw HttpError(std::string("cannot set up libcurl: ") + curl.easy_strerror(result));
    return curl;
}

} // namespace

const CurlLibrary& Curl() {
    static std::once_flag once;
    // Threads that arrive during the first load wait in call_once, so none of them gets a
    // half-filled table.
    static CurlLibrary library;
    // call_once retries after an exception, so a failed load is reported each time
    std::call_once(once, [] { library = Load(); });
    return library;
}

} // namespace kelp::net
