#include "launcher/core/client_app.h"

#include "launcher/core/setting_dialog.h"
#include "skin/form.h"
#include "skin/labels.h"
#include "skin/types.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace kelp::launcher {
namespace {

constexpr std::int64_t kLime = 65280, kRed = 255, kYellow = 65535;
const char* const kSpeedWarning = "发现系统速度不正常，请勿使用加速软件";

std::weak_ptr<TuClientApp>& Current() {
    static std::weak_ptr<TuClientApp> current;
    return current;
}

} // namespace

TuClientApp::TuClientApp(std::string title)
    : title_(std::move(title))
    , kernelMonitor_(std::make_unique<TDMKernelMonitor>()) {
    FTimer.setInterval(1000);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TuClientApp::StartupPass);
    connect(kernelMonitor_.get(), &TDMKernelMonitor::KernelEvent, this, [this](int code) {
        if (code == TDMKernelMonitor::kAnomaly || code == TDMKernelMonitor::kRepeatedAnomalies)
            Print(TMessageType::mtError, QString::fromUtf8(kSpeedWarning));
    });
}

TuClientApp::~TuClientApp() = default;

void TuClientApp::Open() {
    FTimer.start();
}

void TuClientApp::SetSettingsDialog(TFrmSetting* dialog) {
    settingsDialog_ = dialog;
}

void TuClientApp::StartupPass() {
    // the server list and the updates come first here once they exist; the player's own
    // settings then override what the list says
    std::vector<std::string> modes = ListScreenModes();
    ReadSettingsFile(settings_, SettingsFile(title_), modes);
    FAtCheckVer = false;
    kernelMonitor_->SetSpeed(true);
    emit StartupFinished();
}

void TuClientApp::Print(TMessageType type, const QString& message) {
    if (!FMainForm)
        return;
    const std::int64_t color = type == TMessageType::mtError      ? kRed
                               : type == TMessageType::mtWaringin ? kYellow
                                                                  : kLime;
    for (skin::TuInfLable* label : FMainForm->findChildren<skin::TuInfLable*>()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, skin::types::ToQColor(color));
        label->setPalette(p);
        label->setText(message);
    }
}

void TuClientApp::NotYetAvailable() {
    Print(TMessageType::mtWaringin, QStringLiteral("此功能尚未开放"));
}

void TuClientApp::StartGame() {
    NotYetAvailable();
}
void TuClientApp::NewAccount() {
    NotYetAvailable();
}
void TuClientApp::ChangePassWord() {
    NotYetAvailable();
}
void TuClientApp::GetBackPassWord() {
    NotYetAvailable();
}

void TuClientApp::CloseClient() {
    if (FMainForm)
        FMainForm->close();
    QApplication::quit();
}

void TuClientApp::OpenURL(const std::string& url) {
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

void TuClientApp::GameConfig() {
    if (!settingsDialog_)
        return;
    settingsDialog_->LoadConfig(settings_);
    if (FMainForm) {
        QRect area = settingsDialog_->frameGeometry();
        area.moveCenter(FMainForm->frameGeometry().center());
        settingsDialog_->move(area.topLeft());
    }
    if (settingsDialog_->exec() == QDialog::Accepted) {
        settingsDialog_->StoreConfig(settings_);
        WriteSettingsFile(settings_, SettingsFile(title_));
    }
}

TuClientApp* Controller() {
    return Current().lock().get();
}

std::shared_ptr<TuClientApp> CreateController(std::string title) {
    auto controller = std::make_shared<TuClientApp>(std::move(title));
    Current() = controller;
    skin::SetApplication(controller);
    return controller;
}

} // namespace kelp::launcher
