#pragma once

// One running launcher per title: a lock file under the runtime folder, and a local socket
// through which a second start asks the first to bring its splash window forward.

#include <functional>
#include <memory>
#include <string>

namespace kelp::platform {

class InstanceLock {
public:
    // nullptr when another process holds the lock of this name.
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

// Where the lock and socket of a name live ($XDG_RUNTIME_DIR, else the temporary folder).
std::string InstanceFolder();

} // namespace kelp::platform
