// The resource service's bookkeeping of clients and merged libraries: numbers by lowest free
// bit, locks released by every client's reload or by time, and which worker takes a request.

#include "launcher/resources/client_numbers.h"
#include "launcher/resources/lock_file_list.h"
#include "launcher/resources/worker_choice.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kelp::launcher {
namespace {

TEST(ClientNumbers, LowestFreeBitFirst) {
    TClientNumbers numbers;
    EXPECT_EQ(numbers.Take(), 1u);
    EXPECT_EQ(numbers.Take(), 2u);
    numbers.Release(1);
    EXPECT_EQ(numbers.Take(), 1u); // the first disconnected, the next gets its number
    EXPECT_EQ(numbers.Flags(), 3u);
    for (int i = 2; i < 32; ++i)
        EXPECT_NE(numbers.Take(), 0u);
    EXPECT_EQ(numbers.Take(), 0u); // a 33rd client is refused
}

TEST(LockFileList, ReleasedByReloadsOrByTime) {
    using namespace std::chrono_literals;
    const auto t0 = TLockFileList::Clock::time_point{} + 1h;
    TLockFileList locks;
    // no client connected: the next pass releases it
    locks.Add("Data\\Prguse.wzl", t0);
    locks.Unlock(0, t0);
    EXPECT_EQ(locks.Count(), 0u);
    // clients 1 and 2 connected: released once both reloaded, names compared without case
    locks.Add("Data\\Prguse.wzl", t0);
    locks.Confirm("DATA\\PRGUSE.WZL", 1);
    locks.Unlock(3, t0 + 1s);
    EXPECT_TRUE(locks.Locked("data\\prguse.wzl"));
    locks.Confirm("Data\\Prguse.wzl", 2);
    locks.Unlock(3, t0 + 1s);
    EXPECT_FALSE(locks.Locked("Data\\Prguse.wzl"));
    // a client that never reloads holds it 10 s at most
    locks.Add("Data\\Hum.data", t0);
    locks.Unlock(3, t0 + 10s);
    EXPECT_EQ(locks.Count(), 1u);
    locks.Unlock(3, t0 + 10s + 1ms);
    EXPECT_EQ(locks.Count(), 0u);
    // a newcomer never holds up earlier merges; a client that leaves no longer counts
    locks.Add("Data\\Hum.data", t0);
    locks.Confirm("Data\\Hum.data", 1);
    locks.ClientConnected(4);
    locks.Unlock(7, t0);
    EXPECT_EQ(locks.Count(), 1u); // client 2 still to reload
    locks.ClientDisconnected(2);
    locks.Unlock(5, t0);
    EXPECT_EQ(locks.Count(), 0u);
}

TEST(WorkerChoice, ImportantRequestsMayBorrowNormalWorkersButNeverTheOtherWay) {
    struct Case {
        std::string workers; // n / i idle normal / important, N / I busy
        bool important;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {"nnnii", false, 0},
        {"NNnii", false, 2},
        {"NNNii", false, std::nullopt},
        {"nnnii", true, 4},
        {"nnniI", true, 3},
        {"nnnII", true, 2},
        {"NNNII", true, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chosen = ChooseIdleWorker(
            c.workers.size(), c.important,
            [&](std::size_t i) { return std::islower(static_cast<unsigned char>(c.workers[i])); },
            [&](std::size_t i) { return std::tolower(c.workers[i]) == 'i'; });
        EXPECT_EQ(chosen, c.chosen) << c.workers << (c.important ? " important" : " normal");
    }
}

} // namespace
} // namespace kelp::launcher
