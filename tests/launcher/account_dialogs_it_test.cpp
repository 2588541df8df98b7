// The account dialogs and the login-server connection against kelp-loginserver over loopback:
// what the player sees and what reaches the server.

#include "account_test_util.h"
#include "format/serverlist/server_info.h"
#include "launcher/account/account_connection.h"
#include "launcher/account/account_texts.h"
#include "launcher/account/change_password_dialog.h"
#include "launcher/account/new_account_dialog.h"
#include "launcher/account/socket_error.h"
#include "login_server_process.h"
#include "skin_test_util.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelp::launcher {
namespace {

using kelp::test::LoginServerProcess;
using kelp::test::TempDir;
using kelp::test::WaitUntil;
using test::MessageBoxes;

// One line each; a box's line breaks show as " / ".
void Say(std::string line) {
    // Ends because the replacement contains no line break itself.
    for (std::size_t at; (at = line.find('\n')) != std::string::npos;)
        line.replace(at, 1, " / ");
    std::cout << "[it] " << line << std::endl;
}

// The server's log line of the n-th registration it received (from 0).
std::string RegistrationLine(const std::string& log, int n) {
    std::size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        // Later searches start one character past the previous hit, which would otherwise be found
        // again. With fewer than n + 1 registrations in the log the result is empty, so a caller's
        // search in it fails.
        at = log.find("2002 register ", i == 0 ? 0 : at + 1);
        if (at == std::string::npos)
            return {};
    }
    // If the last line has no line break yet, find returns npos; the count is then larger than
    // what is left, and substr takes everything to the end.
    return log.substr(at, log.find('\n', at) - at);
}

// Each test gets its own server, account file and connection. Members are destroyed from the
// bottom up: the server goes first, then the connection, then the codec it works with, and last
// the directory with the server's files.
class AccountDialogsIt : public ::testing::Test {
protected:
    // Returns with the connection established. Tests that count connection signals create their
    // spies before calling it, or they would miss the first ones.
    void Start(std::vector<std::string> extra = {}) {
        server_ = std::make_unique<LoginServerProcess>(dir_.Path() / "accounts.json",
                                                       dir_.Path() / "server.log", extra);
        connection_.Open(QStringLiteral("127.0.0.1"), server_->Port());
        ASSERT_TRUE(WaitUntil([&] { return connection_.Connected(); }));
    }

    // Waits for the boxes an answer shows.
    bool AwaitBoxes(const MessageBoxes& boxes, qsizetype count) {
        // At least count boxes, so a surplus one does not make the wait run out; tests that need
        // an exact number check it themselves.
        return WaitUntil([&] { return boxes.shown.size() >= count; });
    }

    // Sets just the account and both password fields. The others are sent with what they already
    // hold, which several tests depend on.
    void Register(TFrmNewAccount& dialog, const QString& account, const QString& password) {
        dialog.edID.setText(account);
        dialog.edPwd.setText(password);
        dialog.edPwd1.setText(password);
        dialog.sbOK.click();
    }

    TempDir dir_;
    TMsgCodec codec_; // each test its own session key
    // Works on codec_ itself, not on a copy, as the session key test shows, so codec_ has to be
    // declared before it.
    TAccountConnection connection_{codec_};
    std::unique_ptr<LoginServerProcess> server_;
};

TEST_F(AccountDialogsIt, RegistrationAcceptedClosesRefusedKeepsTheFields) {
    Start();
    TFrmNewAccount dialog(connection_);
    dialog.Initializa(TServerInfo());
    dialog.show();
    dialog.edName.setText(QStringLiteral("张三"));
    dialog.edEMail.setText(QStringLiteral("player@example.com"));
    {
        // Each attempt has its own recorder, so both waits count from one box.
        MessageBoxes boxes;
        Register(dialog, QStringLiteral("player01"), QStringLiteral("secret01"));
        // Looked at before waiting, while no answer has been handled yet.
        EXPECT_FALSE(dialog.sbOK.isEnabled()); // until the answer
        ASSERT_TRUE(AwaitBoxes(boxes, 1));
        Say("register player01 -> " + boxes.Last().toStdString());
        EXPECT_TRUE(boxes.Last().startsWith(QStringLiteral("注册成功|")));
        EXPECT_FALSE(dialog.isVisible());
        // Success closes the dialog, and closing clears it; the refusal below does neither.
        EXPECT_EQ(dialog.edID.text(), QString());
        EXPECT_TRUE(dialog.sbOK.isEnabled());
    }
    dialog.show();
    {
        MessageBoxes boxes;
        // Differs from the first account in case alone, so the refusal shows that the server
        // ignores case in account names.
        Register(dialog, QStringLiteral("PLAYER01"), QStringLiteral("other001"));
        ASSERT_TRUE(AwaitBoxes(boxes, 1));
        Say("register PLAYER01 -> " + boxes.Last().toStdString());
        // One box and no more: the refusal must not be followed by a second message.
        EXPECT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.Last(), QStringLiteral("注册失败|帐号“PLAYER01”已被他人注册，\n"
                                               "请换一个帐号名称再试。"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.sbOK.isEnabled());
        // The player can correct the account name without typing the rest again.
        EXPECT_EQ(dialog.edID.text(), QStringLiteral("PLAYER01"));
        EXPECT_EQ(dialog.edPwd.text(), QStringLiteral("other001"));
    }
    const std::string log = server_->Log();
    // The server masks the password in its log, so the test can compare the account and the name
    // but not the password.
    EXPECT_NE(RegistrationLine(log, 0).find("LoginId=\"player01\" Password=*** UserName=\"张三\""),
              std::string::npos)
        << log;
    EXPECT_NE(RegistrationLine(log, 0).find("EMail=\"player@example.com\""), std::string::npos);
}

TEST_F(AccountDialogsIt, PasswordChangeAcceptedAndRefused) {
    Start();
    // Stays alive on the same connection for the whole test. It sees the answers to the password
    // requests too and must not react to them.
    TFrmNewAccount registration(connection_);
    registration.show();
    {
        MessageBoxes boxes;
        // the password's spaces count only for its length check and are sent as typed
        Register(registration, QStringLiteral("player02"), QStringLiteral("  pw12  "));
        ASSERT_TRUE(AwaitBoxes(boxes, 1));
        ASSERT_TRUE(boxes.Last().startsWith(QStringLiteral("注册成功|")));
    }
    TFRMChangePWD dialog(connection_);
    dialog.show();
    struct Case {
        const char* account;
        const char* oldPass;
        const char* newPass;
        const char* box;
        bool closes;
    };
    // The cases build on each other and must keep their order. The first fails because the server
    // stored the password with its blanks; the third replaces it, and the fourth gives the
    // replacement as the old password, which proves that the change took effect.
    const Case cases[] = {
        {"player02", "pw12", "next1234", "修改密码失败|旧密码错误，密码没有修改。", false},
        {"nobody02", "  pw12  ", "next1234", "修改密码失败|帐号不存在，密码没有修改。", false},
        {"player02", "  pw12  ", "next1234", "修改密码|密码修改成功！请使用新密码登录游戏。", true},
        {"player02", "next1234", "third123", "修改密码|密码修改成功！请使用新密码登录游戏。", true},
    };
    for (const Case& c : cases) {
        // A successful case closes the dialog, so it is shown again for the next one.
        dialog.show();
        MessageBoxes boxes;
        dialog.edtID.setText(QString::fromUtf8(c.account));
        dialog.edtOld.setText(QString::fromUtf8(c.oldPass));
        dialog.edtNew.setText(QString::fromUtf8(c.newPass));
        dialog.edtNew1.setText(QString::fromUtf8(c.newPass));
        dialog.btnOK.click();
        // Locked until the answer; both outcomes unlock it, as checked below.
        EXPECT_FALSE(dialog.btnOK.isEnabled());
        ASSERT_TRUE(AwaitBoxes(boxes, 1)) << c.account;
        Say(std::string("change password of ") + c.account + " (old \"" + c.oldPass + "\") -> " +
            boxes.Last().toStdString());
        EXPECT_EQ(boxes.Last(), QString::fromUtf8(c.box));
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        EXPECT_TRUE(dialog.btnOK.isEnabled());
        // a refusal keeps what was typed, a success clears it
        EXPECT_EQ(dialog.edtID.text(), c.closes ? QString() : QString::fromUtf8(c.account));
    }
    // the registration dialog does not answer for the password dialog
    EXPECT_FALSE(registration.isVisible());
}

TEST_F(AccountDialogsIt, ANewSessionKeyFromTheServerCarriesTheNextRequest) {
    // Created before Start, because the server may send its key as soon as the connection is up.
    QSignalSpy events(&connection_, &TAccountConnection::AccountEvent);
    Start({"--push-key", "4660"});
    // The key arrives without being asked for, so the test waits for it before it registers
    // anything.
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 1; }));
    const auto key = events[0][0].value<TAccountEvent>();
    Say("server sent 536, new session key " + std::to_string(key.Key));
    EXPECT_EQ(key.Kind, TAccountEventKind::SessionKey);
    EXPECT_EQ(key.Key, 4660);
    // The connection has passed the key on to the codec it shares with the fixture; the next
    // request is encoded with it.
    EXPECT_EQ(codec_.CodecKey(), 4660);

    MessageBoxes boxes;
    TFrmNewAccount dialog(connection_);
    dialog.show();
    Register(dialog, QStringLiteral("keyed001"), QStringLiteral("secret01"));
    ASSERT_TRUE(AwaitBoxes(boxes, 1));
    Say("register keyed001 under key 4660 -> " + boxes.Last().toStdString());
    // An accepted registration means that the server could read the request under the new key.
    EXPECT_TRUE(boxes.Last().startsWith(QStringLiteral("注册成功|")));
}

TEST_F(AccountDialogsIt, WhatPassesValidationReachesTheServerCutToCapacity) {
    Start();
    TFrmNewAccount dialog(connection_);
    dialog.show();
    struct Case {
        QString account;
        const char* sent; // LoginId as the server read it
    };
    // The edit takes up to 20 characters, so the longer names pass validation and are cut when the
    // request is built. "张三李四王" is five characters of two bytes each and fills the ten exactly.
    // The names stay different after the cut, so none is refused as taken.
    const Case cases[] = {
        {QStringLiteral("abcd"), "abcd"},
        // 14 GBK bytes; the field holds 10, never half a character
        {QStringLiteral("张三李四王五六"), "张三李四王"},
        {QStringLiteral("abcdefghijklmnop"), "abcdefghij"},
    };
    int n = 0;
    for (const Case& c : cases) {
        MessageBoxes boxes;
        Register(dialog, c.account, QStringLiteral("secret01"));
        ASSERT_TRUE(AwaitBoxes(boxes, 1)) << c.sent;
        EXPECT_TRUE(boxes.Last().startsWith(QStringLiteral("注册成功|"))) << c.sent;
        // The log grows by one registration per case, so n picks the line that belongs to this
        // one.
        const std::string line = RegistrationLine(server_->Log(), n++);
        // The closing quote and the blank are part of the search: an uncut name would go on after
        // the tenth byte and not match.
        EXPECT_NE(line.find("LoginId=\"" + std::string(c.sent) + "\" "), std::string::npos) << line;
        dialog.show();
    }
}

TEST_F(AccountDialogsIt, HiddenRowsAreSentWithWhatTheyHold) {
    Start();
    TServerInfo info;
    info.SetIDShowName(false);
    info.SetIDShowBirth(false);
    info.SetIDShowQS(false);
    info.SetIDShowMail(false);
    info.SetIDShowQQ(false);
    info.SetIDShowID(false);
    info.SetIDShowMobile(false);
    TFrmNewAccount dialog(connection_);
    dialog.Initializa(info);
    dialog.show();
    // Makes sure that the birthday really is hidden before its value is looked for in the server's
    // log.
    ASSERT_TRUE(dialog.edBtd.isHidden());
    // Two rounds, because the accepted first one closes the dialog and thereby resets the hidden
    // birthday.
    for (const char* account : {"hidden01", "hidden02"}) {
        MessageBoxes boxes;
        Register(dialog, QString::fromUtf8(account), QStringLiteral("secret01"));
        ASSERT_TRUE(AwaitBoxes(boxes, 1));
        EXPECT_TRUE(boxes.Last().startsWith(QStringLiteral("注册成功|")));
        dialog.show();
    }
    // Read once after both rounds; line n then belongs to round n.
    const std::string log = server_->Log();
    // before the first close the birthday is the form's initial text, after it the reset one
    const char* birthdays[] = {"Birthday=\"1999/09/09\"", "Birthday=\"2000-12-30\""};
    for (int n = 0; n < 2; ++n) {
        const std::string line = RegistrationLine(log, n);
        Say("server: " + line);
        // Neighbouring fields are searched as one piece, which checks their order and that nothing
        // stands between them.
        for (const std::string& expected :
             {std::string(birthdays[n]), std::string("UserName=\"\" SSNo=\"222043-2008025\""),
              std::string("Phone=\"\" Quiz=\"\""), std::string("EMail=\"\" Quiz2=\"\""),
              std::string("MobilePhone=\"\" Memo1=\"\" Memo2=\"\"")})
            EXPECT_NE(line.find(expected), std::string::npos) << expected << "\n" << line;
    }
}

TEST_F(AccountDialogsIt, ServerGoingAwayEndsTheSession) {
    // All three spies exist before the connection is opened, so their counts cover its whole life.
    QSignalSpy connected(&connection_, &TAccountConnection::ConnectedToServer);
    QSignalSpy disconnected(&connection_, &TAccountConnection::DisconnectedFromServer);
    QSignalSpy failed(&connection_, &TAccountConnection::ConnectionFailed);
    Start();
    EXPECT_EQ(connected.size(), 1);
    server_->Stop();
    ASSERT_TRUE(WaitUntil([&] { return disconnected.size() == 1; }));
    Say("server stopped -> DisconnectedFromServer(" +
        std::string(disconnected[0][0].toBool() ? "true" : "false") +
        "): " + AccountStatusTexts::Disconnected(disconnected[0][0].toBool()).toStdString());
    // true means that the lost connection had been established; giving up an attempt reports
    // false.
    EXPECT_TRUE(disconnected[0][0].toBool());
    // Losing an established connection is not a failure to connect, so the two signals exclude
    // each other here.
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(connection_.Connected());
    EXPECT_FALSE(connection_.Connecting());
    // requests now go nowhere
    EXPECT_FALSE(connection_.Client().SendChangePassWord("a", "b", "c"));
}

TEST_F(AccountDialogsIt, ClosingAnOpenConnectionReportsItOnce) {
    QSignalSpy disconnected(&connection_, &TAccountConnection::DisconnectedFromServer);
    Start();
    // choosing another server closes the first connection
    connection_.Open(QStringLiteral("127.0.0.1"), server_->Port());
    // Checked without waiting: Open reports the end of the old connection before it returns.
    ASSERT_EQ(disconnected.size(), 1);
    EXPECT_TRUE(disconnected[0][0].toBool());
    ASSERT_TRUE(WaitUntil([&] { return connection_.Connected(); }));
    connection_.Close();
    // Gives a second report of the same close the chance to show up before the count is checked.
    QApplication::processEvents();
    ASSERT_EQ(disconnected.size(), 2);
    EXPECT_TRUE(disconnected[1][0].toBool());
    EXPECT_FALSE(connection_.Client().SendChangePassWord("a", "b", "c"));
}

// A loopback port nobody listens on.
quint16 ClosedPort() {
    QTcpServer probe;
    // Without a port number the system picks a free one. It has to be read before close, since a
    // server that is not listening reports port 0.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST(AccountConnectionIt, RefusedConnectionIsReportedAs10061) {
    TMsgCodec codec;
    TAccountConnection connection(codec);
    QSignalSpy failed(&connection, &TAccountConnection::ConnectionFailed);
    QSignalSpy disconnected(&connection, &TAccountConnection::DisconnectedFromServer);
    connection.Open(QStringLiteral("127.0.0.1"), ClosedPort());
    // Open returns at once; the refusal comes later through the event loop.
    EXPECT_TRUE(connection.Connecting());
    ASSERT_TRUE(WaitUntil([&] { return failed.size() == 1; }));
    Say("connect to a closed port -> ConnectionFailed(" + std::to_string(failed[0][0].toInt()) +
        "): " + AccountStatusTexts::ConnectionFailed(failed[0][0].toInt()).toStdString());
    EXPECT_EQ(failed[0][0].toInt(), kWsaConnectionRefused);
    EXPECT_FALSE(connection.Connecting());
    EXPECT_FALSE(connection.Connected());
    // Lets a late disconnection signal arrive: an attempt that failed must be reported as a
    // failure and not as a disconnection too.
    QApplication::processEvents();
    EXPECT_TRUE(disconnected.isEmpty());
}

// A listening socket whose one-place queue is taken: further connections hang unanswered.
class FullListener {
public:
    // Nothing ever calls accept, so connections stay in the queue. With a backlog of 0 Linux still
    // holds one completed connection, and filler_ takes that place; the kernel then leaves further
    // attempts without an answer, which is neither success nor refusal.
    FullListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The order matters: the address is bound with port 0, so the system chooses one, and
        // getsockname writes it back into address. The connect below uses the same structure and
        // so reaches this socket.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 0) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Succeeds without an accept, because the kernel completes the handshake for a connection
        // that fits into the queue.
        if (filler_ < 0 || ::connect(filler_, reinterpret_cast<sockaddr*>(&address), length) != 0)
            throw std::runtime_error("cannot fill the queue");
    }
    ~FullListener() {
        ::close(filler_);
        ::close(fd_);
    }
    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    int filler_ = -1;
    quint16 port_ = 0;
};

TEST(AccountConnectionIt, AnUnansweredConnectTimesOutAs10060AndCanBeAbandoned) {
    FullListener listener;
    TMsgCodec codec;
    TAccountConnection connection(codec);
    // Short enough that the connection's own timer ends the attempt, long before the system would
    // give up.
    connection.SetConnectTimeout(std::chrono::milliseconds(300));
    QSignalSpy failed(&connection, &TAccountConnection::ConnectionFailed);
    QSignalSpy disconnected(&connection, &TAccountConnection::DisconnectedFromServer);
    connection.Open(QStringLiteral("127.0.0.1"), listener.Port());
    ASSERT_TRUE(WaitUntil([&] { return failed.size() == 1; }));
    Say("connect to a full queue -> ConnectionFailed(" + std::to_string(failed[0][0].toInt()) +
        ")");
    // The timeout gets its own number, although the player reads the same text as for a refusal.
    EXPECT_EQ(failed[0][0].toInt(), kWsaTimedOut);
    EXPECT_FALSE(connection.Connecting());
    EXPECT_TRUE(disconnected.isEmpty());

    // abandoning an attempt is a disconnection of a connection never established
    connection.SetConnectTimeout(std::chrono::seconds(30));
    connection.Open(QStringLiteral("127.0.0.1"), listener.Port());
    ASSERT_TRUE(connection.Connecting());
    connection.Close();
    // Close reports before it returns, so no waiting is needed.
    ASSERT_EQ(disconnected.size(), 1);
    EXPECT_FALSE(disconnected[0][0].toBool());
    // Still the one failure from the first half; giving up adds none.
    EXPECT_EQ(failed.size(), 1);
}

} // namespace
} // namespace kelp::launcher
