#include "update/update_manager.h"

#include "format/serverlist/server_collections.h"
#include "format/serverlist/server_info.h"

namespace kelp {

TUpdateManager::TUpdateManager(TServerInfo& AServerInfo, TUpdateSettings ASettings)
    : FServerInfo(AServerInfo)
    , FSettings(std::move(ASettings)) {}

TUpdateManager::~TUpdateManager() = default;

void TUpdateManager::DownloadBy(TutDownType ADownType) {
    TUpdateItems& items = FServerInfo.UpdateItems();
    for (int i = 0; i < items.Count() && !FAborted; ++i) {
        TUpdateItem& item = items[i];
        if (!item.Enable() || item.DownType() != ADownType)
            continue;
        if (OnFileBegin)
            OnFileBegin(*this);
        try {
            std::unique_ptr<TUpdateTool> tool = TUpdateTool::CreateTool(item, FSettings);
            if (tool) {
                tool->HomePath = HomePath;
                tool->ResourcePath = FServerInfo.ResFolder();
                tool->RARDLLFile = RARDLLFile;
                TUpdateTool& active = *tool;
                tool->OnBegin = [this, &active](TUpdateItem& AItem) {
                    if (OnBeginUpdateItem)
                        OnBeginUpdateItem(AItem, active.Size());
                };
                tool->OnEnd = [this, &active](TUpdateItem& AItem) {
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
        {
            std::scoped_lock lock(FToolLock);
            FTool.reset();
        }
        if (OnFileEnd)
            OnFileEnd(*this);
    }
}

void TUpdateManager::Abort() {
    FAborted = true;
    std::scoped_lock lock(FToolLock);
    if (FTool)
        FTool->Abort();
}

} // namespace kelp
