#pragma once

#include <mutex>

namespace kelp {

// A lock that sits alone on its own 128 bytes, so two locks taken by different threads never
// share a cache line. Re-entrant like the critical section it stands for: a thread holding it
// (for instance through TFixedThreadList::LockList) may take it again.
class alignas(128) TFixedCriticalSection {
public:
    void Enter() { FMutex.lock(); }
    void Leave() { FMutex.unlock(); }
    bool TryEnter() { return FMutex.try_lock(); }

    // Lockable, so std::scoped_lock and std::unique_lock work with it.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex FMutex;
};

static_assert(sizeof(TFixedCriticalSection) == 128);
static_assert(alignof(TFixedCriticalSection) == 128);

} // namespace kelp
