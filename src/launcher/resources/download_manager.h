#pragma once

// The resource service for micro clients. Every game client the launcher started connects back
// on 127.0.0.128 and asks for the image-library parts and files it lacks; the service fetches
// them from the resource site with a pool of workers, merges parts into the libraries, saves
// files, and tells every client by broadcast so that it reloads them.
//
// The local server is Qt's, on the thread that creates the service (the launcher's GUI thread):
// connections, reads and sends then need no locking of their own, the event loop is there
// already, and an idle server costs nothing. Other threads broadcast by posting to that thread,
// in the order of the send lock.

#include "base/bytes.h"
#include "base/game_path.h"
#include "format/resources/mini_res_frames.h"
#include "format/resources/mini_res_package.h"
#include "format/resources/mini_res_records.h"
#include "launcher/resources/client_numbers.h"
#include "launcher/resources/down_loader.h"
#include "launcher/resources/lock_file_list.h"
#include "skin/gui_mailbox.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace kelp::launcher {

struct TResourceServiceSettings {
    // Where the clients listen for us, and the first port tried.
    std::string address = "127.0.0.128";
    std::uint16_t firstPort = 10000;
    // A failed download waits this long before its next try, twice as long after each further
    // failure up to maxRetryDelay, and is given up after maxAttempts tries.
    std::chrono::milliseconds firstRetryDelay{1000};
    std::chrono::milliseconds maxRetryDelay{30000};
    int maxAttempts = 6;
    // One download: the whole transfer, and its largest body.
    long downloadTimeoutSeconds = 120;
    std::size_t maxDownloadBytes = std::size_t{256} << 20;
    // Requests received and not yet handled; a client that floods the socket loses the rest.
    std::size_t maxPendingRequests = 65536;
    // Downloaded parts waiting for their library in memory; beyond this they wait on disk.
    std::size_t maxWaitingBytes = std::size_t{64} << 20;
    // What one connection may send without a frame ending.
    std::size_t maxUnparsedBytes = 64 * 1024;
};

// How the service reports: its own diagnostics at llDebug, socket and package failures at
// llMessage. The launcher's logger by default.
using TServiceLog = std::function<void(const std::string& line, bool diagnostic)>;

class TDownLoaderManager : public QObject {
    Q_OBJECT
public:
    explicit TDownLoaderManager(TResourceServiceSettings ASettings = {}, TServiceLog ALog = {});
    // Stops the manager thread, then the merge thread, then the workers; closes the server.
    ~TDownLoaderManager() override;

    // Before StartWork: the folder the clients' names are relative to.
    void SetGameFolder(const std::filesystem::path& AGameFolder);
    // The site's address, ending in "/".
    void SetResSite(const std::string& ASite);
    void SetPassword(const std::string& APassword);

    // Listens on the address from the first free port on; false (logged) when it cannot.
    bool StartSocekt();
    // AThreadCount normal and AImportantThreadCount important workers, the merge thread and
    // the manager thread. Once only.
    void StartWork(int AThreadCount, int AImportantThreadCount);

    // To every connected client, from any thread.
    void BoardCastIdent(std::int32_t AIdent, const std::string& AFileName = {});

    // With the password set. A damaged package is a FormatError and changes nothing.
    void LoadResVerPackFromFile(const std::filesystem::path& AFileName);
    void LoadResVerPackFromStream(ByteView AStream);
    bool IsResVerFileRead() const;

    // Fetches the package from ASite on a thread of its own and keeps a copy as MiniVer.db in
    // AResFolder (deleted first); ResVerPackFetched follows either way.
    void DownLoadMiniClientVerFile(const std::string& ASite,
                                   const std::filesystem::path& AResFolder);

    bool SocketWorking() const { return m_boSocketWork.load(); }
    // The workers run against a site: what clients ask for can be fetched.
    bool Working() const { return m_boWorking && !m_sResSite.empty(); }
    std::uint16_t GetPort() const;
    int GetClientCount() const;
    // Parts that waited on disk for their library so far.
    std::uint64_t ParkedParts() const { return FParkedParts.load(); }

signals:
    // On the service's thread.
    void ResVerPackFetched(bool AInited);

private:
    using Clock = std::chrono::steady_clock;
    // Work of the other threads for this one. It outlives the threads, which end first.
    skin::GuiMailbox FMailbox;
    struct TClientSession;
    struct TWaitMergeItem;
    // A request waiting for a worker, no sooner than Due.
    struct TQueuedRequest {
        TMiniResRequest Request;
        Clock::time_point Due;
    };

    std::shared_ptr<TMiniResFilePackage> Package() const;
    void Log(const std::string& ALine, bool ADiagnostic = true) const;
    void Wake();

    // the local server, on its thread
    void ClientConnected(QTcpSocket& ASocket);
    void ClientRead(QTcpSocket& ASocket);
    void ClientGone(QTcpSocket& ASocket);
    void SendToAll(const std::string& AFrames);

    // the manager thread
    void Execute(std::stop_token AStop);
    void ProcessMessages();
    void RequestImagePart(TMiniResRequest& ARequest);
    void RequestNamedFile(TMiniResRequest& ARequest, std::string AName);
    bool InsideGame(const std::string& AName);
    void Queue(TMiniResRequest&& ARequest, Clock::time_point ADue = {});
    void DispatchDownloads();
    TDownLoader* IdleWorker(bool AImportant);
    void UnlockPass();
    void ReleaseReloaded();
    void WakeMerge();
    void ExpireRecent();
    std::optional<Clock::time_point> NextWake() const;

    // the workers
    void ProcessDownLoad(TMiniResRequest& ARequest, net::HttpSession& AHttp, std::stop_token AStop);
    void DownloadDone(TMiniResRequest& ARequest, Bytes AData);
    void DownloadFailed(TMiniResRequest& ARequest, const std::string& AReason);

    // the merge thread
    void ProcessWaitMergeList(std::stop_token AStop);
    void MergeLibraryParts(std::deque<std::unique_ptr<TWaitMergeItem>>& AParts);
    void Park(TWaitMergeItem& AItem);
    void MergeDownloadedPart(TWaitMergeItem& AItem, ByteView AData);

    const TResourceServiceSettings FSettings;
    TServiceLog FLog;
    TMsgCodec& FCodec;

    std::string m_sResSite;
    std::vector<std::unique_ptr<TDownLoader>> m_WorkerList; // normal first, then important
    std::unordered_map<std::string, Clock::time_point> m_RecentDownloing;
    std::deque<TQueuedRequest> m_WaitingForDownLoad;
    TLockFileList m_LockFileList;
    // the merge thread's, by library (upper-cased), oldest first
    std::map<std::string, std::deque<std::unique_ptr<TWaitMergeItem>>> m_WaitMergerFileList;
    std::filesystem::path FParkFolder; // the merge thread's, made when first needed
    std::atomic<std::uint64_t> FParkedParts{0};
    std::size_t FWaitingBytes = 0; // in memory, the merge thread's
    std::unique_ptr<QTcpServer> m_LocalServer;
    std::shared_ptr<TMiniResFilePackage> m_ResVerPack;
    std::string m_Password;
    std::atomic<std::uint32_t> m_ClientFlag{0};
    bool m_boWorking = false;
    std::atomic<bool> m_boSocketWork{false};
    Clock::time_point m_LastProcessRecentTime;
    std::optional<Clock::time_point> FNextDue;  // the manager thread's
    std::unordered_set<std::string> FSafeNames; // the manager thread's
    const std::size_t m_EncodeRequestSize;
    std::vector<std::unique_ptr<TClientSession>> m_ClientList; // in connection order
    TClientNumbers FClientNumbers;
    Clock::time_point m_LastProcessUnLockTime;
    std::mutex m_SocketSendLock;
    std::string FUnsentFrames; // broadcasts of other threads, under the send lock
    bool FSendPosted = false;

    // What other threads hand the manager thread, under FLock: decoded requests, failed
    // downloads, those given up, and the wish to look again. The package and its password too.
    mutable std::mutex FLock;
    std::condition_variable_any FWake;
    std::deque<TMiniResRequest> m_RecvMsgList;
    std::deque<TQueuedRequest> FRetries;
    std::vector<std::string> FGivenUp; // names of plain and sound files no longer on their way
    bool FWoken = false;
    // Set before the threads start, read-only after.
    std::optional<GamePathResolver> FGame;

    // Downloaded parts on their way to the merge thread.
    std::mutex FMergeLock;
    std::condition_variable_any FMergeWake;
    std::deque<std::unique_ptr<TWaitMergeItem>> FMergeAppends;
    bool FMergeWoken = false;

    // Threads last, stopped first (the destructor orders them).
    std::jthread FPackageThread;
    std::jthread m_MergeFileThread;
    std::jthread FThread;
};

} // namespace kelp::launcher
