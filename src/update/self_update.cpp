#include "update/self_update.h"

#include "base/game_path.h"
#include "base/logger.h"
#include "base/md5.h"
#include "base/text_compare.h"
#include "base/utf.h"
#include "format/serverlist/server_info.h"
#include "update/failed_self_update.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace kelp {

namespace {

constexpr std::string_view kLogPrefix = "自我更新失败:";

// The download is complete but not the launcher the list names: fetching it again gives the same.
class TMismatch : public TUpdateError {
public:
    using TUpdateError::TUpdateError;
};

} // namespace

TSelfUpdate::TSelfUpdate(const TServerInfo& AServerInfo, TSelfUpdateContext AContext)
    : FServerInfo(AServerInfo)
    , FContext(std::move(AContext)) {}

bool TSelfUpdate::UpdateMySelf() {
    const TServerInfo& doc = FServerInfo;
    FFailure.clear();
    FLibraryMissing = false;
    if (doc.LoginVerURL().empty())
        return false;
    Print("正在检查登录器版本...");
    // a launcher that could not be checked would be run unchecked, and one without a digest
    // would be fetched again at every start
    if (!IsMd5Hex(doc.LoginVerMD5()))
        return Fail("服务器列表的LoginVerMD5不是32位十六进制摘要");
    if (doc.LoginVerFile().empty())
        return Fail("服务器列表没有给出LoginVerFile");
    TUpdateItem item;
    item.SetUrl(doc.LoginVerURL());
    item.SetZip(doc.LoginVerZip());
    item.SetDownKind(doc.LoginVerKind());
    item.SetPath("\\");
    item.SetFileName(doc.LoginVerFile());
    // the digest is the launcher's own: an archive is checked by the launcher it holds
    if (!doc.LoginVerZip())
        item.SetCode(doc.LoginVerMD5());
    try {
        std::unique_ptr<TUpdateTool> tool = TUpdateTool::CreateTool(item, FContext.Settings);
        if (!tool)
            return false;
        tool->HomePath = FContext.GameFolder;
        tool->RARDLLFile = FContext.RARDLLFile;
        tool->OnProgress = FContext.OnProgress;
        tool->OnPrint = [this](const TUpdateItem&, const std::string& AText) { Print(AText); };
        tool->OnCheckNeedUpdateEvent = [this, &doc](const TUpdateItem&, bool& ANeed) {
            ANeed = !SameText(Md5HexOfFile(FContext.RunningExecutable), doc.LoginVerMD5());
        };
        if (!tool->CheckNeedUpdate())
            return false;
        if (const auto failed = TFailedSelfUpdate::Read(FContext.FailedVersionFile);
            failed && failed->Names(doc.LoginVerURL(), doc.LoginVerMD5())) {
            TLogger::AddLog("自我更新跳过:" + doc.LoginVerURL() + " 上次下载的 " +
                            std::to_string(failed->Size) + " 字节不是LoginVerMD5 " +
                            doc.LoginVerMD5() +
                            " 所指的登录器; 服务器列表更改LoginVerURL或LoginVerMD5之前不再下载");
            return false;
        }
        {
            std::scoped_lock lock(FToolLock);
            if (FAborted)
                return false;
            FTool = tool.get();
        }
        const bool replaced = Replace(*tool);
        std::scoped_lock lock(FToolLock);
        FTool = nullptr;
        return replaced;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

bool TSelfUpdate::Replace(TUpdateTool& ATool) {
    const TServerInfo& doc = FServerInfo;
    std::int64_t size = 0;
    try {
        Print("正在下载新版登录器...");
        ATool.Prepare();
        if (!ATool.DownloadWithRetries())
            return Fail(ATool.LastError());
        std::error_code ec;
        size = static_cast<std::int64_t>(fs::file_size(ATool.TempFileName(), ec));
        if (!ATool.DownloadMatches()) {
            if (!ATool.FileISOk())
                return Fail("nothing was downloaded");
            RememberMismatch(size);
            return Fail("下载的文件摘要为" + ATool.DownloadDigest() + ",不是" + doc.LoginVerMD5());
        }
        // from here the download outlives the tool: the script moves it
        ATool.DeleteTempFile = false;
        std::vector<fs::path> sources;
        ATool.ExtractFiles(sources);
        // only its files move on: the archive itself is not needed any more
        if (doc.LoginVerZip())
            ATool.DeleteFile();
        const platform::ReplacementPlan plan = MakePlan(ATool, std::move(sources));
        Print("新版登录器已下载，正在重新启动...");
        {
            // a launcher that is closing must not come back
            std::scoped_lock lock(FToolLock);
            if (FAborted)
                throw TUpdateError("stopped");
            if (FContext.StartScript)
                FContext.StartScript(plan);
            else
                platform::StartReplacement(plan);
        }
        FPlan = plan;
        if (!FContext.FailedVersionFile.empty())
            TFailedSelfUpdate::Forget(FContext.FailedVersionFile);
        return true;
    } catch (const TMismatch& e) {
        ATool.DeleteTempFile = true;
        RememberMismatch(size);
        return Fail(e.what());
    } catch (const TRARLibraryMissing& e) {
        ATool.DeleteTempFile = true;
        FLibraryMissing = true;
        return Fail(e.what());
    } catch (const std::exception& e) {
        // nothing will move the download now
        ATool.DeleteTempFile = true;
        return Fail(e.what());
    }
}

platform::ReplacementPlan TSelfUpdate::MakePlan(const TUpdateTool& ATool,
                                                std::vector<fs::path> ASources) const {
    const TServerInfo& doc = FServerInfo;
    const GamePathResolver game(FContext.GameFolder);
    platform::ReplacementPlan plan;
    if (doc.LoginVerZip())
        for (const std::u16string& entry : ATool.FileList())
            plan.targets.push_back(game.Resolve(Utf16ToUtf8(entry)));
    else
        plan.targets.push_back(game.Resolve(doc.LoginVerFile()));
    plan.sources = std::move(ASources);
    plan.runningExecutable = FContext.RunningExecutable;
    plan.gameCopy = game.GameFolder() / FContext.RunningExecutable.filename();
    plan.programToStart = game.Resolve(doc.LoginVerFile());
    plan.extractFolder = ATool.ExtractPath();
    plan.temporaryFolder = fs::temp_directory_path();
    plan.process = FContext.Process;
    for (const fs::path& target : plan.targets)
        if (target == game.GameFolder() || fs::is_directory(target))
            throw TUpdateError(target.string() + " is a folder, not a launcher file");
    // the old launcher goes: the one that takes its place must be there and be the one named
    const auto program = std::find(plan.targets.begin(), plan.targets.end(), plan.programToStart);
    if (program == plan.targets.end())
        throw TMismatch("the download holds no " + doc.LoginVerFile());
    const fs::path& source = plan.sources[static_cast<std::size_t>(program - plan.targets.begin())];
    if (!SameText(Md5HexOfFile(source), doc.LoginVerMD5()))
        throw TMismatch("the launcher in the archive is not the one the list names");
    // runnable wherever it came from
    fs::permissions(source, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    return plan;
}

bool TSelfUpdate::Fail(const std::string& AReason) {
    FFailure = AReason;
    TLogger::AddLog(std::string(kLogPrefix) + AReason);
    return false;
}

void TSelfUpdate::RememberMismatch(std::int64_t ASize) const {
    if (FContext.FailedVersionFile.empty())
        return;
    try {
        TFailedSelfUpdate{FServerInfo.LoginVerURL(), FServerInfo.LoginVerMD5(), ASize}.Write(
            FContext.FailedVersionFile);
    } catch (const std::exception& e) {
        // only the next start's download depends on it
        TLogger::AddLog(std::string(kLogPrefix) + e.what());
    }
}

void TSelfUpdate::Print(const std::string& AText) const {
    if (FContext.OnPrint)
        FContext.OnPrint(AText);
}

// Shares its lock with the start of the script: either the flag is set first and Replace gives up,
// or the script has already been started when this gets the lock.
void TSelfUpdate::Abort() {
    std::scoped_lock lock(FToolLock);
    FAborted = true;
    if (FTool)
        FTool->Abort();
}

} // namespace kelp
