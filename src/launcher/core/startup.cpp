#include "launcher/core/startup.h"

#include "base/format_error.h"
#include "base/logger.h"
#include "format/launcher/launcher_file.h"
#include "launcher/account/account_connection.h"
#include "launcher/core/client_app.h"
#include "launcher/core/dir_choose_dialog.h"
#include "launcher/core/main_form.h"
#include "launcher/core/server_display.h"
#include "launcher/core/setting_dialog.h"
#include "launcher/core/skin_reader.h"
#include "launcher/core/splash_form.h"
#include "launcher/util/test_hooks.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/scripts.h"
#include "skin/prepare_application.h"
#include "skin/progress_bar.h"
#include "skin/qt_translations.h"
#include "skin/server_views.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp::launcher {
namespace {

constexpr const char* kInstancePrefix = "_Kelp_LOGIN_";

// Before the application object exists; empty where the system does not say.
fs::path OwnExecutable() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

void Log(const std::string& line) {
    TLogger::AddLog(line);
}

int RefuseTemplate(const std::string& why) {
    const QString text = QStringLiteral("这个程序是登录器模板，不能直接运行。\n请用 SkinStudio 或 "
                                        "“kelp generate”把它生成为登录器。\n\n") +
                         QString::fromStdString(why);
    std::cerr << "login: this program is the launcher template; SkinStudio or \"kelp generate\" "
                 "turns it into a launcher ("
              << why << ")\n";
    if (!test_hooks::NoDialogs())
        QMessageBox::critical(nullptr, QStringLiteral("登录器"), text);
    return 1;
}

// Test hooks: report when the skin and the list are up; once the start-up pass is done, play the
// first server (the demo), take a picture of the screen, end.
void ArmTestHooks(TSplashForm_Login_FjordTern& splash, TMainForm& main, TuClientApp& controller,
                  const QElapsedTimer& clock) {
    if (test_hooks::ReportSkin()) {
        std::cout << "skin applied after " << clock.elapsed() << " ms" << std::endl;
        QObject::connect(&controller, &TuClientApp::ServerListShown, &main, [clock] {
            std::cout << "server list shown after " << clock.elapsed() << " ms" << std::endl;
        });
    }
    const QString shot = test_hooks::ScreenshotFile();
    const bool play = test_hooks::Autoplay();
    auto end = [&splash, &main, shot] {
        if (!shot.isEmpty()) {
            QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
                0, main.x(), main.y(), main.width(), main.height());
            if (picture.isNull() || picture.toImage().allGray())
                picture = main.grab();
            picture.save(shot, "PNG");
            std::cout << "screenshot " << shot.toStdString() << std::endl;
        }
        splash.close();
        QApplication::quit();
    };
    if (test_hooks::ExitAfterSkin()) {
        QTimer::singleShot(0, &main, end);
        return;
    }
    if (!shot.isEmpty() && test_hooks::ScreenshotDuringUpdate()) {
        auto* watch = new QTimer(&main);
        QObject::connect(watch, &QTimer::timeout, &main, [&main, watch, end] {
            const auto partWay = [](const QProgressBar* bar) {
                return bar && bar->value() > bar->minimum() && bar->value() < bar->maximum();
            };
            if (partWay(main.findChild<skin::TuCurProgressBar*>()) &&
                partWay(main.findChild<skin::TuAllProgressBar*>())) {
                watch->stop();
                end();
            }
        });
        watch->start(50);
        return;
    }
    if (shot.isEmpty() && !play)
        return;
    QObject::connect(
        &controller, &TuClientApp::StartupFinished, &main, [&controller, &main, shot, play, end] {
            // the browser needs a moment for its first frame
            if (!shot.isEmpty())
                QTimer::singleShot(3000, &main, end);
            if (!play || !controller.TreeView || !controller.TreeView->topLevelItemCount())
                return;
            // the start button is the player's once the login server answers
            auto* connection = &controller.Connection();
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(
                connection, &TAccountConnection::ConnectedToServer, &main, [&controller, once] {
                    QObject::disconnect(*once);
                    controller.StartGame();
                    std::cout << "game client started: " << controller.StartedProcesses().size()
                              << std::endl;
                });
            controller.ChooseServer(ServerOf(controller.TreeView->topLevelItem(0)->child(0)));
        });
}

} // namespace

int RunLauncher(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    skin::PrepareApplication();
    // The payload and the instance lock need no application object: a second start ends
    // without one, and the skin's reading starts before it is made.
    std::optional<QApplication> app;
    // every window this program shows, Qt's own dialogs included, speaks Chinese
    const auto makeApp = [&app, &argc, argv] {
        app.emplace(argc, argv);
        skin::InstallQtTranslations(*app);
    };
    fs::path executable = OwnExecutable();
    if (executable.empty()) {
        makeApp();
        executable = QCoreApplication::applicationFilePath().toStdString();
    }

    // 1-2: the title from the payload, and the instance name from the title
    std::optional<LauncherFile> launcher;
    try {
        launcher.emplace(executable);
    } catch (const FormatError& e) {
        if (!app)
            makeApp();
        return RefuseTemplate(e.what());
    }
    const std::string title = launcher->Record().name;
    const std::string instance = kInstancePrefix + title;

    // 3: a second start of this title brings the running launchers forward and ends
    std::unique_ptr<platform::InstanceLock> lock;
    std::string lockProblem; // no lock to be had: the launcher runs on, and says so
    try {
        lock = platform::InstanceLock::Acquire(instance);
    } catch (const std::system_error& e) {
        lockProblem = e.what();
    }
    if (!lock && lockProblem.empty()) {
        const int raised = platform::InstanceLock::RaiseRunningInstances(kInstancePrefix);
        std::cout << "login: " << title << " is already running" << std::endl;
        if (raised == 0 && !test_hooks::NoDialogs()) {
            // the other one cannot come forward: the player must still hear of it
            if (!app)
                makeApp();
            QMessageBox::information(nullptr, QString::fromStdString(title),
                                     QStringLiteral("登录器已经在运行，请在任务栏中找到它。"));
        }
        return 0;
    }

    // The skin is read, and its pictures decoded, while the windows are being prepared.
    SkinReader skinReader(*launcher);
    // Fontconfig reads every configuration file of the system before the first text is
    // measured, a good part of the way to the skin on screen. It needs no application object
    // and Qt's font database is thread-safe, so both are filled beside everything else.
    std::jthread fontconfig([] { FcInit(); });
    if (!app)
        makeApp();
    skinReader.ApplicationReady();
    std::jthread fonts([&fontconfig] {
        fontconfig.join();
        QFontDatabase::families();
    });
    // 4: the display needs no change on Linux; the skin looks at its depth when applied

    // 5-7: the controller, then the application's title
    std::shared_ptr<TuClientApp> controller = CreateController(title);
    QApplication::setApplicationDisplayName(QString::fromStdString(title));

    // 8: started from elsewhere, work from the launcher's own folder
    std::error_code ec;
    fs::current_path(executable.parent_path(), ec);

    // 9: the game folder, or a relaunch from it
    const std::optional<ChosenFolder> game = SearchGameFolder(executable, title);
    if (!game)
        return 0; // cancelled: this launcher ends here, with nothing else to end on Linux
    if (game->relaunch) {
        try {
            platform::RunScript(platform::RelocationScript(
                executable, fs::path(game->gameFolder) / executable.filename(), ::getpid()));
        } catch (const std::exception& e) {
            // the player must not be left with nothing on the screen
            std::cerr << "login: " << e.what() << "\n";
            if (!test_hooks::NoDialogs())
                QMessageBox::critical(
                    nullptr, QString::fromStdString(title),
                    QStringLiteral(
                        "无法从游戏目录重新启动登录器：%1\n请直接运行游戏目录中的登录器。")
                        .arg(QString::fromStdString(e.what())));
            return 1;
        }
        return 0;
    }

    // 10-11: the log beside the launcher; the firewall when running from the game folder
    TLoggerThread::Start(executable.parent_path() / "Log");
    if (WithSeparator(executable.parent_path()) == game->gameFolder)
        platform::AddFirewallException("KelpLogin", executable, Log);

    // 12: the windows, splash first
    int status = 0;
    {
        TSplashForm_Login_FjordTern splash(QString::fromStdString(title));
        TMainForm main(&splash);
        splash.SetMainForm(&main);
        controller->SetMainForm(&main);
        controller->SetLaunchContext({executable, game->gameFolder, launcher->Record()});
        TFrmSetting settings(&main);
        controller->SetSettingsDialog(&settings);
        if (!lockProblem.empty()) {
            std::cerr << "login: " << lockProblem << "\n";
            Log("无法确认登录器是否已在运行:" + lockProblem);
            if (!test_hooks::NoDialogs())
                QMessageBox::warning(
                    nullptr, QString::fromStdString(title),
                    QStringLiteral("无法确认登录器是否已在运行（%1），登录器将继续运行。")
                        .arg(QString::fromStdString(lockProblem)));
        }
        if (lock)
            lock->Listen([&splash] {
                QMetaObject::invokeMethod(&splash, [&splash] {
                    splash.showNormal();
                    splash.raise();
                    splash.activateWindow();
                    splash.AlginMainForm();
                });
            });
        SkinReader::Result skin = skinReader.Take();
        if (!skin.readError.empty())
            Log("读取皮肤失败:" + skin.readError);
        const std::string problem = main.LoadFromSkinData(std::move(skin.skin));
        if (!problem.empty())
            Log("皮肤加载错误:" + problem);
        splash.show();
        main.show();
        splash.AlginMainForm();
        // the browser engine (tens of MiB) is started only once the list gives it a page
        controller->Open();
        ArmTestHooks(splash, main, *controller, clock);
        // 13
        status = QApplication::exec();
        lock.reset();
    }
    // 14: the start-up pass may still be on its way (a slow address): it logs, so it ends first
    controller->Shutdown();
    TLoggerThread::Stop();
    skin::SetApplication(nullptr);
    return status;
}

} // namespace kelp::launcher
