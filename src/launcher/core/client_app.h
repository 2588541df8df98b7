#pragma once

// The launcher's controller: what the skin's buttons do, the status line, the game settings
// and the game processes it started. The network work (server list, updates, accounts, game
// start) joins it in later steps; until then those buttons say so on the status line.

#include "launcher/core/message_type.h"
#include "launcher/util/game_settings.h"
#include "launcher/util/kernel_monitor.h"
#include "skin/application.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace kelp::skin {
class TuForm;
class TuTreeView;
} // namespace kelp::skin

namespace kelp::launcher {

class TFrmSetting;

class TuClientApp : public QObject, public skin::IuApplication {
    Q_OBJECT
public:
    explicit TuClientApp(std::string title);
    ~TuClientApp() override;

    const std::string& Title() const { return title_; }
    bool CheckVer() const { return FAtCheckVer; }
    int MaxClient() const { return maxClient_; }

    skin::TuForm* MainForm() const { return FMainForm; }
    void SetMainForm(skin::TuForm* form) { FMainForm = form; }
    void SetSettingsDialog(TFrmSetting* dialog);
    QPointer<skin::TuTreeView> TreeView;

    // Starts the start-up pass a second after the window is up.
    void Open();
    // The message on every information label of the skin, in the colour of its kind.
    void Print(TMessageType type, const QString& message);

    GameSettings& Settings() { return settings_; }
    // Process ids of the game clients this launcher started, as decimal text.
    std::vector<std::string>& StartedProcesses() { return startedProcesses_; }
    TDMKernelMonitor& KernelMonitor() { return *kernelMonitor_; }

    // IuApplication
    void StartGame() override;
    void CloseClient() override;
    void NewAccount() override;
    void ChangePassWord() override;
    void GetBackPassWord() override;
    void OpenURL(const std::string& url) override;
    void GameConfig() override;

signals:
    // After the start-up pass; the tests and the launch timing wait for it.
    void StartupFinished();

private:
    void StartupPass();
    void NotYetAvailable();

    std::string title_;
    bool FAtCheckVer = true;
    int maxClient_ = 3;
    QPointer<skin::TuForm> FMainForm;
    QPointer<TFrmSetting> settingsDialog_;
    QTimer FTimer;
    GameSettings settings_;
    std::vector<std::string> startedProcesses_;
    std::unique_ptr<TDMKernelMonitor> kernelMonitor_;
};

// The one controller of the process, installed as the skin's application.
TuClientApp* Controller();
std::shared_ptr<TuClientApp> CreateController(std::string title);

} // namespace kelp::launcher
