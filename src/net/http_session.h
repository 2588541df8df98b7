#pragma once

// One libcurl handle kept across requests, so downloads from the same site reuse the
// connection (keep-alive) instead of opening one per file. One session per thread at a time;
// a session that was moved from is not used again.

#include "net/http_client.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kelp::net {

class HttpSession {
public:
    // HttpError when libcurl cannot be set up.
    HttpSession();
    ~HttpSession();
    HttpSession(HttpSession&&) noexcept;
    HttpSession& operator=(HttpSession&&) noexcept;

    // As the free Get and GetToFile (http_client.h), over this session's connections.
    HttpResponse Get(const std::string& url, const HttpOptions& options = {});
    HttpResponse GetToFile(const std::string& url, const std::filesystem::path& file,
                           const HttpOptions& options = {});
    // The body, whatever the status, goes to sink and nowhere else.
    HttpResponse GetToSink(const std::string& url, const HttpSink& sink,
                           const HttpOptions& options = {});

private:
    struct Cleanup {
        void operator()(void* curl) const;
    };
    std::unique_ptr<void, Cleanup> curl_;
};

} // namespace kelp::net
