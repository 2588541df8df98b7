#pragma once

// A real nginx for integration tests: an unprivileged child process on a free loopback port,
// with its own temporary prefix (configuration, logs, document root), stopped and removed at
// the end. No Qt and no test framework here, so any test program can use it.
//
// The process dies with the thread that started it (PR_SET_PDEATHSIG): start it from the
// thread that runs the test, not from a short-lived worker.

#include "temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kelp::test {

class NginxServer {
public:
    struct StatusPath {
        std::string path; // an exact path, e.g. "/broken"
        int status;       // what it always answers, e.g. 500
    };

    struct Options {
        // Paths that always answer a fixed status; every other missing file answers 404.
        std::vector<StatusPath> statusPaths;
        // More directives for the server block, e.g. a test's own locations.
        std::string serverConfig;
        // Serve HTTPS with a self-signed certificate for 127.0.0.1 made for this server.
        bool https = false;
    };

    // Starts nginx and returns once it accepts connections; std::runtime_error (with nginx's
    // error log) when it does not start. The nginx binary is /usr/sbin/nginx unless the
    // environment variable KELP_NGINX names another.
    NginxServer();
    explicit NginxServer(Options options);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // The document root, empty at the start; files put here are served at once.
    std::filesystem::path Root() const;
    std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:PORT" (or https) followed by path, which starts with "/".
    std::string Url(std::string_view path = "/") const;
    // One line per request once it is complete: address, "request line", status, body bytes,
    // "User-Agent", "Cache-Control", "Pragma", connection number and its request count.
    std::filesystem::path AccessLog() const;
    // How many GET requests for path (with its query, if any) the access log holds. nginx logs
    // a request after it has answered it, so with awaited it waits, up to ten seconds, until at
    // least that many show.
    std::size_t Requests(std::string_view path, std::size_t awaited = 0) const;
    std::string ErrorLogText() const;

private:
    bool StartOnFreePort(const Options& options);
    void WriteConfig(const Options& options) const;
    void MakeCertificate() const;
    void Stop();

    TempFolder prefix_{"kelp-nginx-"};
    std::uint16_t port_ = 0;
    bool https_ = false;
    pid_t pid_ = -1;
};

} // namespace kelp::test
