/*
 * Takes an exclusive flock on a file named after the title, and whoever holds it is the one
 * running launcher for that title. The holder may then call Listen, which binds a Unix socket in
 * the same folder and serves it from a thread. Another start connects to that socket and sends the
 * five bytes "raise", on which the thread calls the holder's callback. Both sides derive the
 * socket path from the title in the same way, so they meet without exchanging it.
 */
#include "platform/instance_lock.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kelp::platform {
namespace {

// Titles come from payloads: keep the file names plain whatever the title holds.
std::string FileName(const std::string& name) {
    std::string out;
    for (const unsigned char c : name) {
        if (std::isalnum(c) || c == '_' || c == '-' || c == '.')
            out += static_cast<char>(c);
        else {
            static constexpr char kHex[] = "0123456789abcdef";
            // The byte becomes two hex digits: '/' is 0x2f and gives "%2f". '%' is escaped too, as
            // "%25", so two different titles never give the same result.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string SocketPath(const std::string& name) {
    std::string path = InstanceFolder() + "/" + FileName(name) + ".sock";
    // socket addresses are short; a long title falls back to a hash of it
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        path =
            InstanceFolder() + "/kelp-" + std::to_string(std::hash<std::string>{}(name)) + ".sock";
    return path;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, not equal to it, because the copy below takes the
    // terminating NUL along.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

struct InstanceLock::Listener {
    int socketFd = -1;
    int wakeFds[2] = {-1, -1};
    std::thread thread;

    // The order matters: the byte in the pipe wakes poll, the thread is joined, and only then are
    // the descriptors closed, as the thread uses them until it returns. A Listener that Listen
    // gave up halfway also ends here, so descriptors still at -1 and a thread never started are
    // skipped.
    ~Listener() {
        if (wakeFds[1] >= 0) {
            const char stop = 's';
            [[maybe_unused]] const auto n = ::write(wakeFds[1], &stop, 1);
        }
        if (thread.joinable())
            thread.join();
        for (const int fd : {socketFd, wakeFds[0], wakeFds[1]})
            if (fd >= 0)
                ::close(fd);
    }
};

namespace {

// A folder of this user's where nobody else may make or replace a file, links not followed.
bool PrivateFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::string InstanceFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && PrivateFolder(runtime))
        return runtime;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base;
    if (cache && *cache)
        base = cache;
    else if (home && *home)
        base = std::filesystem::path(home) / ".cache";
    else
        throw std::system_error(ENOENT, std::generic_category(),
                                "no folder for the launcher's lock: neither XDG_RUNTIME_DIR, "
                                "XDG_CACHE_HOME nor HOME is usable");
    std::error_code ec;
    // The error is not looked at here: if the folder is still missing, the mkdir below fails and
    // its errno is the one reported.
    std::filesystem::create_directories(base, ec);
    const std::string folder = (base / "kelp-run").string();
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), "cannot make " + folder);
    // The mode given to mkdir does nothing for a folder that was already there, so owner and mode
    // are tested in both cases.
    if (!PrivateFolder(folder))
        throw std::system_error(EPERM, std::generic_category(),
                                folder + " is not a folder of this user's alone");
    return folder;
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& name) {
    const std::string lockPath = InstanceFolder() + "/" + FileName(name) + ".lock";
    std::string socketPath = SocketPath(name); // may throw: before anything is held
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + lockPath);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno and the test below needs the value flock
        // left.
        const int error = errno;
        ::close(fd);
        // Another holder is the ordinary case and gives nullptr; other errors are thrown, so that
        // a caller does not take them for a running launcher.
        if (error == EWOULDBLOCK)
            return nullptr;
        throw std::system_error(error, std::generic_category(), "cannot lock " + lockPath);
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd, std::move(socketPath)));
}

InstanceLock::InstanceLock(int lockFd, std::string socketPath)
    : lockFd_(lockFd)
    , socketPath_(std::move(socketPath)) {}

InstanceLock::~InstanceLock() {
    // The thread has to end before its socket file goes, and the lock is given up last: a new
    // holder can bind its own socket only after that, so the unlink here cannot remove it.
    listener_.reset();
    ::unlink(socketPath_.c_str());
    ::close(lockFd_); // releases the lock
}

// Call it on a lock that is held, since it removes whatever socket file is at the path. When a
// step fails it returns without a word: the local Listener closes what was opened, listener_ stays
// as it was and the lock is still held.
void InstanceLock::Listen(std::function<void()> onRaise) {
    auto listener = std::make_unique<Listener>();
    sockaddr_un address;
    if (!FillAddress(socketPath_, address))
        return;
    // the lock is ours, so a socket file left there belongs to a launcher that has ended
    ::unlink(socketPath_.c_str());
    listener->socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener->socketFd < 0 ||
        ::bind(listener->socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener->socketFd, 4) != 0 || ::pipe2(listener->wakeFds, O_CLOEXEC) != 0)
        return;
    // The thread gets copies of the descriptor numbers and owns the callback, so it does not
    // depend on the local pointer that is moved away below.
    listener->thread = std::thread([socketFd = listener->socketFd, wakeFd = listener->wakeFds[0],
                                    onRaise = std::move(onRaise)] {
        while (true) {
            pollfd fds[2] = {{socketFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            // The wake pipe is looked at before the socket, so a stop wins over a client waiting
            // at the same moment.
            if (fds[1].revents)
                return;
            const int client = ::accept4(socketFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            char request[8] = {};
            const auto n = ::recv(client, request, sizeof request, 0);
            ::close(client);
            // An error (-1), a hang-up (0) or a short read fails the length test, and the loop
            // goes on to the next client. The destructor waits for a call in progress, so onRaise
            // must not itself wait for the thread that destroys the lock.
            if (n >= 5 && std::memcmp(request, "raise", 5) == 0)
                onRaise();
        }
    });
    listener_ = std::move(listener);
}

namespace {

bool SendRaise(const std::string& socketPath) {
    sockaddr_un address;
    if (!FillAddress(socketPath, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file left by an ended launcher refuses the connection, which counts as no one
    // listening. MSG_NOSIGNAL turns a peer that has hung up into a failed send instead of a
    // SIGPIPE that could end this process.
    const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(fd, "raise", 5, MSG_NOSIGNAL) == 5;
    ::close(fd);
    return sent;
}

} // namespace

bool InstanceLock::RaiseRunningInstance(const std::string& name) {
    try {
        return SendRaise(SocketPath(name));
    } catch (const std::system_error&) {
        return false; // no folder, so no launcher listening there
    }
}

int InstanceLock::RaiseRunningInstances(const std::string& prefix) {
    // Escaping works byte by byte, so the escaped prefix is also the start of the escaped title:
    // "Game:" gives "Game%3a", which matches "Game%3aOne.sock". An empty prefix matches every
    // socket in the folder.
    const std::string start = FileName(prefix);
    int raised = 0;
    std::string folder;
    try {
        folder = InstanceFolder();
    } catch (const std::system_error&) {
        return 0;
    }
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty loop and a count of 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(start, 0) == 0 && entry.path().extension() == ".sock")
            raised += SendRaise(entry.path().string()) ? 1 : 0;
    }
    return raised;
}

} // namespace kelp::platform
