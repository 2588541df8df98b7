#pragma once

// Blocking HTTP GET over libcurl, for worker threads. Every download of the launcher goes
// through here: the server list, resource-site probes and, later, the update files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelp::net {

// Connection failures, time-outs, an unwritable target and a cancelled transfer.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The progress callback asked to stop; a caller that cancels on purpose can tell it apart.
class HttpCancelled : public HttpError {
public:
    using HttpError::HttpError;
};

struct HttpOptions {
    // Ask caches and proxies for a fresh copy.
    bool noCache = true;
    // A peer that does not answer the connection within this many seconds fails.
    long connectTimeoutSeconds = 10;
    // A transfer slower than 1 byte/s for this many seconds fails (a dead peer mid-transfer).
    long stallTimeoutSeconds = 30;
    // A transfer slower than lowSpeedBytesPerSecond for lowSpeedSeconds fails (a peer that
    // trickles); replaces the stall rule when both are set.
    long lowSpeedBytesPerSecond = 0;
    long lowSpeedSeconds = 0;
    // The whole transfer fails after this many seconds; 0 for no bound beyond the two above.
    long totalTimeoutSeconds = 0;
    // Get only: a body longer than this fails (HttpError); 0 for no bound.
    std::size_t maxBody = 0;
    // Called now and then with the bytes received and the expected total (0 when unknown);
    // returning false cancels the transfer (HttpError).
    std::function<bool(std::int64_t received, std::int64_t total)> progress;
    // Also ftp:// addresses, which update items may name; a redirect still leads only to the
    // web.
    bool allowFtp = false;
};

struct HttpResponse {
    long status = 0;
    // The Content-Length the server announced, -1 when it gave none.
    std::int64_t contentLength = -1;
    // The body, for Get; empty for GetToFile.
    std::string body;
};

inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0";

// Receives the body piece by piece as it arrives; what it throws fails the transfer and is
// rethrown to the caller.
using HttpSink = std::function<void(std::string_view bytes)>;

// Any status is returned (the caller decides what a 404 means); only failures to get an
// answer throw HttpError. Each call opens its own connection; HttpSession keeps one alive.
HttpResponse Get(const std::string& url, const HttpOptions& options = {});
// The body goes to a temporary file beside file, which replaces file only on a 2xx status;
// on any other status or a failure file is left as it was and no partial file remains.
HttpResponse GetToFile(const std::string& url, const std::filesystem::path& file,
                       const HttpOptions& options = {});

} // namespace kelp::net
