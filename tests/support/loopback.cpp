/*
 * Gives network tests loopback peers that are unhelpful on purpose: a port that refuses, a
 * listener that never accepts, and a server that sends its answer a byte at a time. They all start
 * from BoundSocket(), so no port number is fixed in advance. Setup errors leave as exceptions
 * carrying the errno text.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kelp::test {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::generic_category().message(errno));
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A socket bound to a port of the system's choosing on 127.0.0.1; the port goes to port.
int BoundSocket(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail("socket");
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    // Port 0 lets the system choose, and getsockname() then reads the chosen port back into
    // address.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // close() may overwrite errno, which Fail() reads for its message.
        const int error = errno;
        ::close(fd);
        errno = error;
        Fail("bind to a loopback port");
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

std::uint16_t RefusedLoopbackPort() {
    // The socket is bound but never listens, so after the close a connect to this port is refused
    // as long as nothing else takes it.
    std::uint16_t port = 0;
    ::close(BoundSocket(port));
    return port;
}

SilentListener::SilentListener(Silence silence) {
    listener_ = BoundSocket(port_);
    // Backlog 0 still queues one connection; a second one finds the queue full.
    if (::listen(listener_, silence == Silence::BeforeConnect ? 0 : 16) != 0) {
        ::close(listener_);
        Fail("listen");
    }
    if (silence == Silence::BeforeConnect) {
        // This connection takes the one place in the queue and is never accepted, so a later
        // connect gets no answer. It stays open until the destructor to hold that place.
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(port_);
        if (filler_ < 0 ||
            ::connect(filler_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            if (filler_ >= 0)
                ::close(filler_);
            ::close(listener_);
            errno = error;
            Fail("fill the queue of a silent listener");
        }
    }
}

SilentListener::~SilentListener() {
    if (filler_ >= 0)
        ::close(filler_);
    ::close(listener_);
}

TricklingServer::TricklingServer(std::chrono::milliseconds interval) {
    listener_ = BoundSocket(port_);
    if (::listen(listener_, 16) != 0) {
        ::close(listener_);
        Fail("listen");
    }
    thread_ = std::jthread([this, interval](std::stop_token stop) {
        std::vector<int> clients;
        static constexpr char kHead[] =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000000\r\n\r\n";
        // poll() doubles as the clock: it waits up to one interval for a new client, then each
        // client gets one byte. A stop request is noticed on the next pass. At 10 ms a byte, the
        // promised 1000000 bytes would take 10000 seconds.
        while (!stop.stop_requested()) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, static_cast<int>(interval.count())) > 0) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    // the request is left unread: the answer does not depend on it
                    (void)!::send(client, kHead, sizeof kHead - 1, MSG_NOSIGNAL);
                    clients.push_back(client);
                }
            }
            // MSG_NOSIGNAL keeps a client that hung up from ending the process with SIGPIPE; the
            // failed send is ignored.
            for (const int client : clients)
                (void)!::send(client, "<", 1, MSG_NOSIGNAL);
        }
        for (const int client : clients)
            ::close(client);
    });
}

TricklingServer::~TricklingServer() {
    // The thread polls listener_, so it has to end before the descriptor is closed and its number
    // can be reused.
    thread_.request_stop();
    thread_.join();
    ::close(listener_);
}

} // namespace kelp::test
