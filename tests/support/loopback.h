#pragma once

// Loopback ports that misbehave on purpose, for the failure paths of network clients.

#include <chrono>
#include <cstdint>
#include <thread>

namespace kelp::test {

// A loopback port on which nothing listens, so a connection is refused at once. It was ours a
// moment ago, which makes it unlikely that anything else has taken it since.
std::uint16_t RefusedLoopbackPort();

// A loopback port that never answers. AfterConnect: connections are made (the system completes
// the handshake for the queue) but nothing is ever read or sent, so a request stalls.
// BeforeConnect: the queue is full, new connection attempts are dropped and time out.
class SilentListener {
public:
    enum class Silence { AfterConnect, BeforeConnect };

    explicit SilentListener(Silence silence = Silence::AfterConnect);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    std::uint16_t port_ = 0;
};

// An HTTP server on loopback that answers every request with a 200 and then a body of one
// byte every interval, never ending: a sender too slow to finish, yet never quite stalled.
class TricklingServer {
public:
    explicit TricklingServer(std::chrono::milliseconds interval = std::chrono::milliseconds(200));
    ~TricklingServer();
    TricklingServer(const TricklingServer&) = delete;
    TricklingServer& operator=(const TricklingServer&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::jthread thread_;
};

} // namespace kelp::test
