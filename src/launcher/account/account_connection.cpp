#include "launcher/account/account_connection.h"

#include "launcher/account/socket_error.h"

#include <QSignalBlocker>

#include <charconv>
#include <vector>

namespace kelp::launcher {
namespace {

// Reads go to the frame reader at most this much at a time, within its bound.
constexpr qint64 kReadChunk = 16 * 1024;

} // namespace

TAccountConnection::TAccountConnection(TMsgCodec& codec, QObject* parent)
    : QObject(parent)
    , FCodec(codec)
    , FClient(*this, codec) {
    qRegisterMetaType<kelp::TAccountEvent>();
    FConnectTimer.setSingleShot(true);
    connect(&FConnectTimer, &QTimer::timeout, this, &TAccountConnection::OnConnectTimeout);
    connect(&FSocket, &QTcpSocket::connected, this, &TAccountConnection::OnConnected);
    connect(&FSocket, &QTcpSocket::stateChanged, this, &TAccountConnection::OnStateChanged);
    connect(&FSocket, &QTcpSocket::errorOccurred, this, &TAccountConnection::OnError);
    connect(&FSocket, &QTcpSocket::readyRead, this, &TAccountConnection::OnReadyRead);
}

TAccountConnection::~TAccountConnection() {
    // the socket outlives this body: it must not call back into a half-destroyed object
    FSocket.disconnect(this);
    FSocket.abort();
}

void TAccountConnection::Open(const QString& address, quint16 port) {
    Close();
    ++FGeneration;
    FClient.NewConnection();
    FTryConnecting = true;
    FConnected = false;
    FConnectTimer.start(FConnectTimeout);
    FSocket.connectToHost(address, port);
}

void TAccountConnection::Close() {
    const bool wasOpen = FConnected;
    const bool wasTrying = FTryConnecting;
    FConnected = false;
    FTryConnecting = false;
    ++FGeneration;
    Abort();
    if (wasOpen || wasTrying)
        emit DisconnectedFromServer(wasOpen);
}

void TAccountConnection::Abort() {
    FConnectTimer.stop();
    // what the socket would report about its own end is reported by the caller instead
    const QSignalBlocker blocker(FSocket);
    FSocket.abort();
}

bool TAccountConnection::Active() const {
    return FSocket.state() == QAbstractSocket::ConnectedState;
}

void TAccountConnection::SendText(std::string_view text) {
    FSocket.write(text.data(), static_cast<qint64>(text.size()));
}

void TAccountConnection::OnConnected() {
    FConnectTimer.stop();
    FConnected = true;
    FTryConnecting = false;
    emit ConnectedToServer();
}

void TAccountConnection::OnStateChanged(QAbstractSocket::SocketState state) {
    if (state != QAbstractSocket::UnconnectedState || !FConnected)
        return;
    FConnected = false;
    FTryConnecting = false;
    ++FGeneration;
    emit DisconnectedFromServer(true);
}

void TAccountConnection::OnError(QAbstractSocket::SocketError error) {
    // the server closing its end is a disconnection, reported when the state changes
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    FTryConnecting = false;
    const int code = WinSockError(error);
    if (!FConnected && FSocket.state() != QAbstractSocket::UnconnectedState)
        Abort();
    if (code != kWsaNotSocket)
        emit ConnectionFailed(code);
    // an open connection that failed is gone: its state change reports the disconnection
    if (FConnected && FSocket.state() != QAbstractSocket::UnconnectedState)
        FSocket.abort();
}

void TAccountConnection::OnConnectTimeout() {
    if (!FTryConnecting)
        return;
    FTryConnecting = false;
    Abort();
    emit ConnectionFailed(kWsaTimedOut);
}

void TAccountConnection::OnReadyRead() {
    const std::uint64_t generation = FGeneration;
    while (generation == FGeneration && FSocket.bytesAvailable() > 0) {
        const QByteArray chunk = FSocket.read(kReadChunk);
        if (chunk.isEmpty())
            break;
        const std::vector<TAccountEvent> events =
            FClient.DataReceived(std::string_view(chunk.constData(), chunk.size()));
        for (const TAccountEvent& event : events) {
            // a receiver may close or reopen the connection; what is left belongs to the old one
            if (generation != FGeneration)
                return;
            emit AccountEvent(event);
        }
    }
}

std::optional<std::uint16_t> ServerSessionKey(std::string_view key) {
    while (!key.empty() && key.front() == ' ')
        key.remove_prefix(1);
    if (key.starts_with('+') && !key.substr(1).starts_with('-'))
        key.remove_prefix(1);
    std::int32_t value = 0;
    const char* last = key.data() + key.size();
    const auto [end, error] = std::from_chars(key.data(), last, value);
    if (key.empty() || error != std::errc() || end != last)
        return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}

} // namespace kelp::launcher
