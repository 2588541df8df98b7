#pragma once

// Libraries just merged, waiting until every connected client has reloaded them (or until
// they have waited long enough) before the next part may be merged into them.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelp::launcher {

class TLockFileList {
public:
    using Clock = std::chrono::steady_clock;
    // A client that has not reloaded a library after this long no longer holds it.
    static constexpr std::chrono::milliseconds kLockTimeout{10000};

    // A library merged at ANow; no client has reloaded it yet.
    void Add(const std::string& AFileName, Clock::time_point ANow);
    // Whether merges into AFileName must wait (ASCII case ignored).
    bool Locked(const std::string& AFileName) const;
    // The client AClient has reloaded AFileName.
    void Confirm(const std::string& AFileName, std::uint32_t AClient);
    // A client connects: it holds no library merged before it came.
    void ClientConnected(std::uint32_t AClient);
    void ClientDisconnected(std::uint32_t AClient);
    // Releases every library that all connected clients (AClientFlags) have reloaded, or that
    // waited past kLockTimeout. With ATry, skips the pass when the list is busy. How many were
    // released.
    std::size_t Unlock(std::uint32_t AClientFlags, Clock::time_point ANow, bool ATry = false);
    // When the oldest record times out; nullopt when there is none.
    std::optional<Clock::time_point> NextTimeout() const;

    std::size_t Count() const;

private:
    struct TLockFileItem {
        std::string FileName;
        std::uint32_t ClientFlags = 0;
        Clock::time_point LockTick;
    };

    std::size_t UnlockHeld(std::uint32_t AClientFlags, Clock::time_point ANow);

    mutable std::mutex FLock;
    std::vector<TLockFileItem> FItems;
};

} // namespace kelp::launcher
