#pragma once

// What Login says about its login-server connection and the answers to account requests. Every
// such text is here, and docs/protocol.md lists them.

#include "format/account/account_client.h"

#include <QString>

#include <optional>

namespace kelp::launcher {

// Status lines for the controller's Print: Connected as mtNormal, the others as mtError.
struct AccountStatusTexts {
    static QString Connected();
    static QString Disconnected(bool wasOpen);
    // Empty for the not-a-socket error, which is not shown.
    static QString ConnectionFailed(int winSockError);
};

// An information box with an OK button.
struct TAccountMessage {
    QString Caption;
    QString Text;

    bool operator==(const TAccountMessage&) const = default;
};

// The box an answer shows; none for a new session key.
std::optional<TAccountMessage> AnswerMessage(const TAccountEvent& event);

} // namespace kelp::launcher
