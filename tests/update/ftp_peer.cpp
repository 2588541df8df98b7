/*
 * Plays a small FTP server on loopback that serves files from a map in memory. One thread accepts
 * control connections and handles them one after another, answering command by command; each EPSV
 * or PASV opens a listener that a later RETR sends through. With FCutShort set, a transfer stops
 * half-way and is reported as aborted. The destructor ends the thread by shutting the listener
 * down.
 */
#include "ftp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kelp::test {

namespace {

// A listening socket on 127.0.0.1, on a port of the system's choosing.
int Listen(std::uint16_t& APort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the system choose, and getsockname reads the choice back. Once listen
    // returns, clients can connect even before anyone calls accept.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(fd, 4) != 0)
        throw std::runtime_error("cannot listen on loopback");
    APort = ntohs(address.sin_port);
    return fd;
}

void Send(int AFd, const std::string& AText) {
    std::size_t done = 0;
    while (done < AText.size()) {
        // One send may take just part of the text, hence the loop. MSG_NOSIGNAL turns a vanished
        // client into an error return instead of a SIGPIPE that would end the test program.
        const ssize_t sent = ::send(AFd, AText.data() + done, AText.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += static_cast<std::size_t>(sent);
    }
}

// One command line without its CRLF; false when the peer has gone.
bool ReadLine(int AFd, std::string& ALine) {
    // Reading byte by byte leaves commands sent ahead in the socket for the next call. A line
    // broken off by a hang-up is not reported.
    ALine.clear();
    char c = 0;
    while (::recv(AFd, &c, 1, 0) == 1) {
        if (c == '\n') {
            if (!ALine.empty() && ALine.back() == '\r')
                ALine.pop_back();
            return true;
        }
        ALine += c;
    }
    return false;
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here: FPort
// must come before FListener, which fills it, and FThread after all that Serve uses.
FtpPeer::FtpPeer(std::map<std::string, std::string> AFiles, bool ACutShort)
    : FFiles(std::move(AFiles))
    , FCutShort(ACutShort)
    , FListener(Listen(FPort))
    , FThread([this] { Serve(); }) {}

FtpPeer::~FtpPeer() {
    // wakes the accept below
    ::shutdown(FListener, SHUT_RDWR);
    // The join waits for a session in progress, so a client must quit or disconnect first. Closing
    // the listener before it could let its number be reused while Serve still accepts on it.
    FThread.join();
    ::close(FListener);
}

std::string FtpPeer::Url(const std::string& APath) const {
    return "ftp://127.0.0.1:" + std::to_string(FPort) + APath;
}

void FtpPeer::Serve() {
    for (;;) {
        const int control = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (control < 0)
            return;
        Session(control);
        ::close(control);
    }
}

void FtpPeer::Session(int AControl) {
    std::string folder = "/";
    int passive = -1;
    Send(AControl, "220 ready\r\n");
    for (std::string line; ReadLine(AControl, line);) {
        const std::string verb = line.substr(0, line.find(' '));
        const std::string argument = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
        // In folder /pub the name a.bin becomes /pub/a.bin, and in the root /a.bin without a
        // doubled slash.
        const std::string path =
            argument.starts_with('/') ? argument : folder + (folder == "/" ? "" : "/") + argument;
        const auto file = FFiles.find(path);
        if (verb == "USER") {
            Send(AControl, "331 password please\r\n");
        } else if (verb == "PASS") {
            Send(AControl, "230 logged in\r\n");
        } else if (verb == "PWD") {
            Send(AControl, "257 \"" + folder + "\"\r\n");
        } else if (verb == "CWD") {
            // The folder is not checked against the files, so a wrong one shows up later as a 550
            // for the file.
            folder = path;
            Send(AControl, "250 ok\r\n");
        } else if (verb == "TYPE") {
            Send(AControl, "200 ok\r\n");
        } else if (verb == "EPSV" || verb == "PASV") {
            std::uint16_t port = 0;
            if (passive >= 0)
                ::close(passive);
            passive = Listen(port);
            // PASV sends the port as two bytes: 50000 goes out as 195,80, since 195 * 256 + 80 =
            // 50000.
            if (verb == "EPSV")
                Send(AControl,
                     "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)\r\n");
            else
                Send(AControl, "227 Entering Passive Mode (127,0,0,1," + std::to_string(port >> 8) +
                                   "," + std::to_string(port & 255) + ")\r\n");
        } else if (verb == "SIZE") {
            // The full size is given even when the transfer will be cut, so a client can notice
            // the difference.
            Send(AControl, file == FFiles.end()
                               ? "550 no such file\r\n"
                               : "213 " + std::to_string(file->second.size()) + "\r\n");
        } else if (verb == "RETR" && file != FFiles.end() && passive >= 0) {
            Send(AControl, "150 opening binary connection\r\n");
            // Blocks until the client connects to the passive port.
            const int data = ::accept4(passive, nullptr, nullptr, SOCK_CLOEXEC);
            Send(data, FCutShort ? file->second.substr(0, file->second.size() / 2) : file->second);
            ::close(data);
            Send(AControl, FCutShort ? "426 connection closed; transfer aborted\r\n"
                                     : "226 transfer complete\r\n");
        } else if (verb == "QUIT") {
            Send(AControl, "221 bye\r\n");
            break;
        } else {
            // RETR also ends up here when the file is unknown or no passive port was opened before
            // it.
            Send(AControl, "550 not here\r\n");
        }
    }
    if (passive >= 0)
        ::close(passive);
}

} // namespace kelp::test
