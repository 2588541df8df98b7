#pragma once

// Socket errors by their WinSock numbers: the numbers the login-server connection reports and
// the status texts are chosen by.

#include <QAbstractSocket>

namespace kelp::launcher {

inline constexpr int kWsaNotSocket = 10038;         // WSAENOTSOCK: shown nowhere
inline constexpr int kWsaNetDown = 10050;           // WSAENETDOWN
inline constexpr int kWsaConnectionReset = 10054;   // WSAECONNRESET
inline constexpr int kWsaTimedOut = 10060;          // WSAETIMEDOUT
inline constexpr int kWsaConnectionRefused = 10061; // WSAECONNREFUSED
inline constexpr int kWsaHostNotFound = 11001;      // WSAHOST_NOT_FOUND

// The WinSock number nearest to a Qt socket error. An operation on a socket in the wrong
// state is the not-a-socket case.
int WinSockError(QAbstractSocket::SocketError error);

} // namespace kelp::launcher
