// The start-up pass's update steps: the launcher's own update, then the registration of the
// files fetched when needed and the system and background file updates. They run on the
// start-up worker; the bars and status lines are posted to the GUI thread.

#include "base/logger.h"
#include "format/serverlist/server_collections.h"
#include "format/serverlist/server_info.h"
#include "launcher/core/client_app.h"
#include "launcher/util/game_settings.h"
#include "launcher/util/update_settings.h"
#include "skin/form.h"
#include "update/digest_cache.h"
#include "update/file_down_manager.h"
#include "update/self_update.h"
#include "update/update_manager.h"

#include <chrono>
#include <stop_token>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kelp::launcher {
namespace {

// A download reports every piece it receives; the bars need no more than a few a second.
class ProgressThrottle {
public:
    // A true answer also restarts the 40 ms wait, so the caller should pass that report on. With a
    // total of 1000, reports at 0, 10 and 45 ms give true, false, true; one at 50 ms with done at
    // 1000 passes although only 5 ms have gone by. With a total of 0 the time alone decides.
    bool Due(std::int64_t total, std::int64_t done) {
        const auto now = std::chrono::steady_clock::now();
        // the last report always goes; an unknown total has no last
        if ((total <= 0 || done < total) && now - last_ < std::chrono::milliseconds(40))
            return false;
        last_ = now;
        return true;
    }

private:
    // Starts at the clock's epoch instead of the present, so the first report need not wait.
    std::chrono::steady_clock::time_point last_{};
};

// A tool's failed item is said in red; its other lines are progress.
TMessageType KindOfToolLine(std::string_view text) {
    return text.starts_with(TUpdateTool::kUpdateFailed) ? TMessageType::mtError
                                                        : TMessageType::mtNormal;
}

} // namespace

void TuClientApp::LogLibraryMissing(const std::string& reason) {
    if (!std::exchange(libraryMissingLogged_, true))
        TLogger::AddLog(reason);
}

std::unique_ptr<Job> TuClientApp::SelfUpdateJob(std::shared_ptr<const TServerInfo> doc) {
    if (doc->LoginVerURL().empty())
        return nullptr;
    return std::make_unique<FunctionJob>("自我更新", [this, doc](JobContext& context) {
        TSelfUpdateContext self;
        self.RunningExecutable = launch_.executable;
        self.GameFolder = launch_.gameFolder;
        self.Process = ::getpid();
        self.RARDLLFile = launch_.rarLibrary;
        self.FailedVersionFile =
            std::filesystem::path(SettingsFile(title_)).replace_extension(".failed-launcher");
        ReadUpdateSettings(self.Settings, SettingsFile(title_));
        self.OnPrint = [this](const std::string& text) { PostPrint(TMessageType::mtNormal, text); };
        auto throttle = std::make_shared<ProgressThrottle>();
        self.OnProgress = [this, throttle](const TUpdateItem&, std::int64_t total,
                                           std::int64_t done) {
            if (throttle->Due(total, done))
                Post([this, total, done] { Progress(total, done); });
        };
        TSelfUpdate update(*doc, std::move(self));
        const std::stop_callback stop(context.Stop(), [&update] { update.Abort(); });
        if (update.UpdateMySelf())
            context.EndSequence();
        context.ThrowIfStopped();
        if (update.Failure().empty())
            return;
        // the log has the reason; the player learns that this launcher stays
        if (update.LibraryMissing())
            libraryMissingLogged_ = true;
        updateFailure_ = update.LibraryMissing() ? "登录器更新失败：" + update.Failure()
                                                 : std::string("登录器更新失败，继续使用当前版本");
        PostPrint(TMessageType::mtError, updateFailure_);
    });
}

std::unique_ptr<Job> TuClientApp::FileUpdatesJob(std::shared_ptr<const TServerInfo> doc) {
    return std::make_unique<FunctionJob>("文件更新", [this, doc](JobContext& context) {
        const TUpdateItems& items = doc->UpdateItems();
        for (int i = 0; i < items.Count(); ++i) {
            const TUpdateItem& item = items[i];
            if (item.Enable() && item.DownType() == TutDownType::dtDownIfNeed)
                FFileDownManager->AddFile(item.FileName(), item.Url(), item.DownKind(), item.Zip(),
                                          false, item.Path());
        }
        std::string last;
        if (doc->SysFileCount() > 0)
            last = RunUpdatePass(*doc, TutDownType::dtSystem, context);
        if (doc->BgFileCount() > 0)
            last = RunUpdatePass(*doc, TutDownType::dtBackground, context);
        // a later step that went well must not leave an earlier failure out of sight
        if (last.empty() && !updateFailure_.empty())
            PostPrint(TMessageType::mtError, updateFailure_);
    });
}

std::string TuClientApp::RunUpdatePass(const TServerInfo& doc, TutDownType type,
                                       JobContext& context) {
    const bool system = type == TutDownType::dtSystem;
    TUpdateSettings settings;
    ReadUpdateSettings(settings, SettingsFile(title_));
    TUpdateManager manager(doc, settings);
    manager.HomePath = launch_.gameFolder;
    manager.RARDLLFile = launch_.rarLibrary;
    manager.DigestCacheFile = launch_.gameFolder / TDigestCache::kFileName;
    const int files = system ? doc.SysFileCount() : doc.BgFileCount();
    Post([this, files] { PassBegins(files); });
    auto throttle = std::make_shared<ProgressThrottle>();
    manager.OnFileBegin = [this](TUpdateManager&) { Post([this] { FileBegins(); }); };
    manager.OnProgress = [this, throttle](const TUpdateItem&, std::int64_t total,
                                          std::int64_t done) {
        if (throttle->Due(total, done))
            Post([this, total, done] { Progress(total, done); });
    };
    manager.OnBeginUpdateItem = [this](const TUpdateItem&, std::int64_t total) {
        Post([this, total] { ItemBegins(total); });
    };
    manager.OnEndUpdateItem = [this](const TUpdateItem&, std::int64_t) {
        Post([this] { ItemEnds(); });
    };
    manager.OnFileEnd = [this](TUpdateManager&) { Post([this] { FileEnds(); }); };
    manager.OnPrint = [this](const TUpdateItem&, const std::string& text) {
        PostPrint(KindOfToolLine(text), text);
    };
    const std::stop_callback stop(context.Stop(), [&manager] { manager.Abort(); });
    const std::string done = system ? "系统文件更新完成" : "后台文件更新完成";
    try {
        manager.DownloadBy(type);
        context.ThrowIfStopped();
    } catch (const JobStopped&) {
        throw;
    } catch (const std::exception& e) {
        const std::string failed = system ? "系统文件更新失败" : "后台文件更新失败";
        PostPrint(TMessageType::mtError, failed);
        if (system)
            TLogger::AddLog(std::string("系统文件更新出错:") + e.what());
        return updateFailure_ = failed;
    }
    const std::vector<TUpdateFailure>& failures = manager.Failures();
    if (failures.empty()) {
        PostPrint(TMessageType::mtNormal, done);
        return {};
    }
    const std::string counted = done + "，" + std::to_string(failures.size()) + " 项失败";
    std::string reasons;
    std::string missing;
    for (const TUpdateFailure& failure : failures) {
        // the missing library has a log line of its own
        reasons += (reasons.empty() ? " " : "; ") + failure.FileName + ": " +
                   (failure.LibraryMissing ? std::string("缺少 RAR 解压库") : failure.Reason);
        if (failure.LibraryMissing)
            missing = failure.Reason;
    }
    if (!missing.empty())
        LogLibraryMissing(missing);
    TLogger::AddLog(counted + ":" + reasons);
    // the player can do something about this one: say it where it stays in sight
    const std::string line = missing.empty() ? counted : counted + "（" + missing + "）";
    PostPrint(TMessageType::mtError, line);
    return updateFailure_ = line;
}

} // namespace kelp::launcher
