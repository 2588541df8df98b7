#pragma once

// One running launcher per title: a lock file in a folder of the user's own, and a local socket
// through which a second start asks the first to bring its splash window forward.

#include <functional>
#include <memory>
#include <string>

namespace kelp::platform {

class InstanceLock {
public:
    // nullptr when another process holds the lock of this name; std::system_error when the
    // lock cannot be had at all (no private folder for it, the file cannot be made).
    static std::unique_ptr<InstanceLock> Acquire(const std::string& name);
    // Asks the holder of the lock to raise its windows; false when no one listened.
    static bool RaiseRunningInstance(const std::string& name);
    // Asks every holder of a lock whose name starts with prefix; how many listened.
    static int RaiseRunningInstances(const std::string& prefix);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // onRaise runs on a listener thread of its own each time another start asks.
    void Listen(std::function<void()> onRaise);

private:
    InstanceLock(int lockFd, std::string socketPath);
    struct Listener;
    int lockFd_;
    std::string socketPath_;
    std::unique_ptr<Listener> listener_;
};

// Where the locks and sockets live: $XDG_RUNTIME_DIR when only the user may write there, else
// "kelp-run" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made with mode 0700.
// Never a folder others may write, where their files could block or stand in for ours.
// std::system_error when there is no such folder.
std::string InstanceFolder();

} // namespace kelp::platform
