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

namespace kelp {

class TServerInfo;

class TUpdateManager {
public:
    explicit TUpdateManager(TServerInfo& AServerInfo, TUpdateSettings ASettings = {});
    ~TUpdateManager();
    TUpdateManager(const TUpdateManager&) = delete;
    TUpdateManager& operator=(const TUpdateManager&) = delete;

    TServerInfo& ServerInfo() const { return FServerInfo; }

    std::filesystem::path HomePath;
    std::string RARDLLFile = "libunrar.so.5";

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

private:
    TServerInfo& FServerInfo;
    TUpdateSettings FSettings;
    std::mutex FToolLock; // guards FTool for Abort from another thread
    std::unique_ptr<TUpdateTool> FTool;
    std::atomic<bool> FAborted = false;
};

} // namespace kelp
