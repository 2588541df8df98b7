#include "net/http_session.h"

#include "net/curl_library.h"
#include "net/part_file.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>

namespace kelp::net {

namespace {

// A body is grown to its announced length at once, but a lying header cannot make us ask for
// more than this up front.
constexpr curl_off_t kMaxReserve = 64 << 20;

std::string Prefix(const std::string& url) {
    return "GET " + url + ": ";
}

struct SlistFree {
    void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};

// One request's state, as the callbacks see it.
struct Transfer {
    CURL* curl = nullptr;
    std::string prefix;
    const HttpOptions* options = nullptr;
    std::string* body = nullptr;
    PartFile* file = nullptr;
    const HttpSink* sink = nullptr;
    bool reserved = false;
    bool cancelled = false;
    // What a callback threw; libcurl is C and must only see the abort.
    std::exception_ptr failure;
};

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    try {
        if (transfer.body) {
            if (!transfer.reserved) {
                transfer.reserved = true;
                curl_off_t announced = -1;
                Curl().easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
                if (announced > 0)
                    transfer.body->reserve(
                        static_cast<std::size_t>(std::min(announced, kMaxReserve)));
            }
            const std::size_t bound = transfer.options->maxBody;
            if (bound && transfer.body->size() + length > bound)
                throw HttpError("the answer is longer than " + std::to_string(bound) + " bytes");
            transfer.body->append(data, length);
        } else if (transfer.file) {
            transfer.file->Write({data, length});
        } else if (transfer.sink) {
            (*transfer.sink)({data, length});
        }
        return length;
    } catch (const HttpError& e) {
        transfer.failure = std::make_exception_ptr(HttpError(transfer.prefix + e.what()));
    } catch (...) {
        transfer.failure = std::current_exception();
    }
    return 0; // anything but length fails the transfer
}

int OnProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    try {
        if (transfer.options->progress(received, total))
            return 0;
        transfer.cancelled = true;
    } catch (...) {
        transfer.failure = std::current_exception();
    }
    return 1;
}

// Setting an option fails only on a libcurl too old for it or out of memory.
template <typename Value>
void Set(CURL* curl, CURLoption option, Value value, const std::string& prefix) {
    const CURLcode result = Curl().easy_setopt(curl, option, value);
    if (result != CURLE_OK)
        throw HttpError(prefix + "cannot set up the request: " + Curl().easy_strerror(result));
}

HttpResponse Perform(CURL* curl, const std::string& url, const HttpOptions& options,
                     Transfer& transfer) {
    char error[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, SlistFree> headers;
    // The handle must not keep pointers to this request's locals (error buffer, headers,
    // transfer) once it returns; a reset forgets the options and keeps the connection cache.
    struct Forget {
        CURL* curl;
        ~Forget() { Curl().easy_reset(curl); }
    } forget{curl};
    transfer.curl = curl;
    transfer.prefix = Prefix(url);
    transfer.options = &options;
    const std::string& prefix = transfer.prefix;

    Set(curl, CURLOPT_ERRORBUFFER, error, prefix);
    Set(curl, CURLOPT_URL, url.c_str(), prefix);
    // Worker threads: no SIGALRM for name look-up time-outs.
    Set(curl, CURLOPT_NOSIGNAL, 1L, prefix);
    Set(curl, CURLOPT_USERAGENT, kUserAgent, prefix);
    // Addresses come from server lists and payloads: nothing but the web, even after a
    // redirect (no file://, no other scheme libcurl knows).
#if LIBCURL_VERSION_NUM >= 0x075500
    Set(curl, CURLOPT_PROTOCOLS_STR, options.allowFtp ? "http,https,ftp" : "http,https", prefix);
    Set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https", prefix);
#else
    Set(curl, CURLOPT_PROTOCOLS,
        static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS |
                          (options.allowFtp ? CURLPROTO_FTP : 0)),
        prefix);
    Set(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS), prefix);
#endif
    Set(curl, CURLOPT_FOLLOWLOCATION, 1L, prefix);
    Set(curl, CURLOPT_MAXREDIRS, 5L, prefix);
    if (options.connectTimeoutSeconds > 0)
        Set(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds, prefix);
    if (options.totalTimeoutSeconds > 0)
        Set(curl, CURLOPT_TIMEOUT, options.totalTimeoutSeconds, prefix);
    if (options.lowSpeedBytesPerSecond > 0 && options.lowSpeedSeconds > 0) {
        Set(curl, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond, prefix);
        Set(curl, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds, prefix);
    } else if (options.stallTimeoutSeconds > 0) {
        Set(curl, CURLOPT_LOW_SPEED_LIMIT, 1L, prefix);
        Set(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds, prefix);
    }

    if (options.noCache) {
        for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
            curl_slist* longer = Curl().slist_append(headers.get(), header);
            if (!longer)
                throw HttpError(prefix + "cannot set up the request: out of memory");
            headers.release();
            headers.reset(longer);
        }
        Set(curl, CURLOPT_HTTPHEADER, headers.get(), prefix);
    }

    // libcurl reads 16 KiB at a time by default; a big file then costs a third more time than
    // with its largest buffer (bench/http_bench).
    Set(curl, CURLOPT_BUFFERSIZE, static_cast<long>(CURL_MAX_READ_SIZE), prefix);
    Set(curl, CURLOPT_WRITEFUNCTION, &OnWrite, prefix);
    Set(curl, CURLOPT_WRITEDATA, &transfer, prefix);
    if (options.progress) {
        Set(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress, prefix);
        Set(curl, CURLOPT_XFERINFODATA, &transfer, prefix);
        Set(curl, CURLOPT_NOPROGRESS, 0L, prefix);
    }

    const CURLcode result = Curl().easy_perform(curl);
    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    if (transfer.cancelled)
        throw HttpCancelled(prefix + "cancelled");
    if (result != CURLE_OK)
        throw HttpError(prefix + (error[0] ? error : Curl().easy_strerror(result)));

    HttpResponse response;
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_off_t length = -1;
    Curl().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    response.contentLength = length;
    return response;
}

} // namespace

void HttpSession::Cleanup::operator()(void* curl) const {
    Curl().easy_cleanup(static_cast<CURL*>(curl));
}

HttpSession::HttpSession() {
    Curl();
    curl_.reset(Curl().easy_init());
    if (!curl_)
        throw HttpError("cannot set up libcurl: curl_easy_init failed");
}

HttpSession::~HttpSession() = default;
HttpSession::HttpSession(HttpSession&&) noexcept = default;
HttpSession& HttpSession::operator=(HttpSession&&) noexcept = default;

HttpResponse HttpSession::Get(const std::string& url, const HttpOptions& options) {
    HttpResponse response;
    Transfer transfer;
    transfer.body = &response.body;
    const HttpResponse answer = Perform(static_cast<CURL*>(curl_.get()), url, options, transfer);
    response.status = answer.status;
    response.contentLength = answer.contentLength;
    return response;
}

HttpResponse HttpSession::GetToFile(const std::string& url, const std::filesystem::path& file,
                                    const HttpOptions& options) {
    std::optional<PartFile> part;
    try {
        part.emplace(file);
    } catch (const HttpError& e) {
        throw HttpError(Prefix(url) + e.what());
    }
    Transfer transfer;
    transfer.file = &*part;
    HttpResponse response = Perform(static_cast<CURL*>(curl_.get()), url, options, transfer);
    // An error page is not the file; the part file goes when part does.
    if (response.status >= 200 && response.status < 300) {
        try {
            part->Commit();
        } catch (const HttpError& e) {
            throw HttpError(Prefix(url) + e.what());
        }
    }
    return response;
}

HttpResponse HttpSession::GetToSink(const std::string& url, const HttpSink& sink,
                                    const HttpOptions& options) {
    Transfer transfer;
    transfer.sink = &sink;
    return Perform(static_cast<CURL*>(curl_.get()), url, options, transfer);
}

} // namespace kelp::net
