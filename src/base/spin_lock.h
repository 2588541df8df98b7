#pragma once

#include <atomic>

namespace kelp {

// A lock for sections far shorter than a sleep and a wake: a thread that finds it taken spins
// a while, reading only so the holder keeps its cache line, and sleeps only then. Lockable, so
// std::unique_lock and std::condition_variable_any work with it.
class TSpinLock {
public:
    void lock() {
        // Backing off more each time leaves the holder its cache lines, and so the lock
        // mostly to one thread for a run of sections rather than to each in turn.
        for (int pause = 1, paused = 0; paused < kSpins; pause *= 2) {
            if (try_lock())
                return;
            for (int i = 0; i < pause; ++i)
                Pause();
            paused += pause;
        }
        // Say that someone sleeps, so unlock wakes it.
        while (FState.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree)
            FState.wait(kHeldWithSleepers, std::memory_order_relaxed);
    }

    bool try_lock() {
        int expected = kFree;
        return FState.load(std::memory_order_relaxed) == kFree &&
               FState.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }

    void unlock() {
        if (FState.exchange(kFree, std::memory_order_release) == kHeldWithSleepers)
            FState.notify_one();
    }

private:
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kHeldWithSleepers = 2;
    static constexpr int kSpins = 4096;

    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<int> FState{kFree};
};

} // namespace kelp
