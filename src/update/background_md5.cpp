#include "update/background_md5.h"

namespace kelp {

TBackgroundMd5::TBackgroundMd5()
    : FThread([this] { Run(); }) {}

TBackgroundMd5::~TBackgroundMd5() {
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
    FChanged.wait(lock, [this] { return FQueued < kMaxQueued; });
    // curl hands small pieces: gathered, they cost the thread fewer wake-ups
    if (!FQueue.empty() && FQueue.back().size() < kPiece)
        FQueue.back().append(ABytes);
    else
        FQueue.emplace_back(ABytes);
    FQueued += ABytes.size();
    lock.unlock();
    FChanged.notify_all();
}

std::string TBackgroundMd5::FinalHex() {
    {
        std::scoped_lock lock(FLock);
        FDone = true;
    }
    FChanged.notify_all();
    FThread.join();
    return UpperHex(FMd5.Final());
}

void TBackgroundMd5::Run() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return !FQueue.empty() || FDone; });
        if (FQueue.empty())
            return;
        const std::string piece = std::move(FQueue.front());
        FQueue.pop_front();
        lock.unlock();
        FMd5.Update(AsBytes(piece));
        lock.lock();
        FQueued -= piece.size();
        FChanged.notify_all();
    }
}

} // namespace kelp
