// The controller against a real web server: fetching the server list with its backups,
// showing it in the skin, choosing a server and starting the game client.

#include "base/logger.h"
#include "base/md5.h"
#include "demo_skin.h"
#include "file_text.h"
#include "format/launcher/launcher_writer.h"
#include "format/launcher/start_record.h"
#include "format/resources/mini_res_frames.h"
#include "format/resources/mini_site_builder.h"
#include "format/serverlist/server_info.h"
#include "format/serverlist/server_list_text.h"
#include "launcher/account/account_texts.h"
#include "launcher/core/client_app.h"
#include "launcher/core/dotted_address.h"
#include "launcher/core/main_form.h"
#include "launcher/core/server_display.h"
#include "launcher/core/server_list_retrieval.h"
#include "launcher/core/splash_form.h"
#include "launcher/resources/download_manager.h"
#include "launcher/util/message_box.h"
#include "login_server_process.h"
#include "loopback.h"
#include "nginx_server.h"
#include "platform/process.h"
#include "scoped_env.h"
#include "skin/image_button.h"
#include "skin/labels.h"
#include "skin/progress_bar.h"
#include "skin/qt_translations.h"
#include "skin/server_views.h"
#include "skin/skin_file.h"
#include "skin_test_util.h"
#include "temp_folder.h"
#include "update/file_down_manager.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp::launcher {
namespace {

// Two groups (one spelt in two letter cases) and four servers: two reach the login server on
// loginPort, one has no address, one refuses connections.
std::string DemoList(int loginPort, int maxClient = 3, const std::string& client = "client.sh") {
    TServerInfo info;
    // The order of the rows matters: the drop-down lists them in this order, so index 0 is 电信一区,
    // and the tree takes its groups in order of first appearance. Only the first row has a key,
    // which lets a test see that the key follows the chosen server.
    const struct {
        const char *group, *name, *host;
        int port;
        const char* key;
    } servers[] = {{"电信区", "电信一区", "127.0.0.1", loginPort, "12345"},
                   {"Kelp", "网通一区", "localhost", loginPort, ""},
                   {"KELP", "网通二区", "", 0, ""},
                   {"电信区", "电信二区", "127.0.0.1", test::RefusedLoopbackPort(), ""}};
    for (const auto& s : servers) {
        TServerItem& item = info.ServerList().Add();
        item.SetGroupName(s.group);
        item.SetDisplayName(s.name);
        item.SetServerName(std::string(s.name) + "-S");
        item.SetHost(s.host);
        item.SetPort(s.port);
        item.SetKey(s.key);
    }
    info.SetHomeURL("http://home.example/");
    info.SetPayURL("http://pay.example/");
    info.SetLoginURL("about:blank");
    // The folder is spelt with a Windows separator, yet the tests expect a plain "Res" folder
    // below the game folder.
    info.SetResFolder("Res\\");
    info.SetMaxClient(static_cast<std::uint8_t>(maxClient));
    info.SetClientFileName(client);
    info.SetFullScreen(true);
    info.SetDisplaySize(TDisplaySize::ds800);
    info.SecurityFiles().Add().SetFileName("Data\\Prguse.wzl");
    return ServerListPage(EncodeServerList(info));
}

// Gives an address that fails at once on connecting, so a test can force the step to the next list
// without waiting for a time-out.
std::string Refused() {
    return "http://127.0.0.1:" + std::to_string(test::RefusedLoopbackPort()) + "/list.html";
}

// Calls RetrieveServerList directly, without windows or a controller, against pages served by a
// real web server. Each test names up to three addresses and then checks the result, the messages
// meant for the player and the log.
class Retrieval : public testing::Test {
protected:
    // Three pages cover the ways an answer can turn out: a good list, a login portal's page with
    // no list in it, and a proper list page sealed under another password. The last two are
    // delivered without a transport error, so only reading the content reveals that they are
    // unusable.
    void SetUp() override {
        std::ofstream(web_.Root() / "list.html") << DemoList(7000);
        std::ofstream(web_.Root() / "portal.html") << "<html><body>请先登录网络</body></html>";
        std::ofstream(web_.Root() / "wrong.html")
            << ServerListPage(EncodeServerList(TServerInfo(), "another password"));
        request_.gameFolder = game_.Path();
        request_.settingsFile = game_.Path() / "settings.ini";
        request_.screenModes = {"800x600", "1024x768"};
    }
    // Messages are cleared for each run, but the log keeps growing over the whole test. A test
    // with several runs therefore finds the earliest failure of them all in log_.front().
    ServerListResult Run(std::array<std::string, 3> lists) {
        request_.lists = std::move(lists);
        messages_.clear();
        return RetrieveServerList(
            request_, [this](TMessageType, const std::string& text) { messages_.push_back(text); },
            [this](const std::string& line) { log_.push_back(line); });
    }
    test::NginxServer web_;
    test::TempFolder game_;
    ServerListRequest request_;
    std::vector<std::string> messages_, log_;
};

// Each row gives three addresses, the messages expected on the way and whether a list is found.
// Row four walks the full chain: a missing page gives the first message, the page under another
// password the second, and the third address then delivers the list.
TEST_F(Retrieval, FallsBackThroughTheBackups) {
    const std::string main = "获取主服务器列表信息失败,正在尝试获取1号备用列表";
    const std::string backup = "获取1号备用服务器列表信息失败,正在尝试获取2号备用列表";
    const std::string none = "无法获取服务器列表...";
    const struct {
        std::array<std::string, 3> lists;
        std::vector<std::string> messages; // before the final one
        bool usable;
    } cases[] = {
        {{web_.Url("/list.html"), Refused(), ""}, {}, true},
        {{Refused(), web_.Url("/list.html"), ""}, {main}, true},
        {{web_.Url("/portal.html"), web_.Url("/list.html"), ""}, {main}, true},
        {{web_.Url("/missing.html"), web_.Url("/wrong.html"), web_.Url("/list.html")},
         {main, backup},
         true},
        {{Refused(), "", Refused()}, {main, backup, none}, false},
    };
    for (const auto& c : cases) {
        const ServerListResult result = Run(c.lists);
        // One more message than the row lists is expected, namely the final one, whose text is not
        // compared. The last row thus yields four messages: two for moving on, one for giving up
        // and the final one. Its empty second address counts as a failed backup and still produces
        // a message.
        ASSERT_EQ(messages_.size(), c.messages.size() + 1) << c.lists[0];
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(messages_[i], c.messages[i]);
        EXPECT_EQ(result.usable, c.usable);
        // The document is dereferenced for failed runs too, so a result without a usable list must
        // still carry an empty document.
        EXPECT_EQ(result.document->ServerList().Count(), c.usable ? 4 : 0);
    }
    // every failed address is in the log with its reason
    EXPECT_NE(log_.front().find("Couldn't connect"), std::string::npos) << log_.front();
}

// A main address that keeps sending a byte now and then never stalls, yet gives way.
TEST_F(Retrieval, ASlowSenderGivesWayToTheBackup) {
    // This server keeps the transfer alive, so a check for silence alone would not end it. The
    // limit of one second has to apply to the whole transfer for the backup to get its turn.
    const test::TricklingServer slow;
    request_.timeoutSeconds = 1;
    const ServerListResult result =
        Run({"http://127.0.0.1:" + std::to_string(slow.Port()) + "/list.html",
             web_.Url("/list.html"), ""});
    EXPECT_TRUE(result.usable);
    ASSERT_FALSE(log_.empty());
    // Leaving out the first letter makes the check match both "Timed out" and "timed out".
    EXPECT_NE(log_.front().find("imed out"), std::string::npos) << log_.front();
    // A usable result leaves its protected-file list on disk outside the fixture's own folders, so
    // the test deletes it.
    fs::remove(result.securityListPath);
}

TEST_F(Retrieval, AppliesTheDocument) {
    std::ofstream(request_.settingsFile); // created empty: the document's values stay
    const ServerListResult result = Run({web_.Url("/list.html"), "", ""});
    ASSERT_TRUE(result.usable);
    EXPECT_TRUE(result.settings.fullScreen);
    // 800 by 600 comes from the ds800 value that DemoList puts into the document.
    EXPECT_EQ(result.settings.width, 800);
    EXPECT_EQ(result.settings.height, 600);
    EXPECT_TRUE(fs::is_directory(game_.Path() / "Res"));
    ASSERT_EQ(fs::path(result.securityListPath).extension(), ".dat");
    EXPECT_GT(fs::file_size(result.securityListPath), 0u);
    fs::remove(result.securityListPath);

    // the player's settings file wins over the document
    WriteSettingsFile(GameSettings{false, true, true, 1024, 768, "wine"}, request_.settingsFile);
    // The second run reads the same document, but the settings file now holds windowed mode and
    // 1024 by 768. The new values can only have come from that file.
    const ServerListResult again = Run({web_.Url("/list.html"), "", ""});
    EXPECT_FALSE(again.settings.fullScreen);
    EXPECT_EQ(again.settings.width, 1024);
    fs::remove(again.securityListPath);
}

// The two sources are told apart by their size: the built-in list has 3 servers and the one on the
// web server 4. A good second address is supplied on purpose, so a wrong fall-through would show
// as 4. No message at all is expected, not even a final one.
TEST_F(Retrieval, LocalMeansTheBuiltInList) {
    for (const std::string first : {"local", ""}) {
        const ServerListResult result = Run({first, web_.Url("/list.html"), Refused()});
        EXPECT_TRUE(result.usable);
        EXPECT_EQ(result.document->ServerList().Count(), 3);
        EXPECT_TRUE(messages_.empty());
    }
    // the keyword is case-sensitive: "Local" is an address, and a bad one
    EXPECT_EQ(Run({"Local", "", ""}).usable, false);
}

// The web server has no /mini folder in this fixture, so its reply is an error page. The site must
// win all the same, because the probe asks only whether a site answers.
TEST_F(Retrieval, FastestSiteCountsA404AsAnAnswer) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::RefusedLoopbackPort());
    const test::SilentListener silent;
    const std::string dead = "http://127.0.0.1:" + std::to_string(silent.Port());
    // the site that never answers is cancelled once another has answered
    const std::string sites = dead + "\n" + refused + "/\r\n" + web_.Url("/mini") + "\n\n";
    EXPECT_EQ(ChooseFastestSite(sites, nullptr), web_.Url("/mini/"));
    // none answers in time: refused, silent, or sending too slowly to finish
    const test::TricklingServer slow;
    const std::string trickle = "http://127.0.0.1:" + std::to_string(slow.Port());
    std::vector<std::string> log;
    // With no site answering, the result is an empty string, and each of the three sites leaves
    // one log line.
    EXPECT_EQ(ChooseFastestSite(
                  refused + "\n" + dead + "\n" + trickle,
                  [&](const std::string& line) { log.push_back(line); }, {}, 1),
              "");
    EXPECT_EQ(log.size(), 3u); // every failure, the time-outs among them
}

TEST(ServerChoice, DottedAddressesAreFoundAnywhere) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},  {"login.example.com", false},
        {"10.0.0.256", true}, {"256.1.1.1", true},
        {"1.2.3", false},     {"server-192.168.1.9", true},
        {"", false},
    };
    for (const auto& [host, dotted] : cases)
        EXPECT_EQ(HasDottedAddress(host), dotted) << host;
}

// The launcher's windows with the demo skin, the controller and a game folder with a fake
// client that records its command line and runs until released, so the launcher's own check
// for ended clients cannot take it away while a test still counts it.
class Controller : public testing::Test {
protected:
    // The order follows the dependencies: the main form is built on the splash form, and both the
    // splash form and the controller are then told about it. The skin must be loaded before a test
    // starts, since the helpers look up the widgets it creates. Some tests call this again after
    // TearDown to imitate a second launcher run over the same game folder and web server.
    void SetUp() override {
        controller_ = CreateController(title_);
        splash_ = std::make_unique<TSplashForm_Login_FjordTern>(QString::fromStdString(title_));
        main_ = new TMainForm(splash_.get());
        splash_->SetMainForm(main_);
        controller_->SetMainForm(main_);
        auto demo = samples::BuildDemoSkin();
        main_->LoadFromSkinData(skin::SaveSkin(*demo));
        splash_->show();
        main_->show();
        // remove_all rather than remove, because one test puts a folder in the place of this file.
        fs::remove_all(SettingsFile(title_));
        ++generation_; // a client of the last set-up may still be on its way out
        WriteFakeClient(game_.Path() / "client.sh");
    }
    // Clients are released first so that their scripts end even if a test stopped early. The
    // windows go before the controller. Tests may call this themselves, and gtest then calls it
    // once more, so every step has to work when the pointers are already empty.
    void TearDown() override {
        ReleaseClients();
        splash_.reset();
        controller_.reset();
        skin::SetApplication(nullptr);
        fs::remove_all(SettingsFile(title_));
    }
    // Runs a whole start-up pass with one list address and no backups, and returns when the pass
    // has finished. The launcher path is left empty, so tests that need a launcher file or a
    // special context set up the launch themselves.
    void Start(const std::string& list) {
        PayloadRecord record;
        record.lists = {list, "", ""};
        controller_->SetLaunchContext({"", WithTrailing(game_.Path()), record});
        // The spy has to exist before Open, or a quick finish could go unseen. The minute allowed
        // covers downloads and time-outs within the pass.
        QSignalSpy finished(controller_.get(), &TuClientApp::StartupFinished);
        controller_->Open();
        ASSERT_TRUE(test::WaitUntil([&] { return finished.count() == 1; }, 60000));
    }
    // Appending an empty path adds the final separator: "/tmp/x" becomes "/tmp/x/".
    static fs::path WithTrailing(const fs::path& p) { return p / ""; }
    // The name changes with each SetUp, starting at "release1". The game folder outlives a
    // TearDown, so with a fixed name the file left by the previous round would end the next
    // round's clients at once.
    std::string ReleaseName() const { return "release" + std::to_string(generation_); }
    // It shares the test's output, which the test runner reads to the end: it ends with its
    // folder, and a minute after a test that crashed.
    void WriteFakeClient(const fs::path& file) const {
        // The script appends each argument as a line of args.txt, then polls every 0.05 s for its
        // release file. It also stops when its own file has gone, or after 1200 rounds, about a
        // minute. Because it appends, the number of lines tells how many clients have started.
        std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> args.txt\nn=0\n"
                            << "while [ ! -e " << ReleaseName()
                            << " ] && [ -e \"$0\" ] && [ $n -lt 1200 ]; do sleep 0.05; "
                               "n=$((n+1)); done\n";
        fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
    }
    // Opening the stream is enough, since the scripts test only whether the file exists.
    void ReleaseClients() const { std::ofstream(game_.Path() / ReleaseName()); }
    QString Status() const { return main_->findChild<skin::TuInfLable*>()->text(); }
    bool StartEnabled() const { return main_->findChild<skin::TuStartBtton*>()->isEnabled(); }
    // Sends a real mouse press to the tree's viewport, at the centre of the item, so the widget's
    // own handlers run as for a player. The text must match exactly one item at any depth; a name
    // that is both a group and a server would fail here.
    void PressOn(const QString& text) {
        auto* tree = main_->findChild<skin::TuTreeView*>();
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(found[0]).center());
    }
    // A missing file gives an empty list, so tests can poll this while the client is still
    // starting. A client started directly adds one line, its start record; one started through a
    // runner adds two.
    std::vector<std::string> Arguments() const {
        std::ifstream in(game_.Path() / "args.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The process number keeps test processes that run at the same time from sharing a settings
    // file or a shortcut name.
    const std::string title_ = "控制器测试" + std::to_string(::getpid());
    int generation_ = 0;
    // a temporary folder of its own: what the launcher leaves there is seen, and goes at the end
    test::TempFolder temporary_;
    // Declared after temporary_, whose path it needs, and therefore destroyed before it. The
    // members below are constructed with the variable already set.
    test::ScopedEnv tmpdir_{"TMPDIR", temporary_.Path().string()};
    test::NginxServer web_;
    test::TempFolder game_;
    // Needs game_ for its files, so it must stay declared after it.
    test::LoginServerProcess login_{game_.Path() / "accounts.txt", game_.Path() / "login.log"};
    std::shared_ptr<TuClientApp> controller_;
    std::unique_ptr<TSplashForm_Login_FjordTern> splash_;
    TMainForm* main_ = nullptr;
};

// Follows a player through one session: an item selected by the program, a server that is not
// open, a host name to resolve, a server that refuses, and at last a choice from the drop-down.
// Each step builds on the state left by the one before.
TEST_F(Controller, ShowsTheListAndChoosesAServer) {
    std::ofstream(web_.Root() / "list.html") << DemoList(login_.Port());
    // the drop-down is not listened to during the start-up pass
    emit main_->findChild<skin::TuServerCombobox*>()->activated(0);
    EXPECT_TRUE(Status().isEmpty());
    Start(web_.Url("/list.html"));
    // CheckVer is true while the start-up pass is running and false once it is over; the tests use
    // it to tell the two phases apart.
    EXPECT_FALSE(controller_->CheckVer());
    auto* tree = main_->findChild<skin::TuTreeView*>();
    ASSERT_EQ(tree->topLevelItemCount(), 2); // "Kelp" and "KELP" share a node
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("电信区"));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
    EXPECT_EQ(ServerTreeColour(*tree->topLevelItem(0)), QColor(255, 255, 0));
    auto* combo = main_->findChild<skin::TuServerCombobox*>();
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(StartEnabled()); // selecting the first item is not the player's choice
    // A link button is usable exactly when the document gave it an address. DemoList sets the
    // home, pay and login addresses.
    for (auto* link : main_->findChildren<skin::TuURLButton*>())
        EXPECT_EQ(link->isEnabled(), !link->URL.empty()) << link->URLKind;

    // a server without host or port only warns
    PressOn(QStringLiteral("网通二区"));
    EXPECT_FALSE(StartEnabled());
    EXPECT_EQ(Status(), QStringLiteral("该服务器暂未开放，请选择其他服务器"));
    // a host name is resolved first; the buttons follow the login server connection
    QSignalSpy chosen(controller_.get(), &TuClientApp::ServerChosen);
    // This server's host is "localhost", so the address checked below shows that the name was
    // resolved before the choice was announced.
    PressOn(QStringLiteral("网通一区"));
    ASSERT_TRUE(test::WaitUntil([&] { return chosen.count() == 1; }));
    EXPECT_EQ(controller_->Selected().address, "127.0.0.1");
    EXPECT_EQ(controller_->Selected().port, login_.Port());
    // The choice and the connection are separate steps: ServerChosen arrives first, and the start
    // button is enabled only when the login server has accepted the connection.
    ASSERT_TRUE(test::WaitUntil([&] { return StartEnabled(); }));
    EXPECT_EQ(Status(), AccountStatusTexts::Connected());
    // The chosen server is drawn in green, in contrast to the yellow of the group node checked
    // above.
    EXPECT_EQ(ServerTreeColour(*tree->topLevelItem(1)->child(0)), QColor(0, 255, 0));
    // a login server that refuses: the buttons go off again
    PressOn(QStringLiteral("电信二区"));
    ASSERT_TRUE(
        test::WaitUntil([&] { return Status() == AccountStatusTexts::ConnectionFailed(10061); }));
    EXPECT_FALSE(StartEnabled());
    // the drop-down, when the player picks from it
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    // Three choices since the spy was created: 网通一区, 电信二区 and now 电信一区. The press on the server
    // without an address came before the spy and is not part of this number.
    EXPECT_EQ(chosen.count(), 3);
    EXPECT_EQ(controller_->Selected().displayName, "电信一区");
    EXPECT_EQ(controller_->Selected().key, "12345");
    EXPECT_TRUE(test::WaitUntil([&] { return StartEnabled(); }));
}

// The list must appear without waiting for the resource sites. One of the two sites accepts
// connections but never answers, so a launcher that asked first would show the list late.
TEST_F(Controller, ShowsTheListBeforeAskingTheResourceSites) {
    const test::SilentListener silent;
    TServerInfo info;
    info.LoadFromString(DemoList(login_.Port()));
    info.SetEnabledMini(true);
    info.SetMiniURL("http://127.0.0.1:" + std::to_string(silent.Port()) + "\n" + web_.Url("/mini"));
    std::ofstream(web_.Root() / "list.html") << ServerListPage(EncodeServerList(info));
    QSignalSpy chosen(controller_.get(), &TuClientApp::ResourceSiteChosen);
    // Starts at -1 so that "the list was never shown" differs from the expected 0, which means it
    // was shown while no site had been chosen yet.
    int chosenWhenShown = -1;
    QObject::connect(controller_.get(), &TuClientApp::ServerListShown, controller_.get(),
                     [&] { chosenWhenShown = static_cast<int>(chosen.count()); });
    Start(web_.Url("/list.html"));
    EXPECT_EQ(chosenWhenShown, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return chosen.count() == 1; }));
    EXPECT_EQ(controller_->ResourceSite(), web_.Url("/mini/"));
    fs::remove(controller_->SecurityListPath());
}

// Fills the window directly instead of calling Start, so the pass never ends and CheckVer stays
// true throughout. In this state a pick in the drop-down is ignored, while a press in the tree is
// announced and leads to a connection.
TEST_F(Controller, DuringTheStartupPassOnlyTheTreeChooses) {
    TServerInfo info;
    info.LoadFromString(DemoList(login_.Port()));
    ShowServerList(*main_, info);
    ASSERT_TRUE(controller_->CheckVer());
    QSignalSpy chosen(controller_.get(), &TuClientApp::ServerChosen);
    emit main_->findChild<skin::TuServerCombobox*>()->activated(0);
    EXPECT_EQ(chosen.count(), 0);
    PressOn(QStringLiteral("电信一区"));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_TRUE(test::WaitUntil([&] { return StartEnabled(); }));
    // the selection itself waits for the pass to end
    const auto* tree = main_->findChild<skin::TuTreeView*>();
    EXPECT_TRUE(tree->selectedItems().isEmpty());
    // The tree's current item is still another one although 电信一区 was pressed, chosen and
    // connected, so code that runs during the pass must not take the chosen server from the tree.
    EXPECT_NE(tree->currentItem()->text(0), QStringLiteral("电信一区"));
}

TEST_F(Controller, AnUnreadableSettingsFileLeavesTheDocumentsValues) {
    fs::create_directories(SettingsFile(title_)); // a folder where the file should be
    std::ofstream(web_.Root() / "list.html") << DemoList(login_.Port());
    // The pass has to finish although the settings cannot be read. 800 and full screen are the
    // values of the document.
    Start(web_.Url("/list.html"));
    EXPECT_EQ(main_->findChild<skin::TuServerCombobox*>()->count(), 4);
    EXPECT_TRUE(controller_->Settings().fullScreen);
    EXPECT_EQ(controller_->Settings().width, 800);
}

TEST_F(Controller, AllAddressesFailing) {
    // Both backups are empty as well, so this is the complete failure: the pass still ends, the
    // window stays open and the player reads why the list is empty.
    Start(Refused());
    EXPECT_FALSE(controller_->CheckVer());
    EXPECT_EQ(main_->findChild<skin::TuTreeView*>()->topLevelItemCount(), 0);
    EXPECT_FALSE(StartEnabled());
    EXPECT_EQ(Status(), QStringLiteral("服务器列表为空，请稍后再试或联系游戏管理员"));
    EXPECT_TRUE(main_->isVisible());
}

// The list turns the micro client on: the resource service fetches the site's package, listens,
// and the game client learns its port; it is told what the kernel monitor sees and when the
// launcher closes, and closing asks first while it is connected. A package for another
// password leaves the micro client off.
TEST_F(Controller, MicroClientsGetTheResourceService) {
    // One small map file is enough for a site. It is put into a folder of its own so that the
    // launcher does not find it at its place in the game folder.
    test::WriteFile(game_.Path() / "original" / "Map" / "0.map", "a map");
    const std::vector<MiniSiteInput> inputs = {{"Map\\0.map", game_.Path() / "original/Map/0.map"}};
    BuildMiniSite(inputs, web_.Root() / "mini", "微端");
    // The site is built once, under the first password. The second round offers another one, so
    // the package still downloads but cannot be used.
    for (const char* password : {"微端", "别的"}) {
        SCOPED_TRACE(password);
        // Each round gets a new controller and new windows, while the web server and the game
        // folder stay. Replacing list.html below is what changes the password.
        TearDown();
        SetUp();
        TServerInfo info;
        info.LoadFromString(DemoList(login_.Port()));
        info.SetEnabledMini(true);
        info.SetMiniURL(web_.Url("/mini"));
        info.SetMiniPwd(password);
        std::ofstream(web_.Root() / "list.html") << ServerListPage(EncodeServerList(info));
        QSignalSpy fetched(&controller_->ResManager(), &TDownLoaderManager::ResVerPackFetched);
        Start(web_.Url("/list.html"));
        ASSERT_TRUE(test::WaitUntil([&] { return fetched.count() == 1; }));
        // Expected in both rounds: the file is stored whether or not the password fits, so its
        // presence alone does not mean that micro clients can run.
        EXPECT_TRUE(fs::exists(game_.Path() / "Res" / "MiniVer.db"));
        PressOn(QStringLiteral("电信一区"));
        ASSERT_TRUE(test::WaitUntil([&] { return StartEnabled(); }));
        // The first round's client has already written its line here. Without this, the wait for
        // one line would be met by the old record in the second round.
        fs::remove(game_.Path() / "args.txt");
        controller_->StartGame();
        ASSERT_TRUE(test::WaitUntil([&] { return Arguments().size() == 1; }));
        const StartRecord r = DecodeStartRecord(Arguments()[0]);
        fs::remove(r.protectedFileList);
        EXPECT_EQ(r.microClient, std::string(password) == "微端");
        // The port is passed to the client in both rounds, and only this flag depends on the
        // password. The service listens even when the package was refused.
        ASSERT_NE(r.resourcePort, 0);
        EXPECT_EQ(r.resourcePort, controller_->ResManager().GetPort());
    }

    // From here on the second round's controller is used, the one with the refused package;
    // connections and broadcasts must work there as well.
    QTcpSocket client;
    std::string received;
    QObject::connect(&client, &QTcpSocket::readyRead,
                     [&] { received += client.readAll().toStdString(); });
    client.connectToHost(QStringLiteral("127.0.0.128"), controller_->ResManager().GetPort());
    // Waiting for the service to count the client ensures that the broadcast below has a receiver.
    // Being connected on the client's side would not prove that yet.
    ASSERT_TRUE(test::WaitUntil([&] { return controller_->ResManager().GetClientCount() == 1; }));
    // Parses all the bytes received so far with a new parser on every call. A frame that arrives
    // in pieces is thus found once its last piece is there, and an earlier broadcast can still be
    // found later.
    const auto heard = [&](std::int32_t ident) {
        TMiniResFrameParser parser(MiniResFrameTextSize(ProcessCodec()));
        for (const std::string& text : parser.Append(received))
            if (const auto record = DecodeMiniResFrame(ProcessCodec(), text);
                record && TMiniResBroadcast::Unpack(*record).Ident == ident)
                return true;
        return false;
    };
    emit controller_->KernelMonitor().KernelEvent(TDMKernelMonitor::kAnomaly);
    EXPECT_TRUE(test::WaitUntil([&] { return heard(kSpeedAnomaly); }));

    QStringList asked;
    {
        // The scope ends right after CloseClient, so the answer "No" applies to this one question.
        const TMessageBoxResponderScope answer([&](const TMessageBoxCall& call) {
            asked << call.Text;
            return QMessageBox::No;
        });
        controller_->CloseClient();
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("关闭登陆器的同时客户端也将会被关闭，确定执行吗吗？"));
    EXPECT_TRUE(main_->isVisible()) << "closed although the player said no";
    // Shutting down is itself the event under test. The socket belongs to the test and not to the
    // fixture, so it is still there to receive the closing broadcast.
    TearDown();
    EXPECT_TRUE(test::WaitUntil([&] { return heard(kLauncherClosing); }));
}

// No resource site answers: a package left by an earlier run must not turn the micro client on,
// for nothing would fetch its files. The player is told and gets the full client; the probe
// goes on, and once a site answers the next client is a micro client.
TEST_F(Controller, NoMicroClientWhileNoResourceSiteAnswers) {
    test::WriteFile(game_.Path() / "original" / "Map" / "0.map", "a map");
    const std::vector<MiniSiteInput> inputs = {{"Map\\0.map", game_.Path() / "original/Map/0.map"}};
    BuildMiniSite(inputs, web_.Root() / "mini", "微端");
    fs::create_directories(game_.Path() / "Res");
    // Plays the part of an earlier run: a good package is already in the resource folder, so a
    // launcher that looked only at the disk would turn the micro client on.
    fs::copy_file(web_.Root() / "mini" / "MiniVer.db", game_.Path() / "Res" / "MiniVer.db");
    // a folder where the ping should be: the site answers 403 and counts as down
    const fs::path ping = web_.Root() / "mini" / "Resources" / "Ping";
    fs::remove(ping);
    fs::create_directories(ping);
    TServerInfo info;
    info.LoadFromString(DemoList(login_.Port()));
    info.SetEnabledMini(true);
    info.SetMiniURL(web_.Url("/mini"));
    info.SetMiniPwd("微端");
    std::ofstream(web_.Root() / "list.html") << ServerListPage(EncodeServerList(info));
    // Shortens the pause between two rounds of asking, so that the site's recovery is noticed
    // within the test's waiting time.
    controller_->SetSiteProbePause(std::chrono::milliseconds(200));
    QSignalSpy silent(controller_.get(), &TuClientApp::ResourceSitesSilent);
    QSignalSpy chosen(controller_.get(), &TuClientApp::ResourceSiteChosen);
    Start(web_.Url("/list.html"));
    // At least one, not exactly one, because the rounds repeat for as long as no site answers.
    ASSERT_TRUE(test::WaitUntil([&] { return silent.count() >= 1; }));
    PressOn(QStringLiteral("电信一区"));
    ASSERT_TRUE(test::WaitUntil([&] { return StartEnabled(); }));
    controller_->StartGame();
    ASSERT_TRUE(test::WaitUntil([&] { return Arguments().size() == 1; }));
    const StartRecord before = DecodeStartRecord(Arguments()[0]);
    EXPECT_FALSE(before.microClient);
    EXPECT_EQ(Status(), QStringLiteral("微端管理器遇到故障,将以无微端模式进行"));
    // The package must not even be asked for while the site counts as down.
    EXPECT_EQ(web_.Requests("/mini/MiniVer.db"), 0u);

    // The folder has to go before a file of the same name can take its place; from then on the
    // ping can be read and the site counts as up.
    fs::remove(ping);
    std::ofstream(ping) << "pong\n";
    QSignalSpy fetched(&controller_->ResManager(), &TDownLoaderManager::ResVerPackFetched);
    ASSERT_TRUE(test::WaitUntil([&] { return chosen.count() == 1 && fetched.count() == 1; }));
    EXPECT_EQ(controller_->ResourceSite(), web_.Url("/mini/"));
    // Taken after a site has been chosen, so any later increase would mean that the probe is still
    // running. The half second waited below is longer than two pauses of 200 ms.
    const std::size_t silentRounds = silent.count();
    controller_->StartGame();
    // Two lines because the first client's record is still in the file; the new one is at index 1.
    ASSERT_TRUE(test::WaitUntil([&] { return Arguments().size() == 2; }));
    const StartRecord after = DecodeStartRecord(Arguments()[1]);
    EXPECT_TRUE(after.microClient);
    EXPECT_EQ(after.resourcePort, controller_->ResManager().GetPort());
    // the probe has ended with its answer
    test::WaitUntil([] { return false; }, 500);
    EXPECT_EQ(static_cast<std::size_t>(silent.count()), silentRounds);
    fs::remove(before.protectedFileList);
}

// Login installs Qt's Chinese catalogue: the close question's buttons are not "Yes" and "No".
TEST_F(Controller, TheCloseQuestionAsksInChinese) {
    QTranslator* translator = skin::InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_TRUE(translator) << "Qt's Chinese catalogue (qt6-translations-l10n) is missing";
    // No start-up pass runs here. Starting the service and connecting one socket is enough to make
    // CloseClient ask its question.
    ASSERT_TRUE(controller_->ResManager().StartSocekt());
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.128"), controller_->ResManager().GetPort());
    ASSERT_TRUE(test::WaitUntil([&] { return controller_->ResManager().GetClientCount() == 1; }));

    QStringList buttons;
    // CloseClient blocks in the box's own event loop, so the answer must be queued beforehand; the
    // timer fires once that loop is running. The button texts are read before the click, because
    // the box closes with it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        box->button(QMessageBox::No)->click();
    });
    controller_->CloseClient(); // the real box, answered by the timer
    // The catalogue belongs to the whole application, so it is taken out again to leave later
    // tests with Qt's own texts.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_TRUE(main_->isVisible());
    ASSERT_EQ(buttons.size(), 2);
    for (const QString& text : buttons)
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) {
            // The range from 4E00 to 9FFF is the main Unicode block of Chinese characters. One
            // such character per button is enough, so the exact wording of the catalogue may
            // change.
            return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff;
        })) << text.toStdString();
}

// kelp serverlist template, published with kelp serverlist encode as an operator would, is a
// list a launcher runs on: its servers shown, its updates tried, and micro-client mode serving
// once it is switched on. Only the addresses are made local and the mode turned on.
TEST_F(Controller, TheListTemplateRunsALauncherPass) {
    const fs::path json = game_.Path() / "list.json";
    // KELP_CLI is set in single quotes, as are the paths below, because the commands pass through
    // the shell and a path may contain spaces.
    const std::string kelp = std::string("'") + KELP_CLI + "'";
    ASSERT_EQ(std::system((kelp + " serverlist template > '" + json.string() + "'").c_str()), 0);
    std::string text = test::ReadFile(json);
    EXPECT_EQ(text.find("NOT YET"), std::string::npos) << "the template says a part does not work";
    // Changes the first match only and fails if there is none. The searched texts include the JSON
    // spacing, so a change in how the template is written out shows up here instead of leaving a
    // value silently unchanged.
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("\"http://www.example.com/launcher/news.html\"", "\"about:blank\"");
    replace("\"EnabledMini\": false", "\"EnabledMini\": true");
    replace("\"MiniURL\": \"\"", "\"MiniURL\": \"" + web_.Url("/mini") + "\"");
    replace("\"MiniPwd\": \"\"", "\"MiniPwd\": \"微端\"");
    // Replaces each occurrence in turn. The loop ends because the local address put in does not
    // contain the text searched for.
    for (std::size_t at; (at = text.find("http://update.example.com/")) != std::string::npos;)
        text.replace(at, std::strlen("http://update.example.com/"), web_.Url("/"));
    test::WriteFile(json, text);
    ASSERT_EQ(std::system((kelp + " serverlist encode '" + json.string() + "' --html --out '" +
                           (web_.Root() / "list.html").string() + "'")
                              .c_str()),
              0);
    test::WriteFile(game_.Path() / "original" / "Map" / "0.map", "a map");
    const std::vector<MiniSiteInput> inputs = {{"Map\\0.map", game_.Path() / "original/Map/0.map"}};
    BuildMiniSite(inputs, web_.Root() / "mini", "微端");

    // Created before Start, since the package may arrive while the pass is still running.
    QSignalSpy fetched(&controller_->ResManager(), &TDownLoaderManager::ResVerPackFetched);
    Start(web_.Url("/list.html"));
    auto* tree = main_->findChild<skin::TuTreeView*>();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("电信专区"));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(controller_->MaxClient(), 3);
    EXPECT_EQ(controller_->FileDownManager().Count(), 1u); // the dtDownIfNeed item
    EXPECT_EQ(web_.Requests("/patch/mir2.rar", 1), 1u);    // the system update was asked for
    ASSERT_TRUE(test::WaitUntil([&] { return fetched.count() == 1; }));
    // The signal's argument says whether the package could be opened, which here proves that the
    // password written into the template reached the resource service.
    EXPECT_TRUE(fetched.at(0).at(0).toBool());
    EXPECT_EQ(controller_->ResourceSite(), web_.Url("/mini/"));
    // The template uses the folder "Resource", unlike DemoList with its "Res".
    EXPECT_TRUE(fs::exists(game_.Path() / "Resource" / "MiniVer.db"));
}

TEST_F(Controller, StartsTheGameClientWithItsRecord) {
    // The limit of 2 clients makes the cases below reachable with three calls: the first only
    // minimises the window, the second hides the launcher, and the third is refused.
    std::ofstream(web_.Root() / "list.html") << DemoList(login_.Port(), 2);
    Start(web_.Url("/list.html"));
    PressOn(QStringLiteral("电信一区"));
    ASSERT_TRUE(test::WaitUntil([&] { return StartEnabled(); }));
    QStringList boxes;
    const TMessageBoxResponderScope answer([&](const TMessageBoxCall& call) {
        boxes << call.Text;
        return QMessageBox::Ok;
    });

    controller_->StartGame();
    ASSERT_TRUE(test::WaitUntil([&] { return Arguments().size() == 1; }));
    // The record is the client's single argument. The checks below compare it with the chosen row
    // of DemoList and with the general settings of the document.
    const StartRecord r = DecodeStartRecord(Arguments()[0]);
    EXPECT_EQ(r.displayName, "电信一区");
    EXPECT_EQ(r.serverName, "电信一区-S");
    EXPECT_EQ(r.address, "127.0.0.1");
    EXPECT_EQ(r.port, login_.Port());
    EXPECT_EQ(r.key, "12345");
    EXPECT_EQ(r.resFolder, "Res\\");
    EXPECT_TRUE(r.fullScreen);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(r.height, 600);
    EXPECT_FALSE(r.microClient);
    EXPECT_EQ(r.homeURL, "http://home.example/");
    EXPECT_EQ(r.payURL, "http://pay.example/");
    EXPECT_EQ(r.protectedFileList, controller_->SecurityListPath());
    EXPECT_TRUE(fs::exists(r.protectedFileList));
    EXPECT_EQ(controller_->StartedProcesses().size(), 1u);
    EXPECT_TRUE(main_->isMinimized());

    controller_->StartGame(); // the second of two: the launcher goes away until one ends
    EXPECT_EQ(controller_->StartedProcesses().size(), 2u);
    EXPECT_FALSE(splash_->isVisible());
    controller_->StartGame(); // a third is refused
    EXPECT_EQ(controller_->StartedProcesses().size(), 2u);
    // The single message belongs to the third start; the two that succeeded asked nothing.
    EXPECT_EQ(boxes.size(), 1);
    ReleaseClients();
    // Calls the timer's handler directly on each round, so the check for ended clients does not
    // depend on the timer's interval. When the list of processes is empty, the launcher has to be
    // visible again.
    ASSERT_TRUE(test::WaitUntil([&] {
        splash_->TimerTimer();
        return controller_->StartedProcesses().empty();
    }));
    EXPECT_TRUE(splash_->isVisible());
    fs::remove(r.protectedFileList);
}

// Each start writes a protected-file list into the temporary folder. One no client reads goes
// when the launcher ends; one a client still reads goes at the first start after it has ended.
TEST_F(Controller, ProtectedFileListsGoOnceNoClientReadsThem) {
    // Counts files named tmp*.dat in the folder that TMPDIR points to. The bool expression adds 1
    // for a match and 0 otherwise.
    const auto lists = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(temporary_.Path()))
            count += entry.path().filename().string().starts_with("tmp") &&
                     entry.path().extension() == ".dat";
        return count;
    };
    // a client that runs until the test lets it go, and says when it has ended
    std::ofstream(web_.Root() / "list.html") << DemoList(login_.Port(), 3, "hold.sh");
    // This script waits for "go" and not for the release file, so the ReleaseClients call in
    // TearDown does not end it. That is how it outlives the launcher that started it.
    std::ofstream(game_.Path() / "hold.sh")
        << "#!/bin/sh\necho started > held.txt\nn=0\n"
        << "while [ ! -e go ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n";
    fs::permissions(game_.Path() / "hold.sh", fs::perms::owner_exec, fs::perm_options::add);

    Start(web_.Url("/list.html"));
    EXPECT_EQ(lists(), 1);
    controller_->StartGame();
    ASSERT_EQ(controller_->StartedProcesses().size(), 1u);
    // The entries are process numbers written as text. The number is kept because the controller
    // that holds the list is about to be destroyed.
    const platform::ProcessId client = std::stoll(controller_->StartedProcesses()[0]);
    const fs::path held = controller_->SecurityListPath();
    TearDown();
    EXPECT_TRUE(fs::exists(held)) << "the running client's list went";

    SetUp();
    Start(web_.Url("/list.html"));
    // Two files: the one the running client still holds and the one written by this start.
    EXPECT_EQ(lists(), 2);
    TearDown(); // no client of this run: its list goes, the other one stays
    EXPECT_EQ(lists(), 1);
    EXPECT_TRUE(fs::exists(held));

    std::ofstream(game_.Path() / "go");
    ASSERT_TRUE(test::WaitUntil([&] { return !platform::IsRunning(client); }));
    // The first round removes the held file, now that its client has ended. The repeats show that
    // the number does not grow: one list during each run, and none after it.
    for (int start = 0; start < 3; ++start) {
        SetUp();
        Start(web_.Url("/list.html"));
        EXPECT_EQ(lists(), 1);
        EXPECT_FALSE(fs::exists(held));
        TearDown();
    }
    EXPECT_EQ(lists(), 0);
}

TEST_F(Controller, WindowsClientsGoThroughTheRunner) {
    // The client is named Game.exe here, which the launcher must start through a runner program
    // instead of directly. The fake client script takes the runner's place.
    std::ofstream(web_.Root() / "list.html") << DemoList(login_.Port(), 3, "Game.exe");
    std::ofstream(game_.Path() / "Game.exe") << "MZ\x90";
    const fs::path runner = game_.Path() / "runner.sh";
    WriteFakeClient(runner);
    Start(web_.Url("/list.html"));

    // Settings gives access to the live values, so a change made after the start-up pass applies
    // to the next StartGame. A runner that does not exist must give a message and start nothing.
    controller_->Settings().runner = "/nonexistent/wine";
    controller_->StartGame();
    EXPECT_EQ(Status(),
              QStringLiteral("找不到运行 Windows 游戏客户端的程序 /nonexistent/wine，请先安装它"));
    EXPECT_TRUE(controller_->StartedProcesses().empty());

    controller_->Settings().runner = runner.string();
    controller_->StartGame();
    // Two lines come from one start: the runner gets the path of the game as its first argument
    // and the start record as its second.
    ASSERT_TRUE(test::WaitUntil([&] { return Arguments().size() == 2; }));
    EXPECT_EQ(Arguments()[0], (game_.Path() / "Game.exe").string());
    EXPECT_NO_THROW(DecodeStartRecord(Arguments()[1]));

    fs::remove(game_.Path() / "Game.exe");
    controller_->StartGame();
    EXPECT_EQ(Status(), QStringLiteral("找不到游戏客户端 Game.exe，请检查游戏目录"));
    // Still 1, the client from the successful start: the attempt without Game.exe added none.
    EXPECT_EQ(controller_->StartedProcesses().size(), 1u);
    fs::remove(controller_->SecurityListPath());
}

TEST_F(Controller, StartupPassExtractsFilesMakesTheShortcutAndCallsTheUpdates) {
    TServerInfo info;
    info.ServerList().Add().SetDisplayName("一区");
    info.SetCreateShortCut(true);
    info.SetResFolder("Res\\");
    std::ofstream(web_.Root() / "list.html") << ServerListPage(EncodeServerList(info));
    // a launcher in the game folder carrying one file for the resource folder
    const fs::path guide = game_.Path() / "guide.txt";
    std::ofstream(guide) << "欢迎";
    const fs::path launcher = game_.Path() / "登录器";
    // 64 filler bytes stand for the launcher program, since only the data that GenerateLauncher
    // adds to them is read here; the file is never run.
    const Bytes program(64, 0x7f);
    GenerateLauncher(program, AsBytes("skin"), {{"$Help", guide.string(), true, true}}, "",
                     launcher);
    // The shortcut goes into a desktop folder inside the game folder, so the test leaves nothing
    // on the real desktop and its result can be checked.
    const fs::path desktop = game_.Path() / "desktop";
    ::setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);

    std::vector<std::string> calls;
    // Builds a start-up hook whose job notes its name and the first server it sees. The name is
    // captured by value because the job runs long after step has returned; calls is captured by
    // reference and lives until the end of the test.
    const auto step = [&](std::string name) {
        return [&calls, name](std::shared_ptr<const TServerInfo> doc) {
            return std::make_unique<FunctionJob>(name, [&calls, name, doc](JobContext&) {
                calls.push_back(name + " " + doc->ServerList()[0].DisplayName());
            });
        };
    };
    controller_->SetStartupHooks({step("self"), step("files")});
    // Written out instead of using Start, because the context must name the launcher file from
    // which the embedded guide is extracted.
    PayloadRecord record;
    record.lists = {web_.Url("/list.html"), "", ""};
    controller_->SetLaunchContext({launcher, WithTrailing(game_.Path()), record});
    QSignalSpy finished(controller_.get(), &TuClientApp::StartupFinished);
    controller_->Open();
    ASSERT_TRUE(test::WaitUntil([&] { return finished.count() == 1; }, 60000));
    ::unsetenv("XDG_DESKTOP_DIR");

    // Both hooks ran once, in the given order, and both got the loaded document, as the server's
    // name shows.
    EXPECT_EQ(calls, (std::vector<std::string>{"self 一区", "files 一区"}));
    // The tag "$Help" leads to a Help folder below the document's resource folder.
    std::ifstream extracted(game_.Path() / "Res" / "Help" / "guide.txt");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(extracted)), {}), "欢迎");
    EXPECT_TRUE(fs::exists(desktop / (title_ + ".desktop")));
    EXPECT_TRUE(controller_->KernelMonitor().Speed());
    fs::remove(controller_->SecurityListPath());
}

// The system update as the start-up pass runs it: the enabled item installed, the disabled one
// counted in the total bar's maximum only, the first of two names differing in case registered.
TEST_F(Controller, StartupPassRunsTheSystemUpdate) {
    const std::string patch = "第二版地图";
    std::ofstream(web_.Root() / "map.bin") << patch;
    TServerInfo info;
    info.ServerList().Add().SetDisplayName("一区");
    const struct {
        const char* name;
        TutDownType type;
        bool enabled;
        const char* url;
    } items[] = {
        {"map.bin", TutDownType::dtSystem, true, "/map.bin"},
        {"off.bin", TutDownType::dtSystem, false, "/off.bin"},
        {"Later.wzl", TutDownType::dtDownIfNeed, true, "/first"},
        {"LATER.WZL", TutDownType::dtDownIfNeed, true, "/second"},
    };
    for (const auto& i : items) {
        TUpdateItem& item = info.UpdateItems().Add();
        item.SetFileName(i.name);
        item.SetDownType(i.type);
        item.SetEnable(i.enabled);
        item.SetUrl(web_.Url(i.url));
        item.SetPath("Map");
        // Comparing with a std::string compares the text; two const char pointers would compare
        // addresses. Only this item gets a digest, which the downloaded content then has to match.
        if (i.url == std::string("/map.bin"))
            item.SetCode(Md5Hex(AsBytes(patch)));
    }
    std::ofstream(web_.Root() / "list.html") << ServerListPage(EncodeServerList(info));
    Start(web_.Url("/list.html"));

    std::ifstream installed(game_.Path() / "Map" / "map.bin");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(installed)), {}), patch);
    EXPECT_FALSE(fs::exists(game_.Path() / "Map" / "off.bin"));
    auto* total = main_->findChild<skin::TuAllProgressBar*>();
    // The maximum of 2 counts both system items, the disabled one included, while the value counts
    // only the one that ran. A finished pass may thus leave this bar short of its end.
    EXPECT_EQ(total->maximum(), 2);
    EXPECT_EQ(total->value(), 1);
    auto* current = main_->findChild<skin::TuCurProgressBar*>();
    EXPECT_EQ(current->value(), current->maximum());
    EXPECT_EQ(Status(), "系统文件更新完成");
    EXPECT_EQ(controller_->FileDownManager().Count(), 1u);
    // The lookup ignores letter case too, as this third spelling shows. The single entry combines
    // both items: it has the address of the first and the spelling of the second.
    const std::optional<TFileItem> later = controller_->FileDownManager().FindFile("later.WZL");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->Url, web_.Url("/first"));
    EXPECT_EQ(later->FileName, "LATER.WZL");
    // the next start finds the file's digest in the cache
    EXPECT_TRUE(fs::exists(game_.Path() / ".kelp-digests"));
    fs::remove(controller_->SecurityListPath());
}

// Failed items stay in sight: the pass's last line counts them, in red, and names the missing
// archive library; a later pass that goes well does not hide them.
TEST_F(Controller, FailedItemsStayInSightAtTheEnd) {
    std::ofstream(web_.Root() / "map.bin") << "地图";
    std::ofstream(web_.Root() / "patch.rar") << "an archive";
    TServerInfo info;
    info.ServerList().Add().SetDisplayName("一区");
    const struct {
        const char* name;
        TutDownType type;
        bool zip;
    } items[] = {
        {"map.bin", TutDownType::dtSystem, false},
        {"missing.bin", TutDownType::dtSystem, false},
        {"patch.rar", TutDownType::dtSystem, true},
        {"map.bin", TutDownType::dtBackground, false},
    };
    for (const auto& i : items) {
        TUpdateItem& item = info.UpdateItems().Add();
        item.SetFileName(i.name);
        item.SetDownType(i.type);
        item.SetZip(i.zip);
        item.SetUrl(web_.Url(std::string("/") + i.name));
        // Separate folders keep the two items named map.bin apart, so the file found in Bg can
        // only come from the background pass.
        item.SetPath(i.type == TutDownType::dtSystem ? "Sys" : "Bg");
    }
    std::ofstream(web_.Root() / "list.html") << ServerListPage(EncodeServerList(info));
    PayloadRecord record;
    record.lists = {web_.Url("/list.html"), "", ""};
    LaunchContext context{"", WithTrailing(game_.Path()), record};
    // A library name that cannot be found makes the archive item fail in the same way on machines
    // with and without the real library.
    context.rarLibrary = "libunrar-missing.so.9";
    controller_->SetLaunchContext(context);
    const fs::path logs = game_.Path() / "logs";
    TLoggerThread::Start(logs);
    QSignalSpy finished(controller_.get(), &TuClientApp::StartupFinished);
    controller_->Open();
    ASSERT_TRUE(test::WaitUntil([&] { return finished.count() == 1; }, 60000));
    // The log is stopped before its files are read, so that what was written during the pass is
    // complete on disk.
    TLoggerThread::Stop();
    QString log;
    for (const auto& file : fs::directory_iterator(logs)) {
        const std::string bytes = test::ReadFile(file.path());
        // The log files hold UTF-16, so the number of bytes is halved to get the number of
        // characters.
        log += QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                                  static_cast<qsizetype>(bytes.size() / 2));
    }
    // the library once, and the pass's failures with their reasons
    EXPECT_EQ(log.count(QStringLiteral("RAR 解压库 libunrar-missing.so.9 未安装")), 1)
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("missing.bin: GET "))) << log.toStdString();

    EXPECT_TRUE(fs::exists(game_.Path() / "Bg" / "map.bin"));
    // The two failures are missing.bin, which the server does not have, and patch.rar, which
    // cannot be unpacked. The background item ran after them and succeeded, yet the line still
    // reports them.
    EXPECT_EQ(Status().toStdString(),
              "系统文件更新完成，2 项失败（RAR 解压库 libunrar-missing.so.9 未安装）");
    const auto* label = main_->findChild<skin::TuInfLable*>();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    fs::remove(controller_->SecurityListPath());
}

// Calls the progress functions by hand, without a start-up pass, so the bars can be checked after
// each step.
TEST_F(Controller, ProgressCallbacksMoveTheBars) {
    auto* current = main_->findChild<skin::TuCurProgressBar*>();
    auto* total = main_->findChild<skin::TuAllProgressBar*>();
    ASSERT_TRUE(current && total);
    controller_->FileBegins();
    EXPECT_EQ(current->maximum(), 100);
    // The first number is the total and the second the part done, which gives a quarter. The total
    // is above 2147483647, the largest value of a 32-bit int and so of a Qt progress bar. Both
    // numbers must be reduced by the same factor, which is why the test compares the ratio and not
    // the values.
    controller_->Progress(4'000'000'000LL, 1'000'000'000LL); // beyond int: scaled alike
    EXPECT_NEAR(double(current->value()) / current->maximum(), 0.25, 0.001);
    controller_->ItemBegins(50);
    EXPECT_EQ(current->maximum(), 50);
    controller_->FileEnds();
    EXPECT_EQ(current->value(), current->maximum());
    controller_->ItemEnds();
    // One FileEnds and one ItemEnds have been called by now, and each counts towards the total
    // bar.
    EXPECT_EQ(total->value(), 2);
}

} // namespace
} // namespace kelp::launcher
