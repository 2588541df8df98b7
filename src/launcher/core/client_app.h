#pragma once

// The launcher's controller: what the skin's buttons do, the start-up pass (server list,
// embedded files, shortcut, updates), the status line and progress bars, the chosen login
// server, the game settings and the game processes it started.

#include "format/launcher/payload.h"
#include "format/serverlist/server_types.h"
#include "launcher/core/message_type.h"
#include "launcher/job/job_thread.h"
#include "launcher/util/game_settings.h"
#include "launcher/util/kernel_monitor.h"
#include "platform/process.h"
#include "skin/gui_mailbox.h"
#include "skin/iu_application.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class QTreeWidgetItem;

namespace kelp {
class TFileDownManager;
class TServerInfo;
class TServerItem;
} // namespace kelp

namespace kelp::skin {
class TuForm;
class TuTreeView;
class TuServerCombobox;
} // namespace kelp::skin

namespace kelp::launcher {

class TAccountConnection;
class TDownLoaderManager;
class TFRMChangePWD;
class TFrmNewAccount;
class TFrmSetting;
class TfrmGetBackPwd;
struct ServerListResult;

// Where this launcher runs: filled by the start-up before the window opens.
struct LaunchContext {
    std::filesystem::path executable;
    std::filesystem::path gameFolder; // with its trailing separator
    PayloadRecord record;
    // The UnRAR library the updates load their archives with.
    std::string rarLibrary = "libunrar.so.5";
};

// A start-up step made for the server list that arrived; nullptr when there is nothing to do.
using DocumentJob = std::function<std::unique_ptr<Job>(std::shared_ptr<const TServerInfo>)>;

// The steps that later parts of the launcher plug into the start-up pass. Each runs on the
// start-up worker with the document in place; an empty one is skipped.
struct StartupHooks {
    // Replaces the launcher by a newer version when the list names one; having done so it ends
    // the pass (JobContext::EndSequence) and the launcher quits.
    DocumentJob selfUpdate;
    // The system and background file updates and the files fetched when needed.
    DocumentJob fileUpdates;
};

// The login server the player chose last.
struct SelectedServer {
    std::string displayName;
    std::string serverName;
    std::string address; // IPv4 as text; a host name is resolved first
    int port = 0;
    std::string key;
};

class TuClientApp : public QObject, public skin::IuApplication {
    Q_OBJECT
public:
    explicit TuClientApp(std::string title);
    ~TuClientApp() override;

    const std::string& Title() const { return title_; }
    bool CheckVer() const { return FAtCheckVer; }
    int MaxClient() const;

    skin::TuForm* MainForm() const { return FMainForm; }
    void SetMainForm(skin::TuForm* form) { FMainForm = form; }
    void SetSettingsDialog(TFrmSetting* dialog);
    // Also where the resource service writes what micro clients ask for.
    void SetLaunchContext(LaunchContext context);
    const LaunchContext& Launch() const { return launch_; }
    void SetStartupHooks(StartupHooks hooks) { hooks_ = std::move(hooks); }

    // The skin's server views; the launcher window hands them over when it prepares the skin.
    QPointer<skin::TuTreeView> TreeView;
    void AttachTree(skin::TuTreeView& tree);
    void AttachCombobox(skin::TuServerCombobox& combo);

    // Starts the start-up pass a second after the window is up.
    void Open();
    // Stops the start-up pass and waits for it: before the logger goes.
    void Shutdown();
    // The message on every information label of the skin, in the colour of its kind.
    void Print(TMessageType type, const QString& message);
    void PrintEx(const QString& message) { Print(TMessageType::mtNormal, message); }

    // What the updates report, on the skin's progress bars.
    void PassBegins(int files);
    void FileBegins();
    void FileEnds();
    void Progress(std::int64_t total, std::int64_t done);
    void ItemBegins(std::int64_t total);
    void ItemEnds();

    const TServerInfo& ServerInfo() const { return *FServerInfo; }
    const SelectedServer& Selected() const { return selected_; }
    const std::string& SecurityListPath() const { return securityListPath_; }
    // The fastest micro-client site, once the probe has ended; empty until then or while none
    // answered.
    const std::string& ResourceSite() const { return resourceSite_; }
    // While no resource site answers, they are asked again after this pause.
    void SetSiteProbePause(std::chrono::milliseconds pause) { siteProbePause_ = pause; }
    GameSettings& Settings() { return settings_; }
    // Process ids of the game clients this launcher started, as decimal text.
    std::vector<std::string>& StartedProcesses() { return startedProcesses_; }
    TDMKernelMonitor& KernelMonitor() { return *kernelMonitor_; }
    // The resource service that micro clients connect to.
    TDownLoaderManager& ResManager() { return *FResManager; }
    // The files the list marks for fetching when needed.
    TFileDownManager& FileDownManager() { return *FFileDownManager; }

    // A server picked in the tree or the drop-down; nullptr or one without host and port only
    // warns. Connects to its login server.
    void ChooseServer(const TServerItem* server);
    // Whether the tree draws a server as active: the document's value, or chosen in this run.
    bool ServerActive(const TServerItem& server) const;
    TAccountConnection& Connection() { return *FClientSocket; }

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
    // A server list is shown in the skin.
    void ServerListShown();
    // The resource-site probe after the list has ended; ResourceSite() holds its winner.
    void ResourceSiteChosen();
    // A round of the probe in which no resource site answered; another follows after the pause.
    void ResourceSitesSilent();
    // A server was chosen and its address is known; the connection is being opened.
    void ServerChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartupPass();
    // The game clients started here that still run.
    std::vector<platform::ProcessId> RunningClients() const;
    void ShowServerList(const ServerListResult& list, std::vector<std::string> modes);
    void FinishStartup();
    void ProbeResourceSites(const TServerInfo& doc);
    // Starts the resource service for the site chosen (none: it only listens).
    void StartResourceService(const std::string& site);
    // Whether the resource service can serve a micro client: workers running against a site,
    // and its package, read from the game's copy when the site's did not come.
    bool MicroClientReady();
    // The game's resource folder, where the package is kept.
    std::filesystem::path ResourceFolder() const;
    void ExtractEmbeddedFiles(const TServerInfo& doc);
    void CreateShortcut(bool wanted);
    // The start-up pass's update steps; nullptr when the list asks for nothing.
    std::unique_ptr<Job> SelfUpdateJob(std::shared_ptr<const TServerInfo> doc);
    std::unique_ptr<Job> FileUpdatesJob(std::shared_ptr<const TServerInfo> doc);
    // Answers the red line it ended with when items failed, else empty.
    std::string RunUpdatePass(const TServerInfo& doc, TutDownType type, JobContext& context);
    // The missing UnRAR library goes to the log once a run, however many archives need it.
    void LogLibraryMissing(const std::string& reason);
    void Post(std::function<void()> work);
    void PostPrint(TMessageType type, const std::string& message);
    void ServerChosenAt(const TServerItem& server, const std::string& address);
    void SetAccountButtons(bool enabled);
    void ConnectAccountEvents();
    template <class Dialog> Dialog& EnsureDialog(QPointer<Dialog>& dialog);
    template <class Bar> void ForEachBar(const std::function<void(Bar&)>& act);

    std::string title_;
    LaunchContext launch_;
    StartupHooks hooks_;
    bool FAtCheckVer = true;
    QPointer<skin::TuForm> FMainForm;
    QPointer<TFrmSetting> settingsDialog_;
    QPointer<TFrmNewAccount> newAccountDialog_;
    QPointer<TFRMChangePWD> changePasswordDialog_;
    QPointer<TfrmGetBackPwd> getBackPasswordDialog_;
    std::unique_ptr<TAccountConnection> FClientSocket;
    bool FNeedTokenID = false;
    QTimer FTimer;
    skin::GuiMailbox mailbox_; // what the start-up worker hands to the GUI thread
    // shared read-only with the start-up worker; what this run changes is kept beside it
    std::shared_ptr<const TServerInfo> FServerInfo;
    std::unordered_set<const TServerItem*> activeServers_;
    SelectedServer selected_;
    GameSettings settings_;
    std::string securityListPath_;
    std::string resourceSite_;
    std::chrono::milliseconds siteProbePause_{10000};
    std::vector<std::string> startedProcesses_;
    std::unique_ptr<TDownLoaderManager> FResManager;
    std::unique_ptr<TDMKernelMonitor> kernelMonitor_;
    std::unique_ptr<TFileDownManager> FFileDownManager;
    std::uint64_t choice_ = 0; // the latest server choice; older name lookups are dropped
    // the start-up worker's own: the last failure of the updates, kept in sight at their end
    std::string updateFailure_;
    bool libraryMissingLogged_ = false;
    JobThread startup_;   // the start-up pass; stopped before anything it uses goes
    JobThread siteProbe_; // the resource sites, asked after the list is shown
};

// The one controller of the process, installed as the skin's application.
TuClientApp* Controller();
std::shared_ptr<TuClientApp> CreateController(std::string title);

} // namespace kelp::launcher
