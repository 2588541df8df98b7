#include "update/update_manager.h"

#include "base/game_path.h"
#include "base/logger.h"
#include "base/text_compare.h"
#include "format/serverlist/server_collections.h"
#include "format/serverlist/server_info.h"
#include "update/digest_cache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace kelp {

TUpdateManager::TUpdateManager(const TServerInfo& AServerInfo, TUpdateSettings ASettings)
    : FServerInfo(AServerInfo)
    , FSettings(std::move(ASettings)) {}

TUpdateManager::~TUpdateManager() = default;

void TUpdateManager::DownloadBy(TutDownType ADownType) {
    FFailures.clear();
    std::optional<TDigestCache> cache;
    std::vector<char> current;
    if (!DigestCacheFile.empty()) {
        cache.emplace(DigestCacheFile);
        current = PrepareDigests(ADownType, *cache);
    }
    const TUpdateItems& items = FServerInfo.UpdateItems();
    std::atomic<bool> expired = false;
    std::jthread deadline;
    if (FSettings.PassTimeoutSeconds > 0)
        deadline = std::jthread([this, &expired](std::stop_token AStop) {
            // a pass of slow hosts ends here, the running transfer with it
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            if (wake.wait_for(lock, AStop, std::chrono::seconds(FSettings.PassTimeoutSeconds),
                              [] { return false; }) ||
                AStop.stop_requested())
                return;
            expired = true;
            TLogger::AddLog("update pass: past its deadline of " +
                            std::to_string(FSettings.PassTimeoutSeconds) + " s, stopped");
            Abort();
        });
    for (int i = 0; i < items.Count() && (!FAborted || expired); ++i) {
        const TUpdateItem& item = items[i];
        if (!item.Enable() || item.DownType() != ADownType)
            continue;
        if (expired) {
            // what the pass did not reach is no more the list's file than a failed item
            FFailures.push_back({item.FileName(), "the update pass ran past its deadline", false});
            continue;
        }
        if (OnFileBegin)
            OnFileBegin(*this);
        const auto index = static_cast<std::size_t>(i);
        if (index < current.size() && current[index]) {
            // checked already, as its tool would have
            if (OnPrint)
                OnPrint(item, std::string(TUpdateTool::kChecking) + item.FileName());
        } else {
            RunItem(item, cache ? &*cache : nullptr);
            // this item may have written what a later one checks: those check again
            current.clear();
        }
        if (OnFileEnd)
            OnFileEnd(*this);
    }
    deadline = {};
    if (expired)
        FAborted = false;
    if (cache)
        try {
            cache->Save();
        } catch (const std::exception& e) {
            // only the next start's speed depends on it
            TLogger::AddLog(std::string("digest cache: ") + e.what());
        }
}

void TUpdateManager::RunItem(const TUpdateItem& AItem, TDigestCache* ACache) {
    TUpdateFailure failure{AItem.FileName(), {}, false};
    bool done = false;
    try {
        std::unique_ptr<TUpdateTool> tool = TUpdateTool::CreateTool(AItem, FSettings);
        if (tool) {
            tool->HomePath = HomePath;
            tool->ResourcePath = FServerInfo.ResFolder();
            tool->RARDLLFile = RARDLLFile;
            tool->DigestCache = ACache;
            TUpdateTool& active = *tool;
            tool->OnBegin = [this, &active](const TUpdateItem& AItem) {
                if (OnBeginUpdateItem)
                    OnBeginUpdateItem(AItem, active.Size());
            };
            tool->OnEnd = [this, &active](const TUpdateItem& AItem) {
                if (OnEndUpdateItem)
                    OnEndUpdateItem(AItem, active.Size());
            };
            tool->OnProgress = OnProgress;
            tool->OnPrint = OnPrint;
            {
                std::scoped_lock lock(FToolLock);
                FTool = std::move(tool);
                if (FAborted)
                    FTool->Abort();
            }
            done = FTool->Download();
            failure.Reason = FTool->LastError();
        } else {
            // nothing can fetch it, so the game keeps an old file or none
            failure.Reason = "no tool fetches this source kind";
            TLogger::AddLog(AItem.FileName() + ": " + failure.Reason);
        }
    } catch (const TRARLibraryMissing& e) {
        failure.Reason = e.what();
        failure.LibraryMissing = true;
    } catch (const std::exception& e) {
        // the tool has told the player and the log
        failure.Reason = e.what();
    }
    if (!done)
        FFailures.push_back(std::move(failure));
    std::scoped_lock lock(FToolLock);
    FTool.reset();
}

std::vector<char> TUpdateManager::PrepareDigests(TutDownType ADownType, TDigestCache& ACache) {
    const TUpdateItems& items = FServerInfo.UpdateItems();
    std::vector<int> checked;
    for (int i = 0; i < items.Count(); ++i) {
        const TUpdateItem& item = items[i];
        if (item.Enable() && item.DownType() == ADownType && !item.Code().empty())
            checked.push_back(i);
    }
    const GamePathResolver resolver(HomePath);
    // One char per item, not vector<bool>: the threads write different elements at the same time,
    // and packed bits would share a byte.
    std::vector<char> current(static_cast<std::size_t>(items.Count()), 0);
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        // The atomic counter hands each position to exactly one thread, so files of uneven size
        // spread themselves over the threads.
        for (std::size_t i = next++; i < checked.size() && !FAborted; i = next++) {
            const TUpdateItem& item = items[checked[i]];
            try {
                const fs::path file = resolver.Resolve(
                    TUpdateTool::RelativePathOf(item, FServerInfo.ResFolder()) + item.FileName());
                const std::optional<std::string> digest = ACache.DigestIfPresent(file, &FAborted);
                current[static_cast<std::size_t>(checked[i])] =
                    digest && SameText(*digest, item.Code());
            } catch (const std::exception&) {
                // the item's own check meets the same error and reports it
            }
        }
    };
    // hardware_concurrency may answer 0, hence the lower bound of 1.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    {
        std::vector<std::jthread> helpers;
        // The calling thread works too, so counting starts at 1: eight cores and three files give
        // two helpers. The jthreads join at the end of this block, before the result is read.
        for (std::size_t i = 1; i < std::min(cores, checked.size()); ++i)
            helpers.emplace_back(work);
        work();
    }
    return current;
}

void TUpdateManager::Abort() {
    FAborted = true;
    std::scoped_lock lock(FToolLock);
    if (FTool)
        FTool->Abort();
}

} // namespace kelp
