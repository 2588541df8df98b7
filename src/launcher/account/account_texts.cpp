/*
 * Turns connection results and account answers into fixed texts, keeping no state. AnswerMessage
 * chooses by the event's kind first and, for refusals, by its number, so one reason can read
 * differently for registration and for a password change. Showing the text is left to the caller.
 */
#include "launcher/account/account_texts.h"

#include "format/account/protocol_values.h"
#include "launcher/account/socket_error.h"

namespace kelp::launcher {

using namespace protocol;

QString AccountStatusTexts::Connected() {
    return QStringLiteral("已连接到登录服务器。");
}

QString AccountStatusTexts::Disconnected(bool wasOpen) {
    return wasOpen ? QStringLiteral("与登录服务器的连接已断开。")
                   : QStringLiteral("未能连接到登录服务器。");
}

QString AccountStatusTexts::ConnectionFailed(int winSockError) {
    // A timeout and a refusal share one text, and any code not listed gets the general network
    // error.
    switch (winSockError) {
    case kWsaNotSocket:
        return {};
    case kWsaTimedOut:
    case kWsaConnectionRefused:
        return QStringLiteral("连接登录服务器超时或被拒绝，请稍后重试或选择其他服务器。");
    default:
        return QStringLiteral("连接登录服务器时发生网络错误，请检查网络后重试。");
    }
}

std::optional<TAccountMessage> AnswerMessage(const TAccountEvent& event) {
    // Used only by the two default branches, which append it so that an unlisted reason can still
    // be reported by its number.
    const QString number = QString::number(event.Number);
    switch (event.Kind) {
    case TAccountEventKind::Registered:
        return TAccountMessage{QStringLiteral("注册成功"),
                               QStringLiteral("恭喜您，帐号注册成功！\n"
                                              "请牢记您的帐号和密码，\n"
                                              "并妥善保管密码保护资料。")};
    case TAccountEventKind::RegisterRefused: {
        const QString caption = QStringLiteral("注册失败");
        switch (event.Number) {
        case kReasonInvalidData:
            return TAccountMessage{caption,
                                   QStringLiteral("提交的注册资料不正确，请检查后重新提交。")};
        case kReasonAccountTaken:
            // The account name is read as UTF-8 and put in place of %1. There is a single
            // substitution, so a percent sign in the name is not expanded again.
            return TAccountMessage{caption, QStringLiteral("帐号“%1”已被他人注册，\n"
                                                           "请换一个帐号名称再试。")
                                                .arg(QString::fromStdString(event.Account))};
        case 1:
            return TAccountMessage{caption, QStringLiteral("服务器暂时无法创建帐号，请稍后再试。")};
        default:
            return TAccountMessage{caption, QStringLiteral("注册失败，错误代码：") + number};
        }
    }
    case TAccountEventKind::PasswordChanged:
        return TAccountMessage{QStringLiteral("修改密码"),
                               QStringLiteral("密码修改成功！请使用新密码登录游戏。")};
    case TAccountEventKind::PasswordRefused: {
        const QString caption = QStringLiteral("修改密码失败");
        switch (event.Number) {
        case kReasonInvalidData:
            return TAccountMessage{caption, QStringLiteral("提交的资料不正确，请检查后重新提交。")};
        case kReasonWrongPassword:
            return TAccountMessage{caption, QStringLiteral("旧密码错误，密码没有修改。")};
        case kReasonUnknownAccount:
            return TAccountMessage{caption, QStringLiteral("帐号不存在，密码没有修改。")};
        default:
            return TAccountMessage{caption, QStringLiteral("密码修改失败，错误代码：") + number};
        }
    }
    case TAccountEventKind::SessionKey:
        return std::nullopt;
    }
    // The switch has no default, so a compiler can warn when a new kind is not handled; a value
    // outside the enum ends here without a box.
    return std::nullopt;
}

} // namespace kelp::launcher
