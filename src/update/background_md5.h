#pragma once

// An MD5 digest taken on a thread of its own, so that hashing a download while it arrives costs
// the receiving thread no more than a copy of each piece.

#include "base/md5.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelp {

class TBackgroundMd5 {
public:
    TBackgroundMd5();
    // Drops what is still queued.
    ~TBackgroundMd5();
    TBackgroundMd5(const TBackgroundMd5&) = delete;
    TBackgroundMd5& operator=(const TBackgroundMd5&) = delete;

    // Copies ABytes for the hashing thread; waits while it is kMaxQueued behind.
    void Update(std::string_view ABytes);
    // Hands a whole piece over without a copy; waits as Update does.
    void Push(std::string&& APiece);
    // An empty buffer for the next piece, with the room of one already hashed when there is one.
    std::string Spare();

    static constexpr std::size_t kPiece = 1 << 20;
    // Waits for everything queued; 32 upper-case hex digits. The object is not used after it.
    std::string FinalHex();

private:
    static constexpr std::size_t kMaxQueued = 32 << 20;

    void Run();

    std::mutex FLock;
    std::condition_variable FChanged;
    // whole pieces at the front for the hashing thread; the last may still be filling
    std::deque<std::string> FQueue;
    std::vector<std::string> FSpare; // hashed pieces, kept for their buffers
    std::size_t FQueued = 0;
    bool FDone = false;
    Md5 FMd5;
    std::thread FThread; // last: starts once the rest is ready
};

} // namespace kelp
