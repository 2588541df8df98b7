// Registers accounts and changes passwords against kelp-loginserver over loopback sockets,
// with the account client Login uses.

#include "format/account/account_client.h"
#include "format/account/protocol_values.h"
#include "login_server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>

namespace kelp {
namespace {

using test::LoginServerProcess;
using test::TempDir;

namespace fs = std::filesystem;
using namespace protocol;
using namespace std::chrono_literals;

// std::endl flushes each line, so the transcript up to a crash or abort is not lost in a buffer.
void Say(const std::string& line) {
    std::cout << "[it] " << line << std::endl;
}

// No default case, so a compiler can warn when a new kind is left out; the "?" at the end serves
// values outside the enumeration.
std::string Describe(const TAccountEvent& e) {
    switch (e.Kind) {
    case TAccountEventKind::Registered:
        return "504 account registered";
    case TAccountEventKind::RegisterRefused:
        return "505 registration refused, Number " + std::to_string(e.Number) + " (" + e.Account +
               ")";
    case TAccountEventKind::PasswordChanged:
        return "506 password changed";
    case TAccountEventKind::PasswordRefused:
        return "507 password change refused, Number " + std::to_string(e.Number);
    case TAccountEventKind::SessionKey:
        return "536 new session key " + std::to_string(e.Key);
    }
    return "?";
}

// The login-server socket as Login's controller hands it to the account client.
class LoginConnection : public IAccountLink {
public:
    explicit LoginConnection(std::uint16_t port) {
        // SOCK_CLOEXEC keeps the descriptor out of any program executed later, which would
        // otherwise hold the connection open after this side closes it.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
    ~LoginConnection() override { Disconnect(); }

    bool Active() const override { return fd_ >= 0; }
    void SendText(std::string_view text) override {
        while (!text.empty()) {
            // MSG_NOSIGNAL turns a connection closed by the server into an error return; without
            // it SIGPIPE would end the whole test program.
            const ssize_t sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                throw std::runtime_error("send failed");
            // send may take only part of the text, so the loop goes on with what is left.
            text.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    void Disconnect() {
        if (fd_ >= 0)
            ::close(fd_);
        // Marks the link inactive and makes a second call harmless, as when the destructor runs
        // after an explicit Disconnect.
        fd_ = -1;
    }

    // Feeds what arrives to the client until it has reported count events.
    std::vector<TAccountEvent> Await(TAccountClient& client, std::size_t count) {
        std::vector<TAccountEvent> events;
        // The deadline covers the whole wait, not each read, so a server that trickles data
        // without completing an answer cannot hold the test much beyond ten seconds.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (events.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            // A timeout or an interrupted poll only leads back to the deadline check; the 200 ms
            // slice bounds how late that check can come.
            if (::poll(&p, 1, 200) != 1)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            // The server closed the connection or the read failed. The events so far are returned,
            // possibly fewer than count, so callers must check the size.
            if (got <= 0)
                break;
            // A read need not match one answer: it may complete none or several, so the result can
            // also hold more than count events.
            for (auto& e : client.DataReceived(std::string_view(buffer, got)))
                events.push_back(std::move(e));
        }
        return events;
    }

private:
    int fd_ = -1;
};

// A complete registration form in which only account and password vary. The first test later looks
// for these answers in the server log, so changing them here means changing its list of secrets
// too.
TNewAccountInput Player(std::string account, std::string password) {
    TNewAccountInput input;
    input.Account = std::move(account);
    input.Password = std::move(password);
    input.RealName = "张三";
    input.Birthday = "1999/09/09";
    input.Question1 = "我的小学";
    input.Answer1 = "第一小学";
    input.Question2 = "我的城市";
    input.Answer2 = "北京市";
    input.EMail = "player@example.com";
    input.QQ = "10001";
    return input;
}

// One request, one answer; the line shows both.
TAccountEvent Exchange(LoginConnection& link, TAccountClient& client, const std::string& what,
                       const std::function<bool()>& send) {
    // A failed send is recorded but does not stop here: Await still runs, and without an answer
    // the size check below reports a second failure after the deadline.
    EXPECT_TRUE(send()) << what;
    const auto events = link.Await(client, 1);
    // More than one answer is a failure as well, since a surplus event would otherwise be dropped
    // unnoticed. The default event returned then lets the caller's own checks continue.
    if (events.size() != 1) {
        ADD_FAILURE() << what << ": " << events.size() << " answers";
        return {};
    }
    Say(what + " -> " + Describe(events[0]));
    return events[0];
}

TAccountEvent Register(LoginConnection& link, TAccountClient& client,
                       const TNewAccountInput& input) {
    const TNewAccountRecords records = FillUserEntries(input);
    return Exchange(link, client, "register " + input.Account,
                    [&] { return client.SendNewAccount(records.Entry, records.AddInfo); });
}

TAccountEvent Change(LoginConnection& link, TAccountClient& client, const std::string& account,
                     const std::string& oldPass, const std::string& newPass,
                     const std::string& what) {
    return Exchange(link, client, "change password of " + account + " (" + what + ")",
                    [&] { return client.SendChangePassWord(account, oldPass, newPass); });
}

// The steps build on each other: the account registered first is the one refused as taken, then
// changed, then looked up in the stored file and used again after a restart. Reordering them
// changes the expected answers.
TEST(LoginServerIt, RegistersAndChangesPasswords) {
    TempDir dir;
    const fs::path accounts = dir.Path() / "accounts.json";
    const fs::path log = dir.Path() / "server.log";
    auto server = std::make_unique<LoginServerProcess>(accounts, log);
    Say("kelp-loginserver listens on 127.0.0.1:" + std::to_string(server->Port()));

    TMsgCodec codec;
    auto link = std::make_unique<LoginConnection>(server->Port());
    TAccountClient client(*link, codec);
    using K = TAccountEventKind;

    EXPECT_EQ(Register(*link, client, Player("player01", "secret01")).Kind, K::Registered);
    // Differs from the first account only in case, so the server must compare names without regard
    // to case, yet the refusal carries the name as this request spelled it.
    const TAccountEvent taken = Register(*link, client, Player("PLAYER01", "other001"));
    EXPECT_EQ(taken.Kind, K::RegisterRefused);
    EXPECT_EQ(taken.Number, kReasonAccountTaken);
    EXPECT_EQ(taken.Account, "PLAYER01");
    // The password is the one accepted above and the other fields are the same, so only the
    // two-letter account name can cause this refusal.
    const TAccountEvent invalid = Register(*link, client, Player("ab", "secret01"));
    EXPECT_EQ(invalid.Kind, K::RegisterRefused);
    EXPECT_EQ(invalid.Number, kReasonInvalidData);

    const TAccountEvent wrong = Change(*link, client, "player01", "guess001", "newpass1", "wrong");
    EXPECT_EQ(wrong.Kind, K::PasswordRefused);
    EXPECT_EQ(wrong.Number, kReasonWrongPassword);
    // An unknown account must be told apart from a wrong password by its reason number, although
    // the event kind is the same.
    const TAccountEvent unknown =
        Change(*link, client, "nobody01", "secret01", "newpass1", "no such account");
    EXPECT_EQ(unknown.Kind, K::PasswordRefused);
    EXPECT_EQ(unknown.Number, kReasonUnknownAccount);
    // From here on newpass1 is the valid password; the checks after the restart depend on it.
    EXPECT_EQ(Change(*link, client, "player01", "secret01", "newpass1", "right").Kind,
              K::PasswordChanged);

    // the store keeps the accounts, never a password as typed, and survives a restart
    link.reset();
    // The server is stopped before its file is read, so the test sees what a finished run leaves
    // behind.
    server->Stop();
    const std::string stored = [&] {
        std::ifstream in(accounts);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const auto document = nlohmann::json::parse(stored);
    // ASSERT rather than EXPECT, because the next line indexes the first element. It also shows
    // that the refused registrations stored nothing.
    ASSERT_EQ(document.at("accounts").size(), 1u);
    const auto& account = document["accounts"][0];
    EXPECT_EQ(account.at("LoginId"), "player01");
    EXPECT_EQ(account.at("SSNo"), "222043-2008025");
    EXPECT_EQ(account.at("UserName"), "张三");
    // Searches the raw text instead of one JSON field, so a password leaking into any field is
    // caught.
    EXPECT_EQ(stored.find("secret01"), std::string::npos);
    EXPECT_EQ(stored.find("newpass1"), std::string::npos);

    // Same accounts file, new process: what it knows about player01 can only come from the store.
    // The port is asked for again because the new process may listen elsewhere.
    server = std::make_unique<LoginServerProcess>(accounts, log);
    link = std::make_unique<LoginConnection>(server->Port());
    // The earlier client refers to the link destroyed above, so a new client is needed; the codec
    // outlives both and is reused.
    TAccountClient again(*link, codec);
    // Refusing the first password shows that the change itself was saved, not just the
    // registration.
    EXPECT_EQ(Change(*link, again, "player01", "secret01", "x1234567", "old password").Number,
              kReasonWrongPassword);
    EXPECT_EQ(Change(*link, again, "player01", "newpass1", "x1234567", "after a restart").Kind,
              K::PasswordChanged);
    server->Stop();

    // the log shows every frame, and no password or answer in the clear
    const std::string serverLog = server->Log();
    std::istringstream lines(serverLog);
    for (std::string line; std::getline(lines, line);)
        Say("server: " + line);
    // The registration took place before the restart, so this also requires the log to keep the
    // lines of the first run.
    EXPECT_NE(serverLog.find("2002 register LoginId=\"player01\" Password=***"), std::string::npos);
    EXPECT_NE(serverLog.find("2003 change password account=\"player01\" old=*** new=***"),
              std::string::npos);
    // Covers the passwords that were accepted, the wrong guess and both security answers, since a
    // rejected request must not expose its content either.
    for (const char* secret :
         {"secret01", "newpass1", "x1234567", "guess001", "第一小学", "北京市"})
        EXPECT_EQ(serverLog.find(secret), std::string::npos) << secret;
}

TEST(LoginServerIt, PushesAKeyAndServesSeveralConnectionsAtOnce) {
    TempDir dir;
    LoginServerProcess server(dir.Path() / "accounts.json", dir.Path() / "server.log",
                              {"--push-key", "4660"});
    Say("kelp-loginserver listens on 127.0.0.1:" + std::to_string(server.Port()) +
        ", pushing key 4660");

    // One codec for each connection, because a pushed key is stored in the codec of the client
    // that receives it; a shared one would hide a connection that got no key.
    TMsgCodec codecA, codecB;
    LoginConnection linkA(server.Port()), linkB(server.Port());
    TAccountClient clientA(linkA, codecA), clientB(linkB, codecB);
    // The first element fixes the tuple type for the list, and the second is converted to it. Link
    // and client are pointers, so the copies still act on the objects above.
    for (auto [link, client, name] : {std::tuple{&linkA, &clientA, "A"}, {&linkB, &clientB, "B"}}) {
        // Nothing has been sent yet: the server pushes the key on connecting, and it must be read
        // before the first request, which is encoded with it.
        const auto events = link->Await(*client, 1);
        ASSERT_EQ(events.size(), 1u) << name;
        Say(std::string("connection ") + name + " got " + Describe(events[0]));
        EXPECT_EQ(events[0].Kind, TAccountEventKind::SessionKey);
    }
    // DataReceived has put the key into the codec as well as reporting it; 4660 is the value
    // passed to --push-key.
    EXPECT_EQ(codecA.CodecKey(), 4660);
    EXPECT_EQ(codecB.CodecKey(), 4660);

    // both ask before either reads its answer
    const auto a = FillUserEntries(Player("alpha001", "secret01"));
    const auto b = FillUserEntries(Player("bravo001", "secret02"));
    // Both requests are on their way before any answer is read, so neither connection may depend
    // on the other being finished.
    ASSERT_TRUE(clientA.SendNewAccount(a.Entry, a.AddInfo));
    ASSERT_TRUE(clientB.SendNewAccount(b.Entry, b.AddInfo));
    for (auto [link, client, name] : {std::tuple{&linkA, &clientA, "A"}, {&linkB, &clientB, "B"}}) {
        const auto events = link->Await(*client, 1);
        ASSERT_EQ(events.size(), 1u) << name;
        Say(std::string("connection ") + name + " register -> " + Describe(events[0]));
        EXPECT_EQ(events[0].Kind, TAccountEventKind::Registered);
    }

    // a frame under the old key fails the server's check and gets no answer (else that answer
    // would come first); the connection still serves the next one
    const TMsgCodec stale;
    // Sent past clientB, whose codec already holds the new key. If the server accepted this frame,
    // alpha001 would get the password zzzz1234, and the change below, which gives secret01 as the
    // old one, would be refused.
    linkB.SendText(
        "#5" +
        stale.EncodeHeader(BuildHeader(kIdentChangePassword, 0, 0, 0, 0, kAccountCheckParam)) +
        stale.EncodeTextBody("alpha001\tsecret01\tzzzz1234") + "!");
    // The account was registered over connection A and is changed over B, so both connections must
    // work on the same set of accounts.
    EXPECT_EQ(Change(linkB, clientB, "alpha001", "secret01", "abcd1234", "from B").Kind,
              TAccountEventKind::PasswordChanged);
    // The server is still running, but the answer just received came after the stale frame on the
    // same connection, so that frame has already been dealt with.
    const std::string serverLog = server.Log();
    const auto ignored = serverLog.find("[2] recv #5");
    ASSERT_NE(ignored, std::string::npos) << serverLog;
    Say("server: " + serverLog.substr(ignored, serverLog.find('\n', ignored) - ignored));
    // The search starts at the stale frame's own entry, so an "ignored" logged earlier for
    // something else does not count.
    EXPECT_NE(serverLog.find("ignored", ignored), std::string::npos);
}

} // namespace
} // namespace kelp
