#pragma once

// libcurl, loaded when the first download starts rather than with the program: its
// dependencies (TLS, Kerberos, LDAP, SSH, ...) would otherwise cost every launcher start
// several milliseconds before its window can appear.

#include <curl/curl.h>

namespace kelp::net {

struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_reset)(CURL*);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// Loads libcurl once for the process and sets it up; any thread may call it. Raises HttpError
// when the library is missing or cannot be set up.
const CurlLibrary& Curl();

} // namespace kelp::net
