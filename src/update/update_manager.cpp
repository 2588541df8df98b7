#include "update/update_manager.h"

#include "base/game_path.h"
#include "base/logger.h"
#include "format/serverlist/server_collections.h"
#include "format/serverlist/server_info.h"
#include "update/digest_cache.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace kelp {

TUpdateManager::TUpdateManager(const TServerInfo& AServerInfo, TUpdateSettings ASettings)
    : FServerInfo(AServerInfo)
    , FSettings(std::move(ASettings)) {}

TUpdateManager::~TUpdateManager() = default;

void TUpdateManager::DownloadBy(TutDownType ADownType) {
    std::optional<TDigestCache> cache;
    if (!DigestCacheFile.empty()) {
        cache.emplace(DigestCacheFile);
        PrepareDigests(ADownType, *cache);
    }
    const TUpdateItems& items = FServerInfo.UpdateItems();
    for (int i = 0; i < items.Count() && !FAborted; ++i) {
        const TUpdateItem& item = items[i];
        if (!item.Enable() || item.DownType() != ADownType)
            continue;
        if (OnFileBegin)
            OnFileBegin(*this);
        RunItem(item, cache ? &*cache : nullptr);
        if (OnFileEnd)
            OnFileEnd(*this);
    }
    if (cache)
        try {
            cache->Save();
        } catch (const std::exception& e) {
            // only the next start's speed depends on it
            TLogger::AddLog(std::string("digest cache: ") + e.what());
        }
}

void TUpdateManager::RunItem(const TUpdateItem& AItem, TDigestCache* ACache) {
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
            FTool->Download();
        }
    } catch (const std::exception&) {
        // the tool has told the player and the log
    }
    std::scoped_lock lock(FToolLock);
    FTool.reset();
}

void TUpdateManager::PrepareDigests(TutDownType ADownType, TDigestCache& ACache) {
    const GamePathResolver resolver(HomePath);
    std::vector<fs::path> files;
    const TUpdateItems& items = FServerInfo.UpdateItems();
    for (int i = 0; i < items.Count(); ++i) {
        const TUpdateItem& item = items[i];
        if (!item.Enable() || item.DownType() != ADownType || item.Code().empty())
            continue;
        try {
            fs::path file = resolver.Resolve(
                TUpdateTool::RelativePathOf(item, FServerInfo.ResFolder()) + item.FileName());
            std::error_code ec;
            if (fs::is_regular_file(file, ec))
                files.push_back(std::move(file));
        } catch (const std::exception&) {
            // the item's own check refuses it and says so
        }
    }
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size() && !FAborted; i = next++)
            try {
                ACache.Digest(files[i]);
            } catch (const std::exception&) {
                // the item's own check meets the same error and reports it
            }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < std::min(cores, files.size()); ++i)
        helpers.emplace_back(work);
    work();
}

void TUpdateManager::Abort() {
    FAborted = true;
    std::scoped_lock lock(FToolLock);
    if (FTool)
        FTool->Abort();
}

} // namespace kelp
