/*
 * Hashes bytes on a second thread while the caller goes on receiving. Update and Push fill a
 * queue, Run takes pieces from its front in order and returns their buffers through FSpare, and
 * FinalHex ends the thread and takes the digest. One lock guards the queue, the spares and the
 * counters, and one condition variable wakes both sides.
 */
#include "update/background_md5.h"

namespace kelp {

TBackgroundMd5::TBackgroundMd5()
    : FThread([this] { Run(); }) {}

TBackgroundMd5::~TBackgroundMd5() {
    // After FinalHex the thread is already joined and nothing is left to stop.
    if (!FThread.joinable())
        return;
    {
        std::scoped_lock lock(FLock);
        FQueue.clear();
        FDone = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TBackgroundMd5::Update(std::string_view ABytes) {
    if (ABytes.empty())
        return;
    std::unique_lock lock(FLock);
    // The limit is tested before the bytes are added, so the queue may pass it by one call's
    // worth.
    FChanged.wait(lock, [this] { return FQueued < kMaxQueued; });
    // curl hands small pieces: gathered into whole ones, they wake the thread once a piece
    if (FQueue.empty() || FQueue.back().size() >= kPiece) {
        if (FSpare.empty()) {
            FQueue.emplace_back();
            // The append that completes a piece may overshoot kPiece; the extra 64 KiB takes
            // appends up to that size without reallocating.
            FQueue.back().reserve(kPiece + (64 << 10));
        } else {
            FQueue.push_back(std::move(FSpare.back()));
            FSpare.pop_back();
        }
    }
    std::string& piece = FQueue.back();
    piece.append(ABytes);
    FQueued += ABytes.size();
    const bool whole = piece.size() >= kPiece;
    lock.unlock();
    if (whole)
        FChanged.notify_all();
}

void TBackgroundMd5::Push(std::string&& APiece) {
    if (APiece.empty())
        return;
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FQueued < kMaxQueued; });
    FQueued += APiece.size();
    FQueue.push_back(std::move(APiece));
    lock.unlock();
    FChanged.notify_all();
}

std::string TBackgroundMd5::Spare() {
    std::scoped_lock lock(FLock);
    if (FSpare.empty()) {
        std::string piece;
        piece.reserve(kPiece + (64 << 10));
        return piece;
    }
    std::string piece = std::move(FSpare.back());
    FSpare.pop_back();
    return piece;
}

std::string TBackgroundMd5::FinalHex() {
    {
        std::scoped_lock lock(FLock);
        FDone = true;
    }
    FChanged.notify_all();
    // Joining first leaves FMd5 to this thread alone.
    FThread.join();
    return UpperHex(FMd5.Final());
}

void TBackgroundMd5::Run() {
    std::unique_lock lock(FLock);
    for (;;) {
        // the last piece, while it is still filling, is left to the producer until the end
        FChanged.wait(lock, [this] {
            return FDone || FQueue.size() > 1 ||
                   (!FQueue.empty() && FQueue.front().size() >= kPiece);
        });
        // Woken with an empty queue means FDone is set; until then queued pieces are still hashed.
        if (FQueue.empty())
            return;
        std::string piece = std::move(FQueue.front());
        FQueue.pop_front();
        lock.unlock();
        FMd5.Update(AsBytes(piece));
        lock.lock();
        // Subtracted after hashing, so the limit also covers the piece in hand.
        FQueued -= piece.size();
        piece.clear();
        FSpare.push_back(std::move(piece));
        FChanged.notify_all();
    }
}

} // namespace kelp
