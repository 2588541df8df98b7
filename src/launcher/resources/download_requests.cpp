// The manager thread: what the clients asked for, which worker serves it, and when merged
// libraries are free again.

#include "base/file_name.h"
#include "base/text_compare.h"
#include "base/tick_count.h"
#include "format/resources/mini_res_paths.h"
#include "launcher/resources/download_manager_parts.h"
#include "launcher/resources/worker_choice.h"

#include <algorithm>
#include <cctype>

namespace kelp::launcher {

namespace {

// A part asked for this long ago and still not here is asked for again.
constexpr std::uint32_t kPartRequestAgainMs = 20000;
// A plain or sound file asked for within this window is not fetched again.
constexpr std::chrono::milliseconds kRecentWindow{30000};
constexpr std::chrono::milliseconds kRecentSweep{10000};
// Names found inside the game folder, remembered; a client cannot make the memory grow past it.
constexpr std::size_t kMaxSafeNames = 65536;
// The unlock pass waits for the lock list only when it has not run for this long.
constexpr std::chrono::milliseconds kUnlockWait{500};

std::string UpperExtension(std::string_view AName) {
    const std::size_t dot = AName.rfind('.');
    const std::size_t slash = AName.find_last_of("\\/");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string extension(AName.substr(dot));
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

// The site spells names as the package does, whatever spelling a client used.
std::optional<std::string> ListedPlainName(const TMiniResFilePackage& APackage,
                                           const std::string& AName) {
    if (!APackage.IncludeFile(AName))
        return std::nullopt;
    return APackage.ListedFileName(AName).value_or(AName);
}

std::optional<std::string> ListedSoundName(const TMiniResFilePackage& APackage,
                                           const std::string& AName) {
    const TSoundFormat format = APackage.IncludeSoundFile(AName);
    const char* extension = format == TSoundFormat::sfWav   ? ".WAV"
                            : format == TSoundFormat::sfMp3 ? ".MP3"
                                                            : ".OGG";
    if (format == TSoundFormat::sfNone)
        return std::nullopt;
    const std::string listed =
        APackage.ListedFileName(ChangeFileExt(AName, extension)).value_or(AName);
    return SoundFileName(listed, format);
}

} // namespace

void TDownLoaderManager::StartWork(int AThreadCount, int AImportantThreadCount) {
    if (m_boWorking)
        return;
    m_boWorking = true;
    const auto serve = [this](TMiniResRequest& request, net::HttpSession& http,
                              std::stop_token stop) { ProcessDownLoad(request, http, stop); };
    const auto idle = [this] { Wake(); };
    for (int i = 0; i < AThreadCount + AImportantThreadCount; ++i)
        m_WorkerList.push_back(std::make_unique<TDownLoader>(i >= AThreadCount, serve, idle));
    m_MergeFileThread = std::jthread([this](std::stop_token stop) { ProcessWaitMergeList(stop); });
    FThread = std::jthread([this](std::stop_token stop) { Execute(stop); });
}

void TDownLoaderManager::Execute(std::stop_token AStop) {
    const Clock::time_point start = Clock::now();
    m_LastProcessRecentTime = start;
    m_LastProcessUnLockTime = start;
    while (!AStop.stop_requested()) {
        const std::optional<Clock::time_point> next = NextWake();
        {
            std::unique_lock lock(FLock);
            const auto woken = [this] { return FWoken; };
            if (next)
                FWake.wait_until(lock, AStop, *next, woken);
            else
                FWake.wait(lock, AStop, woken);
            FWoken = false;
        }
        if (AStop.stop_requested())
            break;
        // each step on its own: a failure ends only that step of this pass
        const std::pair<const char*, void (TDownLoaderManager::*)()> steps[] = {
            {"处理请求", &TDownLoaderManager::ProcessMessages},
            {"分派下载", &TDownLoaderManager::DispatchDownloads},
            {"解锁", &TDownLoaderManager::UnlockPass},
            {"清理", &TDownLoaderManager::ExpireRecent},
        };
        for (const auto& [name, step] : steps) {
            try {
                (this->*step)();
            } catch (const std::exception& e) {
                Log(std::string("微端服务") + name + "出错:" + e.what());
            }
        }
    }
}

// Nothing polls: the thread sleeps until a request, a free worker or a disconnect wakes it, or
// until the next thing that falls due by time alone.
std::optional<TDownLoaderManager::Clock::time_point> TDownLoaderManager::NextWake() const {
    std::optional<Clock::time_point> next;
    const auto consider = [&next](Clock::time_point at) {
        if (!next || at < *next)
            next = at;
    };
    if (FNextDue)
        consider(*FNextDue);
    if (const std::optional<Clock::time_point> timeout = m_LockFileList.NextTimeout()) {
        consider(*timeout + std::chrono::milliseconds(1));
        consider(m_LastProcessUnLockTime + kUnlockWait); // in case a try found the list busy
    }
    if (!m_RecentDownloing.empty())
        consider(m_LastProcessRecentTime + kRecentSweep);
    return next;
}

void TDownLoaderManager::ProcessMessages() {
    std::deque<TMiniResRequest> messages;
    std::deque<TQueuedRequest> retries;
    std::vector<std::string> givenUp;
    {
        std::scoped_lock lock(FLock);
        messages.swap(m_RecvMsgList);
        retries.swap(FRetries);
        givenUp.swap(FGivenUp);
    }
    // asked for again, they are fetched afresh rather than dropped as asked for recently
    for (const std::string& name : givenUp)
        m_RecentDownloing.erase(name);
    for (TQueuedRequest& retry : retries)
        Queue(std::move(retry.Request), retry.Due);
    if (messages.empty())
        return;
    const std::shared_ptr<TMiniResFilePackage> package = Package();
    for (TMiniResRequest& request : messages) {
        const auto type = static_cast<TMiniResType>(request._Type);

        if (type != TMiniResType::ImagePart && type != TMiniResType::PlainFile &&
            type != TMiniResType::SoundFile)
            continue;
        if (!FGame)
            continue;
        if (type == TMiniResType::ImagePart) {
            RequestImagePart(request);
        } else if (type == TMiniResType::PlainFile) {
            if (const std::optional<std::string> name = ListedPlainName(*package, request.FileName))
                RequestNamedFile(request, *name);
            else
                Log("资源包中没有文件,丢弃:" + request.FileName);
        } else {
            const std::optional<std::string> name = ListedSoundName(*package, request.FileName);
            if (name)
                RequestNamedFile(request, *name);
            else
                Log("资源包中没有声音文件,丢弃:" + request.FileName);
        }
    }
}

// Nothing a client names may lead outside the game folder. Checked when a download is queued,
// before anything is written, rather than for every request: most only repeat one in hand.
bool TDownLoaderManager::InsideGame(const std::string& AName) {
    // a library's parts are asked for under its one name: each name is looked up once
    if (FSafeNames.contains(AName))
        return true;
    try {
        FGame->Resolve(AName);
        if (FSafeNames.size() >= kMaxSafeNames)
            FSafeNames.clear();
        FSafeNames.insert(AName);
        return true;
    } catch (const std::exception& e) {
        Log("微端请求的文件名无效,丢弃:" + AName + " " + e.what(), false);
        return false;
    }
}

void TDownLoaderManager::RequestNamedFile(TMiniResRequest& ARequest, std::string AName) {
    if (m_RecentDownloing.contains(AName) || !InsideGame(AName))
        return;
    m_RecentDownloing.emplace(AName, Clock::now());
    ARequest.FileName = std::move(AName) + ".z";
    Queue(std::move(ARequest));
}

void TDownLoaderManager::RequestImagePart(TMiniResRequest& ARequest) {
    const std::shared_ptr<TMiniResFilePackage> package = Package();
    TImageFilePartInfo* info = nullptr;
    if (!package->TryGetImagePartInfo(ARequest.FileName, info)) {
        Log("资源包中没有图库,丢弃:" + ARequest.FileName);
        return;
    }
    const std::int32_t part = info->GetIndexPart(ARequest.Index);
    switch (info->GetPartState(part)) {
    case TPartState::psDowing:
        if (TickCount() - info->GetPartRequestTime(part) <= kPartRequestAgainMs)
            return; // on its way
        [[fallthrough]];
    case TPartState::psEmpty: {
        const std::string extension = UpperExtension(ARequest.FileName);
        const bool fits = (info->Format() == TWZLDATAFormat::wWZL && extension == ".WZL") ||
                          (info->Format() == TWZLDATAFormat::wDATA && extension == ".DATA");
        if (!fits) {
            Log("图库扩展名不符,丢弃:" + ARequest.FileName);
            return;
        }
        // the library as the package (and so the site) spells it
        if (!InsideGame(info->FileName()))
            return;
        ARequest.FileName = info->FileName() + std::to_string(part);
        info->SetPartStat(part, TPartState::psDowing);
        info->SetPartRequestTime(part, TickCount());
        Queue(std::move(ARequest));
        return;
    }
    case TPartState::PsOk:
        // merged before this client asked: it only has to reload
        BoardCastIdent(kLibraryUpdated, ARequest.FileName);
        return;
    default:
        return; // waiting for its merge
    }
}

void TDownLoaderManager::Queue(TMiniResRequest&& ARequest, Clock::time_point ADue) {
    const bool important = ARequest.Important;
    TQueuedRequest queued{std::move(ARequest), ADue};
    if (important)
        m_WaitingForDownLoad.push_front(std::move(queued));
    else
        m_WaitingForDownLoad.push_back(std::move(queued));
}

void TDownLoaderManager::DispatchDownloads() {
    const Clock::time_point now = Clock::now();
    // the earliest try that was not due yet, to wake for even when that moment has passed
    FNextDue.reset();
    for (auto it = m_WaitingForDownLoad.begin(); it != m_WaitingForDownLoad.end();) {
        if (it->Due > now) {
            if (!FNextDue || it->Due < *FNextDue)
                FNextDue = it->Due; // a failed download waiting for its next try
            ++it;
            continue;
        }
        TDownLoader* worker = IdleWorker(it->Request.Important);
        if (!worker || !worker->Assign(it->Request))
            return;
        it = m_WaitingForDownLoad.erase(it);
    }
}

TDownLoader* TDownLoaderManager::IdleWorker(bool AImportant) {
    const std::optional<std::size_t> chosen = ChooseIdleWorker(
        m_WorkerList.size(), AImportant, [this](std::size_t i) { return m_WorkerList[i]->Idle(); },
        [this](std::size_t i) { return m_WorkerList[i]->Important(); });
    return chosen ? m_WorkerList[*chosen].get() : nullptr;
}

void TDownLoaderManager::UnlockPass() {
    const Clock::time_point now = Clock::now();
    const bool wait = now - m_LastProcessUnLockTime > kUnlockWait;
    m_LastProcessUnLockTime = now;
    if (m_LockFileList.Unlock(m_ClientFlag.load(), now, !wait) > 0)
        WakeMerge();
}

// After reload confirmations, on the server's thread: libraries every client has reloaded are
// free at once.
void TDownLoaderManager::ReleaseReloaded() {
    if (m_LockFileList.Unlock(m_ClientFlag.load(), Clock::now(), true) > 0)
        WakeMerge();
}

void TDownLoaderManager::WakeMerge() {
    {
        std::scoped_lock lock(FMergeLock);
        FMergeWoken = true;
    }
    FMergeWake.notify_one();
}

void TDownLoaderManager::ExpireRecent() {
    const Clock::time_point now = Clock::now();
    if (now - m_LastProcessRecentTime < kRecentSweep)
        return;
    m_LastProcessRecentTime = now;
    std::erase_if(m_RecentDownloing,
                  [now](const auto& entry) { return now - entry.second > kRecentWindow; });
}

} // namespace kelp::launcher
