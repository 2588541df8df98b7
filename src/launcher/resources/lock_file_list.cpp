/*
 * Keeps a record per merge: the library's name, the merge time and a bit mask of clients that have
 * reloaded it. Confirmations, connects and disconnects adjust the masks; Unlock drops a record
 * once its mask equals the caller's or its time has run out. One mutex guards the list, as the
 * merge, manager and server threads share it.
 */
#include "launcher/resources/lock_file_list.h"

#include "base/text_compare.h"

namespace kelp::launcher {

void TLockFileList::Add(const std::string& AFileName, Clock::time_point ANow) {
    std::scoped_lock lock(FLock);
    FItems.push_back({AFileName, 0, ANow});
}

bool TLockFileList::Locked(const std::string& AFileName) const {
    std::scoped_lock lock(FLock);
    for (const TLockFileItem& item : FItems)
        if (SameText(item.FileName, AFileName))
            return true;
    return false;
}

void TLockFileList::Confirm(const std::string& AFileName, std::uint32_t AClient) {
    std::scoped_lock lock(FLock);
    for (TLockFileItem& item : FItems)
        if (SameText(item.FileName, AFileName)) {
            item.ClientFlags |= AClient;
            return;
        }
}

void TLockFileList::ClientConnected(std::uint32_t AClient) {
    std::scoped_lock lock(FLock);
    // Unlock compares whole masks, so a newcomer's missing bit would hold older records until they
    // time out.
    for (TLockFileItem& item : FItems)
        item.ClientFlags |= AClient;
}

void TLockFileList::ClientDisconnected(std::uint32_t AClient) {
    std::scoped_lock lock(FLock);
    for (TLockFileItem& item : FItems)
        item.ClientFlags &= ~AClient;
}

std::size_t TLockFileList::Unlock(std::uint32_t AClientFlags, Clock::time_point ANow, bool ATry) {
    if (ATry) {
        std::unique_lock lock(FLock, std::try_to_lock);
        // A busy list also gives 0, just like a pass that released nothing.
        return lock.owns_lock() ? UnlockHeld(AClientFlags, ANow) : 0;
    }
    std::scoped_lock lock(FLock);
    return UnlockHeld(AClientFlags, ANow);
}

// The caller must already hold FLock, which is not recursive.
std::size_t TLockFileList::UnlockHeld(std::uint32_t AClientFlags, Clock::time_point ANow) {
    std::size_t released = 0;
    for (std::size_t i = FItems.size(); i-- > 0;) {
        const TLockFileItem& item = FItems[i];
        // Flags 1 against clients 3 wait; 0 against 0 goes at once. A record exactly 10000 ms old
        // still stays.
        if (item.ClientFlags == AClientFlags || ANow - item.LockTick > kLockTimeout) {
            FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
            ++released;
        }
    }
    return released;
}

std::optional<TLockFileList::Clock::time_point> TLockFileList::NextTimeout() const {
    std::scoped_lock lock(FLock);
    std::optional<Clock::time_point> next;
    for (const TLockFileItem& item : FItems)
        if (!next || item.LockTick + kLockTimeout < *next)
            next = item.LockTick + kLockTimeout;
    return next;
}

std::size_t TLockFileList::Count() const {
    std::scoped_lock lock(FLock);
    return FItems.size();
}

} // namespace kelp::launcher
