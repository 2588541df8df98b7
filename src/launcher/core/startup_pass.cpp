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
#include "launcher/util/game_folder.h"
#include "platform/process.h"
#include "platform/shortcut.h"
#include "skin/form.h"

#include <QApplication>

namespace kelp::launcher {
namespace {

void Log(const std::string& line) {
    TLogger::AddLog(line);
}

} // namespace

void TuClientApp::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TuClientApp::PostPrint(TMessageType type, const std::string& message) {
    Post([this, type, text = QString::fromStdString(message)] { Print(type, text); });
}

void TuClientApp::StartupPass() {
    FTimer.stop();
    if (worker_.joinable())
        return;
    // the screen is the GUI thread's to ask
    worker_ = std::thread(&TuClientApp::RunStartupSteps, this, ListScreenModes());
}

void TuClientApp::Shutdown() {
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void TuClientApp::RunStartupSteps(std::vector<std::string> modes) {
    try {
        StartupSteps(std::move(modes));
    } catch (const std::exception& e) {
        // nothing may end the launcher from here: the player still has the window
        Log(std::string("启动流程出错:") + e.what());
        PostPrint(TMessageType::mtError, std::string("启动时出错：") + e.what());
        Post([this] { FinishStartup(); });
    }
}

void TuClientApp::StartupSteps(std::vector<std::string> modes) {
    ServerListRequest request;
    request.lists = launch_.record.lists;
    request.gameFolder = launch_.gameFolder;
    request.settingsFile = SettingsFile(title_);
    request.screenModes = std::move(modes);
    request.stop = &stop_;
    ServerListResult list = RetrieveServerList(
        request, [this](TMessageType type, const std::string& text) { PostPrint(type, text); },
        Log);
    if (stop_)
        return;
    const bool usable = list.usable;
    const std::shared_ptr<const TServerInfo> doc(std::move(list.document));
    Post([this, doc, settings = list.settings, security = list.securityListPath,
          site = list.resourceSite, screenModes = request.screenModes] {
        // the worker only reads the document from here on; the GUI thread owns the rest
        FServerInfo = std::const_pointer_cast<TServerInfo>(doc);
        settings_ = settings;
        // read again here: the player may have saved the settings while the list was on its way
        ReadSettingsFile(settings_, SettingsFile(title_), screenModes);
        securityListPath_ = security;
        resourceSite_ = site;
        if (FMainForm)
            ShowServerList(*FMainForm, *FServerInfo);
        emit ServerListShown();
    });
    if (!usable) {
        Post([this] { FinishStartup(); });
        return;
    }
    if (hooks_.selfUpdate && hooks_.selfUpdate(*doc)) {
        Post([] { QApplication::quit(); });
        return;
    }
    ExtractEmbeddedFiles(*doc);
    CreateShortcut(doc->CreateShortCut());
    if (hooks_.fileUpdates && !stop_)
        hooks_.fileUpdates(*doc);
    Post([this] {
        kernelMonitor_->SetSpeed(true);
        FinishStartup();
    });
}

void TuClientApp::ExtractEmbeddedFiles(const TServerInfo& doc) {
    try {
        const LauncherFile launcher(launch_.executable);
        const LauncherFile::Walk walk = launcher.Entries();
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
    if (WithSeparator(launch_.executable.parent_path()) != launch_.gameFolder)
        return;
    try {
        platform::CreateDesktopShortcut(platform::DesktopFolder(), title_, launch_.executable);
    } catch (const std::exception& e) {
        Log(std::string("创建桌面快捷方式失败:") + e.what());
    }
}

void TuClientApp::FinishStartup() {
    FAtCheckVer = false;
    emit StartupFinished();
}

} // namespace kelp::launcher
