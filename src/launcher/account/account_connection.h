#pragma once

// Login's connection to the login server of the chosen server: the socket on the GUI thread
// and the account client that frames requests and answers on it. The controller owns one,
// opens it when the player picks a server and acts on its signals.

#include "format/account/account_client.h"
#include "format/account/msg_codec.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

Q_DECLARE_METATYPE(kelp::TAccountEvent)

namespace kelp::launcher {

class TAccountConnection : public QObject, public IAccountLink {
    Q_OBJECT
public:
    // A plain socket connects without end; past this the attempt counts as timed out.
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{10000};

    explicit TAccountConnection(TMsgCodec& codec = ProcessCodec(), QObject* parent = nullptr);
    ~TAccountConnection() override;

    // Closes any connection, then connects to the address (a host name is looked up first).
    void Open(const QString& address, quint16 port);
    // Closes the connection or abandons the attempt; DisconnectedFromServer tells which.
    void Close();
    bool Connected() const { return FConnected; }
    bool Connecting() const { return FTryConnecting; }

    TAccountClient& Client() { return FClient; }
    TMsgCodec& Codec() { return FCodec; }
    void SetConnectTimeout(std::chrono::milliseconds timeout) { FConnectTimeout = timeout; }

    // IAccountLink
    bool Active() const override;
    void SendText(std::string_view text) override;

signals:
    void ConnectedToServer();
    // wasOpen: whether the connection had been established.
    void DisconnectedFromServer(bool wasOpen);
    // A WinSock number (see socket_error.h); never the not-a-socket error.
    void ConnectionFailed(int code);
    // One per answer, in the order they came; a new session key is already in use.
    void AccountEvent(const kelp::TAccountEvent& event);

private:
    void OnConnected();
    void OnStateChanged(QAbstractSocket::SocketState state);
    void OnError(QAbstractSocket::SocketError error);
    void OnReadyRead();
    void OnConnectTimeout();
    void Abort();

    TMsgCodec& FCodec;
    QTcpSocket FSocket;
    TAccountClient FClient;
    QTimer FConnectTimer;
    std::chrono::milliseconds FConnectTimeout = kDefaultConnectTimeout;
    bool FConnected = false;
    bool FTryConnecting = false;
    // Counts connections, so that answers of a closed one are not reported after it.
    std::uint64_t FGeneration = 0;
};

// The session key a server's Key gives: its decimal value, low 16 bits. None for an empty or
// non-numeric Key, which leaves the key as it is.
std::optional<std::uint16_t> ServerSessionKey(std::string_view key);

} // namespace kelp::launcher
