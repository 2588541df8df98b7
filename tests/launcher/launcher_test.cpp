/*
 * Checks the launcher against real files, windows and a child process: choosing and preparing a
 * game folder, the settings file, the clock monitor, and reading and showing the skin. Folder
 * tests work in a temporary directory that is made anew for each test. Skin tests generate a
 * launcher file, let a SkinReader read it and pass the result to a TMainForm. Window tests build a
 * controller, a splash form and a main form, join them, load the demo skin and look at the state
 * of the widgets.
 */
#include "base/fast_ini_file.h"
#include "base/format_error.h"
#include "demo_skin.h"
#include "format/launcher/launcher_file.h"
#include "format/launcher/launcher_writer.h"
#include "format/stream/skin_document.h"
#include "launcher/core/client_app.h"
#include "launcher/core/dir_choose_dialog.h"
#include "launcher/core/main_form.h"
#include "launcher/core/skin_reader.h"
#include "launcher/core/splash_form.h"
#include "launcher/util/game_folder.h"
#include "launcher/util/game_settings.h"
#include "launcher/util/kernel_monitor.h"
#include "launcher/util/message_box.h"
#include "launcher/util/update_settings.h"
#include "platform/process.h"
#include "same_skin.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/labels.h"
#include "skin/server_views.h"
#include "skin/skin_file.h"
#include "skin_test_util.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kelp::launcher {
namespace {

class Folder : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart; clearing the
        // directory first removes what an interrupted run with the same id left behind.
        dir_ = fs::temp_directory_path() / ("kelp-launcher-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Builds just enough for IsGameFolder: a data folder, Map, Wav and one image library holding a
    // single byte. It returns the folder so that the call can be used as an argument.
    fs::path MakeGame(const fs::path& folder, const char* data = "Data",
                      const char* library = "Prguse.wzl") {
        fs::create_directories(folder / data);
        fs::create_directories(folder / "Map");
        fs::create_directories(folder / "Wav");
        std::ofstream(folder / data / library) << "x";
        return folder;
    }
    fs::path dir_;
};

TEST_F(Folder, RecognisesGameFoldersInAnyLetterCase) {
    EXPECT_TRUE(IsGameFolder(MakeGame(dir_ / "a")));
    EXPECT_TRUE(IsGameFolder(MakeGame(dir_ / "b", "data", "PRGUSE.WIL")));
    fs::create_directories(dir_ / "c" / "Data");
    fs::create_directories(dir_ / "c" / "Map");
    EXPECT_FALSE(IsGameFolder(dir_ / "c"));
    EXPECT_TRUE(HasDataAndMap(dir_ / "c"));
    fs::create_directories(dir_ / "c" / "Wav");
    EXPECT_FALSE(IsGameFolder(dir_ / "c")); // no image library
}

TEST_F(Folder, FindsCandidatesProposesAndSearches) {
    const fs::path driveA = dir_ / "driveA", driveB = dir_ / "driveB";
    MakeGame(driveA / "Program Files" / "Brindle" / "Marrow");
    MakeGame(driveB / "deep" / "windows" / "Game");
    MakeGame(driveB / "Windows" / "Hidden");
    const std::vector<fs::path> drives = {driveA, driveB};
    // CandidateFolders finds the game under Program Files but neither of those on driveB, where
    // DeepSearch is tried below.
    EXPECT_EQ(CandidateFolders(drives), std::vector<fs::path>{WithSeparator(
                                            driveA / "Program Files" / "Brindle" / "Marrow")});
    const auto proposal = ProposeFolder(drives, "登录器");
    ASSERT_TRUE(proposal);
    // The proposal ends with a separator, so filename() is empty and the folder's name has to be
    // read from parent_path().
    EXPECT_EQ(proposal->filename(), "");
    EXPECT_EQ(proposal->parent_path().filename(), "登录器");

    std::vector<fs::path> found;
    std::atomic_bool stop = false;
    DeepSearch(
        driveB, [](const fs::path&) {}, [&found](const fs::path& f) { found.push_back(f); }, stop);
    // "windows" in another case is searched, "Windows" is not
    EXPECT_EQ(found, std::vector<fs::path>{WithSeparator(driveB / "deep" / "windows" / "Game")});
    // With the flag set beforehand, the search must report nothing, not even the folder it found a
    // moment ago.
    stop = true;
    found.clear();
    DeepSearch(
        driveB, [](const fs::path&) {}, [&found](const fs::path& f) { found.push_back(f); }, stop);
    EXPECT_TRUE(found.empty());
}

TEST_F(Folder, ValidationPreparesTheFolderAndCopiesTheLauncher) {
    const fs::path launcher = dir_ / "here" / "登录器";
    fs::create_directories(launcher.parent_path());
    std::ofstream(launcher) << "launcher";
    fs::create_directories(dir_ / "new");
    const auto chosen = ValidateGameFolder(dir_ / "new", launcher);
    ASSERT_TRUE(chosen);
    // The chosen folder is not the launcher's own, so the launcher is copied there and the caller
    // is told to relaunch. Choosing the launcher's own folder, as below, gives a result with
    // relaunch false, and a missing folder gives no result at all.
    EXPECT_TRUE(chosen->relaunch);
    EXPECT_EQ(chosen->gameFolder, WithSeparator(dir_ / "new"));
    for (const char* sub : {"data", "Map", "Wav"})
        EXPECT_TRUE(fs::is_directory(dir_ / "new" / sub)) << sub;
    EXPECT_TRUE(fs::exists(dir_ / "new" / "登录器"));
    const auto same = ValidateGameFolder(dir_ / "here", launcher);
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->relaunch);
    EXPECT_FALSE(ValidateGameFolder(dir_ / "gone", launcher));
    // quotes and "%" are quoted; a line break is refused before anything is copied
    fs::create_directories(dir_ / "it's 100%");
    EXPECT_TRUE(ValidateGameFolder(dir_ / "it's 100%", launcher)->relaunch);
    fs::create_directories(dir_ / "two\nlines");
    EXPECT_THROW(ValidateGameFolder(dir_ / "two\nlines", launcher), UnusableFolder);
    EXPECT_FALSE(fs::exists(dir_ / "two\nlines" / "登录器"));
}

TEST_F(Folder, TheDialogKeepsInvalidChoicesOpen) {
    const fs::path launcher = dir_ / "登录器";
    std::ofstream(launcher) << "launcher";
    TfrmDirChoose dialog(launcher, std::nullopt, {});
    QStringList warnings;
    // Records each message box and answers it with Ok for as long as the scope lives, so the
    // dialog can be driven without a user.
    const TMessageBoxResponderScope answer([&warnings](const TMessageBoxCall& call) {
        warnings << call.Caption + "|" + call.Text;
        return QMessageBox::Ok;
    });
    // true selects the new entry, so BtnOK judges this folder. The refused folder stays in the
    // list, which is why the count below is 2 after one more is added.
    dialog.AddFolder(dir_ / "vanished", true);
    dialog.show();
    dialog.BtnOK.click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("提示|　　选择目录不是有效的Quill根目录")));
    dialog.AddFolder(MakeGame(dir_ / "game"), true);
    EXPECT_EQ(dialog.ListClientDirs.count(), 2);
    dialog.AddFolder(dir_ / "game", false); // listed once only
    EXPECT_EQ(dialog.ListClientDirs.count(), 2);
    dialog.BtnOK.click();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(dialog.Result());
    EXPECT_TRUE(dialog.Result()->relaunch);
}

TEST_F(Folder, DeepSearchRunsBesideTheDialogAndLocksIt) {
    const fs::path launcher = dir_ / "登录器";
    std::ofstream(launcher) << "launcher";
    MakeGame(dir_ / "drive" / "x" / "Game");
    TfrmDirChoose dialog(launcher, std::nullopt, {dir_ / "drive"});
    dialog.show();
    // Set up before the click, so that a search that finishes quickly is still counted.
    QSignalSpy finished(&dialog, &TfrmDirChoose::SearchFinished);
    dialog.BtnSearch.click();
    EXPECT_FALSE(dialog.BtnOK.isEnabled());
    dialog.reject(); // cannot be closed while searching
    EXPECT_TRUE(dialog.isVisible());
    // The search is still going when click() returns, so its results are checked only after the
    // signal.
    ASSERT_TRUE(test::WaitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(dialog.BtnOK.isEnabled());
    EXPECT_EQ(dialog.LabSearch.text(), QStringLiteral("搜索完毕！"));
    EXPECT_EQ(dialog.ListClientDirs.count(), 1);
}

TEST_F(Folder, SettingsFileRoundTrip) {
    const fs::path file = dir_ / "登录器.ini";
    // a player whose umask lets the group write: the file is still the player's alone
    const mode_t umask = ::umask(002);
    // Puts the umask back however the test is left, because it belongs to the whole process and
    // would affect the tests that follow.
    struct RestoreUmask {
        mode_t mask;
        ~RestoreUmask() { ::umask(mask); }
    } restore{umask};
    GameSettings written;
    written.fullScreen = true;
    written.verticalSync = false;
    written.acceleration3D = true;
    written.width = 1280;
    written.height = 1024;
    WriteSettingsFile(written, file);
    {
        TFastIniFile ini(file);
        EXPECT_EQ(ini.ReadString("客户端", "分辨率", ""), "1280x1024");
        EXPECT_EQ(ini.ReadString("客户端", "窗口化", ""), "1");
        EXPECT_EQ(ini.ReadString("客户端", "垂直同步", ""), "0");
    }
    // A umask of 002 takes away only write access for others, so the owner-only rights have to
    // come from the writer itself.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    WriteSettingsFile(written, file); // the second OK of the settings dialog
    GameSettings read;
    ReadSettingsFile(read, file, {"800x600", "1024x768", "1280x1024"});
    EXPECT_TRUE(read.fullScreen);
    EXPECT_FALSE(read.verticalSync);
    EXPECT_TRUE(read.acceleration3D);
    EXPECT_EQ(read.Resolution(), "1280x1024");
    GameSettings limited;
    ReadSettingsFile(limited, file, {"800x600", "1024x768"}); // not an available mode
    EXPECT_EQ(limited.Resolution(), "1024x768");
    // 640x480 is left out, the second 1024x768 is merged with the first, and the two modes of
    // equal width are ordered by height.
    EXPECT_EQ(SortModes({{1024, 768}, {640, 480}, {800, 600}, {1024, 768}, {1024, 600}}),
              (std::vector<std::string>{"800x600", "1024x600", "1024x768"}));
}

// Update settings set by hand in the same file: sensible values are taken, others leave the
// defaults, and hosts must be web addresses.
TEST_F(Folder, UpdateSettingsFromTheSettingsFile) {
    const fs::path file = dir_ / "登录器.ini";
    // Creates the file with rights for its owner only, which matters because ReadUpdateSettings
    // ignores a file that others may write.
    WriteSettingsFile(GameSettings(), file);
    {
        TFastIniFile ini(file);
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"连接超时", "5"},
                 {"无数据超时", "0"}, // out of range
                 {"单个文件超时", "7200"},
                 {"尝试次数", "5"},
                 {"重试间隔毫秒", "soon"},
                 {"最大文件MB", "100"},
                 {"360分享服务", "https://share.example"},
                 {"相册服务", "file:///etc"}})
            ini.WriteString("更新", key, value);
        ini.UpdateFile();
    }
    TUpdateSettings read;
    ReadUpdateSettings(read, file);
    const TUpdateSettings defaults;
    EXPECT_EQ(read.ConnectTimeoutSeconds, 5);
    // A bad value costs only its own key: "0" here and "soon" further down leave the defaults,
    // while the keys around them are taken.
    EXPECT_EQ(read.StallTimeoutSeconds, defaults.StallTimeoutSeconds);
    EXPECT_EQ(read.FileTimeoutSeconds, 7200);
    EXPECT_EQ(read.DownloadAttempts, 5);
    EXPECT_EQ(read.RetryDelayMilliseconds, defaults.RetryDelayMilliseconds);
    // The file gives megabytes and the field holds bytes: 100 << 20 is 104857600.
    EXPECT_EQ(read.MaxFileSize, std::int64_t{100} << 20);
    EXPECT_EQ(read.Share360Host, "https://share.example");
    EXPECT_EQ(read.AlbumHost, "");
    // a file anyone may write decides nothing
    fs::permissions(file, fs::perms::others_write, fs::perm_options::add);
    TUpdateSettings untouched;
    ReadUpdateSettings(untouched, file);
    EXPECT_EQ(untouched.ConnectTimeoutSeconds, defaults.ConnectTimeoutSeconds);
}

TEST(KernelMonitor, ReportsClocksThatDisagree) {
    std::uint32_t tick = 1000;
    auto wall = std::chrono::system_clock::time_point{} + std::chrono::hours(1);
    // Both clocks are local variables read by reference, so step() decides exactly how far each
    // one moves and then calls the timer handler itself. No real time has to pass.
    TDMKernelMonitor monitor(
        nullptr, [&] { return tick; }, [&] { return wall; });
    QSignalSpy events(&monitor, &TDMKernelMonitor::KernelEvent);
    monitor.SetSpeed(true);
    EXPECT_TRUE(monitor.Speed());
    auto step = [&](int tickMs, int wallMs) {
        tick += static_cast<std::uint32_t>(tickMs);
        wall += std::chrono::milliseconds(wallMs);
        monitor.TimerExecTimer();
    };
    step(250, 260); // within 20 ms
    EXPECT_EQ(events.count(), 0);
    step(250, 280);
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events[0][0].toInt(), 10016);
    // The step before made the first disagreement, 280 against 250 ms. Five more bring the number
    // to six, and the sixth raises 10017 after its own 10016, so there are 1 + 5 + 1 = 7 events.
    for (int i = 0; i < 5; ++i)
        step(250, 400);
    ASSERT_EQ(events.count(), 7); // six 10016, then one 10017
    EXPECT_EQ(events[6][0].toInt(), 10017);
    step(250, 400);
    EXPECT_EQ(events.count(), 8); // counting starts again
    monitor.SetSpeed(false);
    EXPECT_FALSE(monitor.Speed());
}

// The skin of a generated launcher, read beside start-up as the launcher reads it.
class LauncherSkin : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kelp-launcher-skin-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        demo_ = samples::BuildDemoSkin();
        document_ = skin::SaveSkin(*demo_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Generate(const Bytes& document, const char* name = "登录器") {
        // Filler bytes are enough as a template, since the tests read the generated file but do
        // not run it.
        const Bytes launcherTemplate(4096, 0x90);
        GenerateLauncher(launcherTemplate, document, {}, "http://127.0.0.1/list.txt", dir_ / name);
        return dir_ / name;
    }

    struct Windows {
        // Members are initialised in this order, and main takes the address of splash, so splash
        // has to come first. SetMainForm then gives the splash its link back to main.
        TSplashForm_Login_FjordTern splash{QStringLiteral("测试登录器")};
        TMainForm* main = new TMainForm(&splash); // owned by the splash
        Windows() { splash.SetMainForm(main); }
    };

    fs::path dir_;
    std::unique_ptr<skin::TuForm> demo_;
    Bytes document_;
};

TEST_F(LauncherSkin, ReadBesideStartUpItIsThePayloadsSkin) {
    // The reader takes over the launcher file, ApplicationReady lets the pictures through, and
    // Take hands over the result, which can be done only once.
    SkinReader reader(LauncherFile(Generate(document_)));
    reader.ApplicationReady();
    SkinReader::Result read = reader.Take();
    EXPECT_TRUE(read.readError.empty()) << read.readError;
    EXPECT_EQ(read.skin.PicturesDecoded(), 18u);

    // One window gets the skin that was read ahead, the other the document's bytes. Both ways must
    // give the same skin, and the comparison must come to the same 18 as the pictures decoded.
    Windows ahead, plain;
    EXPECT_EQ(ahead.main->LoadFromSkinData(std::move(read.skin)), "");
    EXPECT_EQ(plain.main->LoadFromSkinData(document_), "");
    EXPECT_TRUE(ahead.main->SkinLoaded);
    EXPECT_EQ(test::ExpectSameSkin(*ahead.main, *plain.main), 18);
    EXPECT_EQ(ahead.splash.geometry(), plain.splash.geometry());
}

TEST_F(LauncherSkin, ASkinThatCannotBeReadIsReportedAndTheWindowStillComesUp) {
    const fs::path file = Generate(document_);
    // The record is read here, so the skin's offset is still known when the file is cut down to
    // the first 100 bytes of the skin.
    LauncherFile launcher(file);
    // the file loses its end after the record was read
    fs::resize_file(file, launcher.Record().skinOffset + 100);
    SkinReader reader(std::move(launcher));
    reader.ApplicationReady();
    SkinReader::Result read = reader.Take();
    EXPECT_EQ(read.readError, "the launcher file cannot be read");

    Windows windows;
    // The result of a failed read can still be passed on: loading it reports a problem, yet marks
    // the skin as loaded and leaves the form without skin children.
    EXPECT_NE(windows.main->LoadFromSkinData(std::move(read.skin)), "");
    EXPECT_TRUE(windows.main->SkinLoaded);
    EXPECT_TRUE(skin::SkinChildren(*windows.main).empty());
}

TEST_F(LauncherSkin, ABrokenSkinIsReportedAndWhatCameBeforeStays) {
    // Half of the component stream is packed into a complete document, so reading the file
    // succeeds and the problem shows only when the form loads the skin.
    const Bytes stream = WriteComponentStream(skin::WriteSkinObject(*demo_));
    const Bytes cut(stream.begin(),
                    stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
    SkinReader reader(LauncherFile(Generate(EncodeSkinDocument(cut))));
    reader.ApplicationReady();
    SkinReader::Result read = reader.Take();
    EXPECT_TRUE(read.readError.empty());

    Windows windows;
    const std::string problem = windows.main->LoadFromSkinData(std::move(read.skin));
    EXPECT_NE(problem, "");
    EXPECT_TRUE(windows.main->SkinLoaded);
    // Background comes before the cut, so it must exist with its picture although the load as a
    // whole reported a problem.
    const auto* background = windows.main->findChild<skin::TuImage*>(QStringLiteral("Background"));
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(background->GetPicture().Image().isNull());
}

// A start that ends early (a cancelled folder choice, a relaunch) ends its reading with it,
// whether the pictures were let through or not.
TEST_F(LauncherSkin, AReadingNobodyTakesEndsWithItsReader) {
    const fs::path file = Generate(document_);
    // Each pass destroys the reader without a Take, so the destructor itself has to end the
    // reading, even while the pictures still wait for ApplicationReady.
    for (const bool ready : {false, true}) {
        SkinReader reader{LauncherFile(file)};
        if (ready)
            reader.ApplicationReady();
    }
    SkinReader reader{LauncherFile(file)};
    // Take needs no ApplicationReady before it. The result can be handed over once, so a second
    // call is a logic error.
    reader.Take();
    EXPECT_THROW(reader.Take(), std::logic_error);
}

class Windows : public testing::Test {
protected:
    void SetUp() override { Open(std::nullopt); }
    // translucent: as the display says, or the given kind of display
    void Open(std::optional<bool> translucent) {
        // SetUp has already opened a pair of windows when a test calls Open again. The old splash,
        // and with it the old main form, goes before the controller is replaced.
        splash_.reset();
        controller_ = CreateController("测试登录器");
        splash_ = std::make_unique<TSplashForm_Login_FjordTern>(QStringLiteral("测试登录器"),
                                                                translucent);
        main_ = new TMainForm(splash_.get()); // owned by the splash
        splash_->SetMainForm(main_);
        controller_->SetMainForm(main_);
        auto demo = samples::BuildDemoSkin();
        problem_ = main_->LoadFromSkinData(skin::SaveSkin(*demo));
        splash_->show();
        main_->show();
    }
    void TearDown() override {
        // The windows are destroyed first, and only then is the application pointer cleared.
        splash_.reset();
        skin::SetApplication(nullptr);
    }
    std::shared_ptr<TuClientApp> controller_;
    std::unique_ptr<TSplashForm_Login_FjordTern> splash_;
    TMainForm* main_ = nullptr;
    std::string problem_;
};

TEST_F(Windows, SkinIsPreparedForTheLauncher) {
    EXPECT_TRUE(problem_.empty()) << problem_;
    EXPECT_TRUE(main_->SkinLoaded);
    // After loading, the start button is disabled and the info text empty, while the link button
    // already works.
    EXPECT_FALSE(main_->findChild<skin::TuStartBtton*>()->isEnabled());
    EXPECT_TRUE(main_->findChild<skin::TuURLButton*>()->isEnabled());
    EXPECT_TRUE(main_->findChild<skin::TuInfLable*>()->text().isEmpty());
    EXPECT_NE(controller_->TreeView.data(), nullptr);
    controller_->Print(TMessageType::mtError, QStringLiteral("连接失败"));
    const auto* info = main_->findChild<skin::TuInfLable*>();
    EXPECT_EQ(info->text(), QStringLiteral("连接失败"));
    EXPECT_EQ(info->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(Windows, StayOnTheSameRectangle) {
    splash_->move(120, 80);
    // The windows follow each other in both directions. The test waits because the second one may
    // move a little later than the first.
    EXPECT_TRUE(test::WaitUntil([&] { return main_->pos() == splash_->pos(); }));
    main_->move(300, 200);
    EXPECT_TRUE(test::WaitUntil([&] { return splash_->pos() == main_->pos(); }));
    EXPECT_EQ(splash_->size(), main_->size());
}

TEST_F(Windows, AnEndedGameClientBringsTheLauncherBack) {
    const auto child =
        platform::StartProcess("/bin/sh", {"-c", "exit 0"}, fs::temp_directory_path());
    // The list must end up empty, so the entry that is no number has to be dropped, as well as the
    // child once it has exited. The timer handler is called by hand until that has happened.
    controller_->StartedProcesses() = {"not a number", std::to_string(child)};
    splash_->showMinimized();
    ASSERT_TRUE(test::WaitUntil([&] {
        splash_->TimerTimer();
        return controller_->StartedProcesses().empty();
    }));
    EXPECT_FALSE(splash_->isMinimized());
}

// The demo skin's background has transparent, rounded corners over a form in the key colour.
TEST_F(Windows, OpaqueWindowsTakeTheShapeOfTheSkin) {
    Open(false);
    // Without translucency the window is cut to a region: the transparent corner falls outside it,
    // the panel and the tree inside, and the splash takes the same region.
    const QRegion shape = main_->mask();
    EXPECT_FALSE(shape.contains(QPoint(1, 1)));    // corner
    EXPECT_TRUE(shape.contains(QPoint(20, 385)));  // the panel
    EXPECT_TRUE(shape.contains(QPoint(100, 200))); // the tree
    EXPECT_EQ(splash_->mask(), shape);
    // the pictures stay in the launcher window, the splash draws nothing
    EXPECT_TRUE(main_->findChild<skin::TuImage*>()->isVisibleTo(main_));
    EXPECT_TRUE(splash_->Background().isNull());
}

TEST_F(Windows, TranslucentWindowsLetTheSplashDrawThePictures) {
    Open(true);
    EXPECT_TRUE(main_->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(main_->autoFillBackground()); // the form is in the key colour
    EXPECT_FALSE(main_->findChild<skin::TuImage*>()->isVisibleTo(main_));
    const QImage background = splash_->Background();
    ASSERT_FALSE(background.isNull());
    EXPECT_EQ(qAlpha(background.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(background.pixel(20, 385)), 255);
    // only the components take presses
    EXPECT_FALSE(main_->mask().contains(QPoint(20, 385)));
    // The tree stays in the mask, while the panel, which belongs to the mask of an opaque window,
    // is left out of this one.
    EXPECT_TRUE(main_->mask().contains(QPoint(100, 200)));
}

} // namespace
} // namespace kelp::launcher
