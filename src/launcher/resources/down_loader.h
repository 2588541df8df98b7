#pragma once

// One download worker of the resource service: a thread that serves one request at a time and
// sleeps while it has none.

#include "format/resources/mini_res_records.h"
#include "net/http_session.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace kelp::launcher {

class TDownLoader {
public:
    // AServe downloads one request on the worker's thread; the token ends a transfer early when
    // the service goes. AIdle is called on that thread each time the worker is free again.
    using Serve = std::function<void(TMiniResRequest&, net::HttpSession&, std::stop_token)>;

    TDownLoader(bool AImportant, Serve AServe, std::function<void()> AIdle);
    // Stops the thread; a request still assigned goes with it.
    ~TDownLoader();
    TDownLoader(const TDownLoader&) = delete;
    TDownLoader& operator=(const TDownLoader&) = delete;

    bool Important() const { return m_boImportant; }
    bool Idle() const;
    // Hands the request to the worker; false, with the request untouched, when it is busy.
    bool Assign(TMiniResRequest& ARequest);

private:
    void Execute(std::stop_token AStop);

    const bool m_boImportant;
    Serve FServe;
    std::function<void()> FIdle;
    net::HttpSession m_HttpCli; // keeps the site's connection between requests
    mutable std::mutex FLock;
    std::condition_variable_any FWake;
    std::optional<TMiniResRequest> m_DownLoadInfo; // the request being served
    std::jthread FThread;                          // last: it uses everything above
};

} // namespace kelp::launcher
