// The service's lifecycle, its package, and the local server on the creating thread.

#include "launcher/resources/download_manager.h"

#include "base/exclusive_file.h"
#include "base/logger.h"
#include "base/read_stream.h"
#include "launcher/resources/download_manager_parts.h"
#include "net/http_client.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <stdexcept>

namespace kelp::launcher {

namespace fs = std::filesystem;

namespace {

// A client that reads none of its broadcasts holds no more than this of ours; a busy one
// falls far short of it.
constexpr qint64 kMaxUnsentBytes = qint64{16} << 20;

void LogToLauncher(const std::string& ALine, bool ADiagnostic) {
    TLogger::AddLog(ALine, ADiagnostic ? TLogLevel::llDebug : TLogLevel::llMessage);
}

} // namespace

// FCodec is declared before m_EncodeRequestSize and so is bound when the frame size is taken from
// it. The empty package made here means Package() has something to return before the first load.
TDownLoaderManager::TDownLoaderManager(TResourceServiceSettings ASettings, TServiceLog ALog)
    : FSettings(std::move(ASettings))
    , FLog(ALog ? std::move(ALog) : TServiceLog(LogToLauncher))
    , FCodec(ProcessCodec())
    , m_ResVerPack(std::make_shared<TMiniResFilePackage>())
    , m_EncodeRequestSize(MiniResFrameTextSize(FCodec)) {}

TDownLoaderManager::~TDownLoaderManager() {
    // the manager first, so nothing new reaches the merge thread or the workers
    FThread.request_stop();
    if (FThread.joinable())
        FThread.join();
    m_MergeFileThread.request_stop();
    if (m_MergeFileThread.joinable())
        m_MergeFileThread.join();
    // The merge thread makes this folder, so it goes only once that thread has ended. The error
    // code overload keeps a failed removal from throwing out of the destructor.
    if (!FParkFolder.empty()) {
        std::error_code ec;
        fs::remove_all(FParkFolder, ec);
    }
    // Destroying each worker stops and joins its thread, so this waits for transfers under way.
    m_WorkerList.clear();
    FPackageThread.request_stop();
    if (FPackageThread.joinable())
        FPackageThread.join();
    // the sockets go with the server; their signals must not reach a half-destroyed service,
    // and what was said last (the launcher is closing) must still leave
    for (const std::unique_ptr<TClientSession>& session : m_ClientList) {
        // Without this, a disconnect during the flush could call ClientGone, which erases from the
        // list being walked here.
        session->Socket->disconnect(this);
        session->Socket->flush();
    }
    m_ClientList.clear();
    m_LocalServer.reset();
}

void TDownLoaderManager::Log(const std::string& ALine, bool ADiagnostic) const {
    FLog(ALine, ADiagnostic);
}

// The flag is set under FLock and outlasts the notify, so a wake-up that finds nobody waiting is
// not lost.
void TDownLoaderManager::Wake() {
    {
        std::scoped_lock lock(FLock);
        FWoken = true;
    }
    FWake.notify_one();
}

// FGame and m_sResSite are written without a lock, which holds only as long as no working thread
// reads them. Hence both setters throw once m_boWorking is set.
void TDownLoaderManager::SetGameFolder(const fs::path& AGameFolder) {
    if (m_boWorking)
        throw std::logic_error("the game folder is set before the service works");
    FGame.emplace(AGameFolder);
}

void TDownLoaderManager::SetResSite(const std::string& ASite) {
    if (m_boWorking)
        throw std::logic_error("the resource site is set before the service works");
    m_sResSite = ASite;
    // File names are appended straight to the site: "res" becomes "res/", "res/" stays as it is,
    // and an empty site stays empty.
    if (!m_sResSite.empty() && m_sResSite.back() != '/')
        m_sResSite += '/';
}

void TDownLoaderManager::SetPassword(const std::string& APassword) {
    std::scoped_lock lock(FLock);
    m_Password = APassword;
}

// Hands out a shared copy of the pointer, so a reader keeps its package alive while a load puts
// another in its place.
std::shared_ptr<TMiniResFilePackage> TDownLoaderManager::Package() const {
    std::scoped_lock lock(FLock);
    return m_ResVerPack;
}

// Builds the new package aside and swaps it in as the last step: an exception while loading leaves
// the old one in use. The password is copied first so that FLock is not held while the package is
// read; a password set later counts from the next load on.
void TDownLoaderManager::LoadResVerPackFromStream(ByteView AStream) {
    auto package = std::make_shared<TMiniResFilePackage>();
    std::string password;
    {
        std::scoped_lock lock(FLock);
        password = m_Password;
    }
    package->LoadPackageFromStream(AStream, password);
    std::scoped_lock lock(FLock);
    m_ResVerPack = std::move(package);
}

void TDownLoaderManager::LoadResVerPackFromFile(const fs::path& AFileName) {
    std::error_code ec;
    // A missing file is no error: the package in use stays. Failures to read or load an existing
    // file reach the caller.
    if (!fs::is_regular_file(AFileName, ec))
        return;
    LoadResVerPackFromStream(ReadWholeFile(AFileName));
}

bool TDownLoaderManager::IsResVerFileRead() const {
    return Package()->Inited();
}

void TDownLoaderManager::DownLoadMiniClientVerFile(const std::string& ASite,
                                                   const fs::path& AResFolder) {
    std::error_code ec;
    fs::remove(AResFolder / kMiniVerFileName, ec);
    if (ASite.empty())
        return;
    std::string site = ASite;
    if (site.back() != '/')
        site += '/';
    FPackageThread = std::jthread([this, site, AResFolder](std::stop_token AStop) {
        bool inited = false;
        try {
            net::HttpOptions options;
            options.totalTimeoutSeconds = FSettings.downloadTimeoutSeconds;
            options.maxBody = kMaxPackageBytes;
            options.progress = [&AStop](std::int64_t, std::int64_t) {
                return !AStop.stop_requested();
            };
            const net::HttpResponse response = net::Get(site + kMiniVerFileName, options);
            if (response.status < 200 || response.status > 299)
                throw std::runtime_error("HTTP " + std::to_string(response.status));
            const ByteView bytes = AsBytes(response.body);
            fs::create_directories(AResFolder);
            LoadResVerPackFromStream(bytes);
            const ByteView pieces[] = {bytes};
            WriteFileWhole(AResFolder / kMiniVerFileName, pieces);
            inited = IsResVerFileRead();
        } catch (const std::exception& e) {
            if (AStop.stop_requested())
                return;
            Log(std::string("下载微端版本描述文件失败, 原因:") + e.what(), false);
        }
        // told on the service's own thread, like everything else it says
        FMailbox.Post([this, inited] { emit ResVerPackFetched(inited); });
    });
}

bool TDownLoaderManager::StartSocekt() {
    if (m_boSocketWork)
        return true;
    auto server = std::make_unique<QTcpServer>();
    const QHostAddress address(QString::fromStdString(FSettings.address));
    // The first port nobody listens on. Listening at once rather than probing with a bind
    // first leaves no moment in which another program can take the port.
    for (unsigned port = FSettings.firstPort; port <= 65535; ++port) {
        // The counter is wider than a port on purpose: a 16-bit one would wrap from 65535 to 0 and
        // the loop condition would hold forever.
        if (server->listen(address, static_cast<quint16>(port)))
            break;
        // Only a taken port makes the next one worth trying: 10000 in use leads to 10001, while
        // another error, such as an address this machine lacks, ends the search.
        if (server->serverError() != QAbstractSocket::AddressInUseError)
            break;
    }
    if (!server->isListening()) {
        Log("微端资源服务无法监听本地端口:" + server->errorString().toStdString(), false);
        return false;
    }
    // The handler keeps the plain pointer because the unique_ptr is moved into m_LocalServer
    // below; the server object itself stays where it is.
    QTcpServer* listening = server.get();
    connect(listening, &QTcpServer::newConnection, this, [this, listening] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = listening->nextPendingConnection())
            ClientConnected(*socket);
    });
    m_LocalServer = std::move(server);
    m_boSocketWork = true;
    return true;
}

// This and GetClientCount read the server's state without a lock and so belong on the service's
// own thread.
std::uint16_t TDownLoaderManager::GetPort() const {
    return m_LocalServer ? m_LocalServer->serverPort() : 0;
}

int TDownLoaderManager::GetClientCount() const {
    return static_cast<int>(m_ClientList.size());
}

// Gives the connection a bit of its own and a session. The first three clients get 1, 2 and 4;
// when the second leaves, the flags are 5 and the next newcomer gets 2 again. A refused socket has
// no session and no handlers, so it is only aborted and deleted.
void TDownLoaderManager::ClientConnected(QTcpSocket& ASocket) {
    const std::uint32_t number = FClientNumbers.Take();
    if (number == 0) {
        Log("微端客户端已满,拒绝新的连接");
        ASocket.abort();
        ASocket.deleteLater();
        return;
    }
    // Qt stops reading from the connection when this buffer is full, so a client that sends faster
    // than it is read is held back instead of filling memory.
    ASocket.setReadBufferSize(static_cast<qint64>(FSettings.maxUnparsedBytes));
    m_ClientList.push_back(std::make_unique<TClientSession>(
        &ASocket, number, TMiniResFrameParser(m_EncodeRequestSize, FSettings.maxUnparsedBytes)));
    // a newcomer holds up no library merged before it came
    m_LockFileList.ClientConnected(number);
    // The atomic copy lets other threads see who is connected without touching FClientNumbers,
    // which has no lock.
    m_ClientFlag = FClientNumbers.Flags();
    connect(&ASocket, &QTcpSocket::readyRead, this, [this, &ASocket] { ClientRead(ASocket); });
    connect(&ASocket, &QTcpSocket::disconnected, this, [this, &ASocket] { ClientGone(ASocket); });
    // An error ends in a disconnect, so that a client's leaving is handled in one place,
    // ClientGone.
    connect(&ASocket, &QAbstractSocket::errorOccurred, this,
            [&ASocket](QAbstractSocket::SocketError) { ASocket.abort(); });
}

void TDownLoaderManager::ClientRead(QTcpSocket& ASocket) {
    const auto found =
        std::find_if(m_ClientList.begin(), m_ClientList.end(),
                     [&](const auto& session) { return session->Socket == &ASocket; });
    if (found == m_ClientList.end())
        return;
    TClientSession& session = **found;
    const QByteArray received = ASocket.readAll();
    std::vector<TMiniResRequest> requests;
    bool confirmed = false;
    for (const std::string& text :
         session.SocektData.Append(std::string_view(received.constData(), received.size()))) {
        const std::optional<TMiniResRecordBytes> record = DecodeMiniResFrame(FCodec, text);
        // Only the frame that fails to decode is dropped; the others of the same read are still
        // handled.
        if (!record) {
            Log("微端请求无法解码");
            continue;
        }
        TMiniResRequest request = TMiniResRequest::Unpack(*record);
        // Whatever the client sent in these two fields is replaced: failures count from zero, and
        // the request carries the number of the session it came on.
        request.FailCount = 0;
        request.Data = session.ClientNumber;
        if (request._Type == static_cast<std::uint8_t>(TMiniResType::ReloadConfirm)) {
            // taken here rather than by the manager thread: the next part of the library
            // waits for it, and a hand-over between threads costs more than the record
            m_LockFileList.Confirm(request.FileName, session.ClientNumber);
            confirmed = true;
            continue;
        }
        requests.push_back(std::move(request));
    }
    // Once for the whole read, however many confirmations it held.
    if (confirmed)
        ReleaseReloaded();
    if (requests.empty())
        return;
    std::size_t dropped = 0;
    {
        std::scoped_lock lock(FLock);
        for (TMiniResRequest& request : requests) {
            // The limit counts the requests of all clients together. With 65530 waiting and the
            // default of 65536, a read of ten keeps the first six and drops four.
            if (m_RecvMsgList.size() < FSettings.maxPendingRequests)
                m_RecvMsgList.push_back(std::move(request));
            else
                ++dropped;
        }
        FWoken = true;
    }
    FWake.notify_one();
    if (dropped > 0)
        Log("微端请求过多,丢弃 " + std::to_string(dropped) + " 个", false);
}

void TDownLoaderManager::ClientGone(QTcpSocket& ASocket) {
    const auto found =
        std::find_if(m_ClientList.begin(), m_ClientList.end(),
                     [&](const auto& session) { return session->Socket == &ASocket; });
    if (found == m_ClientList.end())
        return;
    // Copied out first, since erasing the session destroys it.
    const std::uint32_t number = (*found)->ClientNumber;
    m_ClientList.erase(found);
    FClientNumbers.Release(number);
    // The number can go to the next newcomer, so the old client's holds on libraries must be
    // cleared along with it.
    m_LockFileList.ClientDisconnected(number);
    m_ClientFlag = FClientNumbers.Flags();
    // This runs inside the socket's own signal, so the socket may be deleted only after control is
    // back in the event loop.
    ASocket.deleteLater();
    Wake(); // the libraries it held may be free now
}

void TDownLoaderManager::BoardCastIdent(std::int32_t AIdent, const std::string& AFileName) {
    if (!m_boSocketWork)
        return;
    TMiniResBroadcast broadcast;
    broadcast.Ident = AIdent;
    broadcast.FileName = AFileName;
    const std::string frame = MiniResFrame(FCodec, broadcast.Pack());
    // Frames go out in the order they pass the lock. Those of other threads wait for the
    // server's thread together, so that a burst of them costs one event and one write per
    // client rather than one each.
    std::unique_lock lock(m_SocketSendLock);
    FUnsentFrames += frame;
    if (QThread::currentThread() == thread()) {
        std::string frames;
        frames.swap(FUnsentFrames);
        lock.unlock();
        SendToAll(frames);
        return;
    }
    if (FSendPosted)
        return;
    FSendPosted = true;
    FMailbox.Post([this] {
        std::string frames;
        {
            std::scoped_lock sending(m_SocketSendLock);
            frames.swap(FUnsentFrames);
            FSendPosted = false;
        }
        SendToAll(frames);
    });
}

void TDownLoaderManager::SendToAll(const std::string& AFrames) {
    if (AFrames.empty())
        return;
    std::vector<QTcpSocket*> deaf;
    for (const std::unique_ptr<TClientSession>& session : m_ClientList) {
        QTcpSocket& socket = *session->Socket;
        // The check comes before the write, so a client at exactly 16 MiB still gets this batch
        // and is dropped at the next one if it has read nothing by then.
        if (socket.bytesToWrite() > kMaxUnsentBytes) {
            Log("微端客户端 " + std::to_string(session->ClientNumber) + " 不再接收通知,断开",
                false);
            deaf.push_back(&socket);
            continue;
        }
        socket.write(AFrames.data(), static_cast<qint64>(AFrames.size()));
    }
    // after the loop: the disconnect removes the session
    for (QTcpSocket* socket : deaf)
        socket->abort();
}

} // namespace kelp::launcher
