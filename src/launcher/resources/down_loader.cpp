/*
 * Serves requests one by one on a worker thread, with m_DownLoadInfo as both hand-over slot and
 * busy mark. Assign fills it under FLock and wakes Execute, which serves a copy unlocked and
 * empties the slot only afterwards, so Assign refuses further requests meanwhile. FIdle runs with
 * the slot empty and the lock released, so it may call Assign.
 */
#include "launcher/resources/down_loader.h"

namespace kelp::launcher {

TDownLoader::TDownLoader(bool AImportant, Serve AServe, std::function<void()> AIdle)
    : m_boImportant(AImportant)
    , FServe(std::move(AServe))
    , FIdle(std::move(AIdle))
    , FThread([this](std::stop_token stop) { Execute(stop); }) {}

TDownLoader::~TDownLoader() {
    FThread.request_stop();
    FWake.notify_all();
    FThread.join();
}

bool TDownLoader::Idle() const {
    std::scoped_lock lock(FLock);
    return !m_DownLoadInfo;
}

bool TDownLoader::Assign(TMiniResRequest& ARequest) {
    {
        std::scoped_lock lock(FLock);
        if (m_DownLoadInfo)
            return false;
        m_DownLoadInfo = std::move(ARequest);
    }
    FWake.notify_one();
    return true;
}

void TDownLoader::Execute(std::stop_token AStop) {
    std::unique_lock lock(FLock);
    while (FWake.wait(lock, AStop, [this] { return m_DownLoadInfo.has_value(); })) {
        TMiniResRequest request = *m_DownLoadInfo;
        lock.unlock();
        FServe(request, m_HttpCli, AStop);
        lock.lock();
        m_DownLoadInfo.reset();
        lock.unlock();
        FIdle();
        lock.lock();
    }
}

} // namespace kelp::launcher
