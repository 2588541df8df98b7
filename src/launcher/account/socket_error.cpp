/*
 * Translates Qt socket errors into WinSock numbers with one switch, keeping no state, so the rest
 * of the launcher can choose its texts by a single set of numbers.
 */
#include "launcher/account/socket_error.h"

namespace kelp::launcher {

int WinSockError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return kWsaConnectionRefused;
    case QAbstractSocket::SocketTimeoutError:
        return kWsaTimedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return kWsaConnectionReset;
    case QAbstractSocket::HostNotFoundError:
        return kWsaHostNotFound;
    case QAbstractSocket::OperationError:
        return kWsaNotSocket;
    case QAbstractSocket::SocketAccessError:
        return 10013; // WSAEACCES
    case QAbstractSocket::SocketResourceError:
        return 10055; // WSAENOBUFS
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10047; // WSAEAFNOSUPPORT
    case QAbstractSocket::AddressInUseError:
        return 10048; // WSAEADDRINUSE
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049; // WSAEADDRNOTAVAIL
    case QAbstractSocket::TemporaryError:
        return 10035; // WSAEWOULDBLOCK
    // Errors without a case above, such as proxy or TLS failures, are reported as network down, so
    // the caller gets a WinSock number for any input.
    default:
        return kWsaNetDown;
    }
}

} // namespace kelp::launcher
