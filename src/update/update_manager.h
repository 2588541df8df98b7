#pragma once

// Runs the update tools for the enabled items of one timing class, in document order, and
// relays their events.

#include "update/update_tool.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelp {

class TDigestCache;
class TServerInfo;

// An item of the last pass whose file is not the one the list names, and why.
struct TUpdateFailure {
    std::string FileName;
    std::string Reason;
    bool LibraryMissing = false; // the UnRAR library, not the item, is to blame
};

class TUpdateManager {
public:
    explicit TUpdateManager(const TServerInfo& AServerInfo, TUpdateSettings ASettings = {});
    ~TUpdateManager();
    TUpdateManager(const TUpdateManager&) = delete;
    TUpdateManager& operator=(const TUpdateManager&) = delete;

    const TServerInfo& ServerInfo() const { return FServerInfo; }

    std::filesystem::path HomePath;
    std::string RARDLLFile = "libunrar.so.5";
    // The digest cache's file; empty: every check reads its file. With a cache the files to
    // check are hashed first on every core, and the cache is saved after the pass.
    std::filesystem::path DigestCacheFile;

    TPrintEvent OnPrint;
    TProgressEvent OnProgress;
    TUpdateItemEvent OnBeginUpdateItem;
    TUpdateItemEvent OnEndUpdateItem;
    std::function<void(TUpdateManager& Sender)> OnFileBegin;
    std::function<void(TUpdateManager& Sender)> OnFileEnd;

    // One item's failure, whatever it is, never stops the pass.
    void DownloadBy(TutDownType ADownType);
    // Any thread: the running download fails and the pass ends after it.
    void Abort();
    // The items of the last DownloadBy that failed, in document order.
    const std::vector<TUpdateFailure>& Failures() const { return FFailures; }

private:
    // Checks the existing files that the pass's items name with a Code, on every core: for
    // each item index, whether its file is there and matches.
    std::vector<char> PrepareDigests(TutDownType ADownType, TDigestCache& ACache);
    void RunItem(const TUpdateItem& AItem, TDigestCache* ACache);

    const TServerInfo& FServerInfo;
    TUpdateSettings FSettings;
    std::mutex FToolLock; // guards FTool for Abort from another thread
    std::unique_ptr<TUpdateTool> FTool;
    std::atomic<bool> FAborted = false;
    std::vector<TUpdateFailure> FFailures;
};

} // namespace kelp
