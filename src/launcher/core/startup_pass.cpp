// The controller's start-up pass: one worker runs the steps in order, and everything that
// touches the window is posted back to the GUI thread.

#include "base/game_path.h"
#include "base/logger.h"
#include "format/launcher/embedded_extract.h"
#include "format/launcher/launcher_file.h"
#include "format/serverlist/server_info.h"
#include "launcher/core/client_app.h"
#include "launcher/core/server_display.h"
#include "launcher/core/server_list_retrieval.h"
#include "launcher/core/setting_dialog.h"
#include "launcher/job/job_compositions.h"
#include "launcher/resources/download_manager.h"
#include "launcher/util/game_folder.h"
#include "launcher/util/protected_lists.h"
#include "platform/process.h"
#include "platform/shortcut.h"
#include "skin/form.h"

#include <QApplication>

#include <condition_variable>
#include <mutex>

namespace kelp::launcher {
namespace {

void Log(const std::string& line) {
    TLogger::AddLog(line);
}

} // namespace

// Work may run after the posting step has returned, so what it needs is captured by value or
// through a shared pointer, never by reference to a local.
void TuClientApp::Post(std::function<void()> work) {
    mailbox_.Post(std::move(work));
}

void TuClientApp::PostPrint(TMessageType type, const std::string& message) {
    Post([this, type, text = QString::fromStdString(message)] { Print(type, text); });
}

void TuClientApp::StartupPass() {
    FTimer.stop();
    if (startup_.Started())
        return;
    // the lists earlier runs left for clients that have ended since
    RemoveEndedProtectedLists(ProtectedListRecord(title_));
    // the screen is the GUI thread's to ask
    ServerListRequest request;
    request.lists = launch_.record.lists;
    request.gameFolder = launch_.gameFolder;
    request.settingsFile = SettingsFile(title_);
    request.screenModes = ListScreenModes();

    // what the steps leave for the ones after them and for the end of the pass
    struct Run {
        std::shared_ptr<const TServerInfo> document;
        bool usable = false;
    };
    auto run = std::make_shared<Run>();
    auto list = std::make_unique<ServerListJob>(request);
    const ServerListJob& listJob = *list;
    auto pass = std::make_unique<SequentialJob>("启动流程");
    pass->Add(std::move(list));
    pass->Add(std::make_unique<FunctionJob>(
        "显示服务器列表", [this, run, &listJob, modes = request.screenModes](JobContext& context) {
            const ServerListResult& result = listJob.Result();
            run->document = result.document;
            run->usable = result.usable;
            ShowServerList(result, modes);
            if (!run->usable)
                context.EndSequence();
        }));
    // a self-update that ends the pass has handed over to a newer launcher
    pass->Add(std::make_unique<DeferredJob>("自我更新", [this, run]() -> std::unique_ptr<Job> {
        if (hooks_.selfUpdate)
            return hooks_.selfUpdate(run->document);
        return SelfUpdateJob(run->document);
    }));
    pass->Add(std::make_unique<FunctionJob>(
        "释放游戏文件", [this, run](JobContext&) { ExtractEmbeddedFiles(*run->document); }));
    pass->Add(std::make_unique<FunctionJob>("创建快捷方式", [this, run](JobContext&) {
        CreateShortcut(run->document->CreateShortCut());
    }));
    pass->Add(std::make_unique<DeferredJob>("文件更新", [this, run]() -> std::unique_ptr<Job> {
        if (hooks_.fileUpdates)
            return hooks_.fileUpdates(run->document);
        return FileUpdatesJob(run->document);
    }));

    JobReports reports;
    reports.status = [this](TMessageType type, const std::string& text) { PostPrint(type, text); };
    reports.progress = [this](std::int64_t done, std::int64_t total) {
        Post([this, done, total] { Progress(total, done); });
    };
    reports.log = Log;
    startup_.Start(std::move(pass), std::move(reports), [this, run](Job& job) {
        // only the self-update ends a pass with a usable list early
        const bool replaced = run->usable && static_cast<SequentialJob&>(job).EndedEarly();
        switch (job.State()) {
        case JobState::Stopped:
            return; // the launcher is closing
        case JobState::Failed:
            // nothing may end the launcher from here: the player still has the window
            Log("启动流程出错:" + job.Error());
            PostPrint(TMessageType::mtError, "启动时出错：" + job.Error());
            Post([this] { FinishStartup(); });
            return;
        default:
            break;
        }
        if (replaced)
            Post([] { QApplication::quit(); });
        else if (run->usable)
            Post([this] {
                kernelMonitor_->SetSpeed(true);
                FinishStartup();
            });
        else
            Post([this] { FinishStartup(); });
    });
}

// RunLauncher calls this after the message loop has ended and before it stops the logger, since
// both workers write to the log.
void TuClientApp::Shutdown() {
    siteProbe_.Stop();
    startup_.Stop();
}

void TuClientApp::ShowServerList(const ServerListResult& list, std::vector<std::string> modes) {
    Post([this, doc = list.document, settings = list.settings, security = list.securityListPath,
          modes = std::move(modes)] {
        FServerInfo = doc;
        activeServers_.clear();
        settings_ = settings;
        // read again here: the player may have saved the settings while the list was on its way
        ReadSettingsFile(settings_, SettingsFile(title_), modes);
        if (!securityListPath_.empty() && securityListPath_ != security)
            RecordProtectedList(ProtectedListRecord(title_), securityListPath_, RunningClients());
        securityListPath_ = security;
        // a launcher that never reaches its end leaves it to the next start
        if (!security.empty())
            RecordProtectedList(ProtectedListRecord(title_), security,
                                {platform::CurrentProcess()});
        if (FMainForm)
            launcher::ShowServerList(*FMainForm, *FServerInfo);
        emit ServerListShown();
        ProbeResourceSites(*FServerInfo);
    });
}

void TuClientApp::ProbeResourceSites(const TServerInfo& doc) {
    if (siteProbe_.Started())
        return;
    if (!doc.EnabledMini() || doc.MiniURL().empty()) {
        StartResourceService({});
        return;
    }
    // the local server at once; the workers once a site answers, however late
    FResManager->StartSocekt();
    auto site = std::make_shared<std::string>();
    auto probe = std::make_unique<FunctionJob>(
        "资源站点测速",
        [this, site, sites = doc.MiniURL(), pause = siteProbePause_](JobContext& context) {
            for (;;) {
                *site = ChooseFastestSite(sites, Log, context.Stop());
                if (!site->empty() || context.StopRequested())
                    return;
                Log("没有可用的微端资源站点,稍后再试");
                Post([this] { emit ResourceSitesSilent(); });
                std::mutex lock;
                std::condition_variable_any never;
                std::unique_lock hold(lock);
                never.wait_for(hold, context.Stop(), pause, [] { return false; });
                if (context.StopRequested())
                    return;
            }
        });
    JobReports reports;
    reports.log = Log;
    siteProbe_.Start(std::move(probe), std::move(reports), [this, site](Job& job) {
        if (job.State() == JobState::Succeeded && !site->empty())
            Post([this, site] {
                resourceSite_ = *site;
                StartResourceService(resourceSite_);
                emit ResourceSiteChosen();
            });
    });
}

std::filesystem::path TuClientApp::ResourceFolder() const {
    return GamePathResolver(launch_.gameFolder).Resolve(FServerInfo->ResFolder());
}

// The password and the site are set before the version file is fetched, and the work is started
// last. An exception skips the calls left in the block, but StartSocekt() below still runs.
void TuClientApp::StartResourceService(const std::string& site) {
    if (!site.empty() && !launch_.gameFolder.empty()) {
        try {
            const std::filesystem::path folder = ResourceFolder();
            FResManager->SetPassword(FServerInfo->MiniPwd());
            FResManager->SetResSite(site);
            FResManager->DownLoadMiniClientVerFile(site, folder);
            FResManager->StartWork(12, 4);
        } catch (const std::exception& e) {
            Log(std::string("微端资源服务无法启动:") + e.what());
        }
    }
    FResManager->StartSocekt();
}

bool TuClientApp::MicroClientReady() {
    // a package without a site to fetch from would leave the game waiting for its files
    if (!FResManager->SocketWorking() || !FResManager->Working())
        return false;
    if (!FResManager->IsResVerFileRead() && !launch_.gameFolder.empty()) {
        try {
            FResManager->SetPassword(FServerInfo->MiniPwd());
            FResManager->LoadResVerPackFromFile(ResourceFolder() / "MiniVer.db");
        } catch (const std::exception& e) {
            Log(std::string("读取微端版本描述文件失败:") + e.what());
        }
    }
    return FResManager->IsResVerFileRead();
}

// Runs on the worker and therefore takes the pass's own document instead of FServerInfo, which the
// GUI thread sets. A failure is logged and the pass goes on.
void TuClientApp::ExtractEmbeddedFiles(const TServerInfo& doc) {
    try {
        const LauncherFile launcher(launch_.executable);
        const LauncherFile::Walk walk = launcher.Entries();
        // Nothing embedded means no status lines. A walk that met a problem goes on to the
        // extraction even when it found no entries.
        if (walk.entries.empty() && walk.problem.empty())
            return;
        PostPrint(TMessageType::mtNormal, "正在释放游戏文件...");
        const GamePathResolver game(launch_.gameFolder);
        kelp::ExtractEmbeddedFiles(launcher, game, doc.ResFolder(), Log);
        PostPrint(TMessageType::mtNormal, "游戏文件释放完成");
    } catch (const std::exception& e) {
        Log(std::string("释放内置文件失败:") + e.what());
    }
}

void TuClientApp::CreateShortcut(bool wanted) {
    if (!wanted || launch_.executable.empty())
        return;
    // A shortcut is made only for a launcher in the game folder itself. The separator matters: as
    // paths, /games/kelp and /games/kelp/ are not equal.
    if (WithSeparator(launch_.executable.parent_path()) != launch_.gameFolder)
        return;
    try {
        platform::CreateDesktopShortcut(platform::DesktopFolder(), title_, launch_.executable);
    } catch (const std::exception& e) {
        Log(std::string("创建桌面快捷方式失败:") + e.what());
    }
}

// Ends the pass for the window, after success, failure or an unusable list alike, but not after a
// stop or a self-update that quits. The flag is cleared first, so that slots called directly by
// the signal already see it false.
void TuClientApp::FinishStartup() {
    FAtCheckVer = false;
    emit StartupFinished();
}

} // namespace kelp::launcher
