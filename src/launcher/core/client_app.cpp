#include "launcher/core/client_app.h"

#include "format/launcher/start_record.h"
#include "format/serverlist/server_info.h"
#include "launcher/account/account_buttons.h"
#include "launcher/account/account_connection.h"
#include "launcher/account/account_texts.h"
#include "launcher/account/change_password_dialog.h"
#include "launcher/account/get_back_password_dialog.h"
#include "launcher/account/new_account_dialog.h"
#include "launcher/core/game_start.h"
#include "launcher/core/setting_dialog.h"
#include "launcher/core/status_colours.h"
#include "launcher/resources/download_manager.h"
#include "launcher/util/centre_over.h"
#include "launcher/util/message_box.h"
#include "launcher/util/protected_lists.h"
#include "platform/process.h"
#include "skin/form.h"
#include "skin/labels.h"
#include "skin/progress_bar.h"
#include "skin/types.h"
#include "update/file_down_manager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include <charconv>
#include <climits>

namespace kelp::launcher {
namespace {

const char* const kSpeedWarning = "发现系统速度不正常，请勿使用加速软件";

// Weak, so this static does not keep the controller alive; after its destruction lock() yields
// null.
std::weak_ptr<TuClientApp>& Current() {
    static std::weak_ptr<TuClientApp> current;
    return current;
}

// Progress bars count in int; byte counts of large files do not fit.
int Scaled(std::int64_t value, std::int64_t total) {
    if (total <= INT_MAX)
        return static_cast<int>(value);
    // Value and maximum must be scaled by the same total to keep their ratio. For 5,000,000,000
    // bytes the divisor is 2 + 1 = 3 and the maximum 1,666,666,666; the added one keeps the result
    // within int.
    return static_cast<int>(value / (total / INT_MAX + 1));
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

TuClientApp::TuClientApp(std::string title)
    : title_(std::move(title))
    , FClientSocket(std::make_unique<TAccountConnection>())
    , FServerInfo(std::make_shared<TServerInfo>())
    , FResManager(std::make_unique<TDownLoaderManager>())
    , kernelMonitor_(std::make_unique<TDMKernelMonitor>())
    , FFileDownManager(std::make_unique<TFileDownManager>()) {
    ConnectAccountEvents();
    FTimer.setInterval(1000);
    // Open() starts the timer, and StartupPass then runs once, a second later, unless the timer is
    // started again.
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TuClientApp::StartupPass);
    connect(kernelMonitor_.get(), &TDMKernelMonitor::KernelEvent, this, [this](int code) {
        if (code == TDMKernelMonitor::kAnomaly || code == TDMKernelMonitor::kRepeatedAnomalies)
            Print(TMessageType::mtError, QString::fromUtf8(kSpeedWarning));
        FResManager->BoardCastIdent(code); // the micro clients hear of it too
    });
}

TuClientApp::~TuClientApp() {
    FResManager->BoardCastIdent(kLauncherClosing);
    Shutdown();
    // the list stays only for clients that still read it
    if (!securityListPath_.empty())
        RecordProtectedList(ProtectedListRecord(title_), securityListPath_, RunningClients());
}

std::vector<platform::ProcessId> TuClientApp::RunningClients() const {
    std::vector<platform::ProcessId> running;
    for (const std::string& text : startedProcesses_) {
        platform::ProcessId id = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (error == std::errc() && end == text.data() + text.size() && platform::IsRunning(id))
            running.push_back(id);
    }
    return running;
}

void TuClientApp::SetLaunchContext(LaunchContext context) {
    launch_ = std::move(context);
    // An empty folder is not passed on, so the manager keeps what it had.
    if (!launch_.gameFolder.empty())
        FResManager->SetGameFolder(launch_.gameFolder);
}

int TuClientApp::MaxClient() const {
    return FServerInfo->MaxClient();
}

void TuClientApp::Open() {
    FTimer.start();
}

void TuClientApp::SetSettingsDialog(TFrmSetting* dialog) {
    settingsDialog_ = dialog;
}

// The labels are searched for on each call, so labels created since the last message are found
// too. Without a main window the message is dropped.
void TuClientApp::Print(TMessageType type, const QString& message) {
    if (!FMainForm)
        return;
    const std::int64_t color = colours::OfMessage(type);
    for (skin::TuInfLable* label : FMainForm->findChildren<skin::TuInfLable*>()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, skin::types::ToQColor(color));
        label->setPalette(p);
        label->setText(message);
    }
}

// Bars are told apart by type: TuAllProgressBar counts the files of a pass, TuCurProgressBar
// follows the current file. Looking them up each time means no pointer to a deleted bar is kept.
template <class Bar> void TuClientApp::ForEachBar(const std::function<void(Bar&)>& act) {
    if (FMainForm)
        for (Bar* bar : FMainForm->findChildren<Bar*>())
            act(*bar);
}

void TuClientApp::PassBegins(int files) {
    ForEachBar<skin::TuAllProgressBar>([=](QProgressBar& bar) {
        // With 0 files Qt shows a busy indicator, until ItemEnds raises the maximum.
        bar.setRange(0, files);
        bar.setValue(0);
    });
}

void TuClientApp::FileBegins() {
    ForEachBar<skin::TuCurProgressBar>([](QProgressBar& bar) {
        bar.setRange(0, 100);
        bar.setValue(0);
    });
}

void TuClientApp::FileEnds() {
    // Fills the file bar whatever it last showed, then counts the file on the overall bar.
    ForEachBar<skin::TuCurProgressBar>([](QProgressBar& bar) { bar.setValue(bar.maximum()); });
    ItemEnds();
}

void TuClientApp::Progress(std::int64_t total, std::int64_t done) {
    ForEachBar<skin::TuCurProgressBar>([=](QProgressBar& bar) {
        // The range goes first, because QProgressBar ignores a value outside it.
        bar.setRange(0, Scaled(total, total));
        bar.setValue(Scaled(done, total));
    });
}

void TuClientApp::ItemBegins(std::int64_t total) {
    ForEachBar<skin::TuCurProgressBar>(
        [=](QProgressBar& bar) { bar.setRange(0, Scaled(total, total)); });
}

void TuClientApp::ItemEnds() {
    ForEachBar<skin::TuAllProgressBar>([](QProgressBar& bar) {
        // More items may end than PassBegins announced. At 3 of 3 the maximum becomes 4 before the
        // value does; otherwise Qt would ignore the new value.
        if (bar.value() + 1 > bar.maximum())
            bar.setMaximum(bar.value() + 1);
        bar.setValue(bar.value() + 1);
    });
}

void TuClientApp::StartGame() {
    if (!FResManager->StartSocekt())
        Print(TMessageType::mtError, QStringLiteral("无法建立与客户端通信的信道！启动失败。"));
    const TServerInfo& doc = *FServerInfo;
    std::filesystem::path client;
    try {
        client = ClientProgram(launch_.gameFolder, doc.ClientFileName());
    } catch (const std::exception& e) {
        Print(TMessageType::mtError, QStringLiteral("游戏客户端的文件名无效：") + Text(e.what()));
        return;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(client, ec)) {
        Print(TMessageType::mtError, QStringLiteral("找不到游戏客户端 %1，请检查游戏目录")
                                         .arg(Text(client.filename().string())));
        return;
    }
    if (static_cast<int>(startedProcesses_.size()) >= MaxClient()) {
        ShowMessage(FMainForm, QMessageBox::Critical, QStringLiteral("提示"),
                    QStringLiteral("已经打开了 %1 个游戏客户端，不能再多开了。").arg(MaxClient()));
        return;
    }

    StartRecord record;
    record.displayName = selected_.displayName;
    record.serverName = selected_.serverName;
    record.address = selected_.address;
    record.port = selected_.port;
    record.key = selected_.key;
    record.resFolder = doc.ResFolder();
    if (!record.resFolder.empty() && record.resFolder.back() != '\\')
        record.resFolder += '\\';
    record.fullScreen = settings_.fullScreen;
    record.verticalSync = settings_.verticalSync;
    record.acceleration3D = settings_.acceleration3D;
    record.microClient = doc.EnabledMini() && MicroClientReady();
    if (doc.EnabledMini() && !record.microClient)
        Print(TMessageType::mtWaringin, QStringLiteral("微端管理器遇到故障,将以无微端模式进行"));
    record.resourcePort = FResManager->GetPort();
    record.width = settings_.width;
    record.height = settings_.height;
    record.homeURL = doc.HomeURL();
    record.payURL = doc.PayURL();
    record.protectedFileList = securityListPath_;

    std::string argument;
    try {
        argument = EncodeStartRecord(record);
    } catch (const std::exception& e) {
        Print(TMessageType::mtError, QStringLiteral("启动游戏客户端失败：") + Text(e.what()));
        return;
    }
    // Windows launchers write a Direct3D helper library they carry (Data\d3dx9_33.dll) into the
    // game folder here. It is Microsoft's and cannot ship with us; wine provides its own.
    GameLaunch launch;
    try {
        launch = PlanGameLaunch(client, settings_.runner, argument);
    } catch (const std::exception& e) {
        Print(TMessageType::mtError,
              QStringLiteral("找不到运行 Windows 游戏客户端的程序 %1，请先安装它")
                  .arg(Text(e.what())));
        return;
    }
    platform::ProcessId process = 0;
    try {
        process = platform::StartProcess(launch.program, launch.args, launch_.gameFolder);
    } catch (const std::exception& e) {
        Print(TMessageType::mtError, QStringLiteral("启动游戏客户端失败 Error:") + Text(e.what()));
        return;
    }
    startedProcesses_.push_back(std::to_string(process));
    QWidget* splash = FMainForm ? FMainForm->parentWidget() : nullptr;
    const bool full = static_cast<int>(startedProcesses_.size()) >= MaxClient();
    for (QWidget* window : {static_cast<QWidget*>(FMainForm.data()), splash}) {
        if (!window)
            continue;
        if (full)
            window->hide(); // shown again when a client ends
        else
            window->showMinimized();
    }
}

// Called once from the constructor. The account buttons follow the connection: on when connected,
// off after a disconnect or a failed attempt. With this as context, Qt drops the connections when
// the controller goes.
void TuClientApp::ConnectAccountEvents() {
    TAccountConnection& socket = *FClientSocket;
    connect(&socket, &TAccountConnection::ConnectedToServer, this, [this] {
        Print(TMessageType::mtNormal, AccountStatusTexts::Connected());
        SetAccountButtons(true);
    });
    connect(&socket, &TAccountConnection::DisconnectedFromServer, this, [this](bool wasOpen) {
        Print(TMessageType::mtError, AccountStatusTexts::Disconnected(wasOpen));
        FNeedTokenID = true;
        SetAccountButtons(false);
    });
    connect(&socket, &TAccountConnection::ConnectionFailed, this, [this](int code) {
        // An empty text means the code has nothing to show; the buttons are switched off all the
        // same.
        if (const QString text = AccountStatusTexts::ConnectionFailed(code); !text.isEmpty())
            Print(TMessageType::mtError, text);
        SetAccountButtons(false);
    });
}

void TuClientApp::SetAccountButtons(bool enabled) {
    if (FMainForm)
        SetAccountButtonsEnabled(*FMainForm, enabled);
}

// The QPointer turns null when the window deletes the dialog, so a later window gets a new one.
// Until then the same object is reused, which is why the dialogs clear themselves in done().
// Callers check FMainForm first, or the dialog would have no owner.
template <class Dialog> Dialog& TuClientApp::EnsureDialog(QPointer<Dialog>& dialog) {
    if (!dialog)
        dialog = new Dialog(*FClientSocket, FMainForm); // owned by the launcher window
    return *dialog;
}

void TuClientApp::NewAccount() {
    if (!FMainForm)
        return;
    TFrmNewAccount& dialog = EnsureDialog(newAccountDialog_);
    // Applied before each showing, so the rows match the server info held at that moment.
    dialog.Initializa(*FServerInfo);
    ExecCentredOver(dialog, *FMainForm);
}

void TuClientApp::ChangePassWord() {
    if (!FMainForm)
        return;
    TFRMChangePWD& dialog = EnsureDialog(changePasswordDialog_);
    dialog.Initializa();
    ExecCentredOver(dialog, *FMainForm);
}

void TuClientApp::GetBackPassWord() {
    if (!FMainForm)
        return;
    TfrmGetBackPwd& dialog = EnsureDialog(getBackPasswordDialog_);
    dialog.Initializa();
    ExecCentredOver(dialog, *FMainForm);
}

void TuClientApp::CloseClient() {
    // The question appears only while clients are connected, and any answer but Yes leaves
    // everything running. After that the background work is told to stop before the connection and
    // the window close.
    if (FResManager->GetClientCount() > 0 &&
        ShowMessage(FMainForm, QMessageBox::Question, QString::fromStdString(title_),
                    QStringLiteral("关闭登陆器的同时客户端也将会被关闭，确定执行吗吗？"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    startup_.RequestStop();
    siteProbe_.RequestStop();
    FClientSocket->Close();
    if (FMainForm)
        FMainForm->close();
    QApplication::quit();
}

void TuClientApp::OpenURL(const std::string& url) {
    // An address without a scheme, such as a bare host name, is refused as well. QUrl lowercases
    // the scheme, so "HTTP" passes the comparison.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    // only web pages, and through the desktop's opener: a skin cannot start programs
    if (!address.isValid() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        Print(TMessageType::mtError,
              QStringLiteral("无法打开网址：") + QString::fromStdString(url));
        return;
    }
    QDesktopServices::openUrl(address);
}

// The dialog is loaded from settings_ each time, so edits from a cancelled showing do not come
// back. Only an accepted dialog writes to settings_ and the file. If writing the file fails, the
// new values still hold for this run.
void TuClientApp::GameConfig() {
    if (!settingsDialog_)
        return;
    settingsDialog_->LoadConfig(settings_);
    const int answer =
        FMainForm ? ExecCentredOver(*settingsDialog_, *FMainForm) : settingsDialog_->exec();
    if (answer == QDialog::Accepted) {
        settingsDialog_->StoreConfig(settings_);
        try {
            WriteSettingsFile(settings_, SettingsFile(title_));
        } catch (const std::exception& e) {
            Print(TMessageType::mtError, QStringLiteral("无法保存游戏设置：") + Text(e.what()));
        }
    }
}

// Null before CreateController and after the controller is gone. The pointer owns nothing, so
// callers should not store it.
TuClientApp* Controller() {
    return Current().lock().get();
}

std::shared_ptr<TuClientApp> CreateController(std::string title) {
    auto controller = std::make_shared<TuClientApp>(std::move(title));
    // Set before skin::SetApplication, so Controller() already finds the object during that call.
    Current() = controller;
    skin::SetApplication(controller);
    return controller;
}

} // namespace kelp::launcher
