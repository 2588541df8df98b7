/*
 * Serves account registration and password changes to many clients from one thread. Listen must
 * come before Run, which polls the listening socket and the connections and hands readable ones to
 * ReadFrom. Complete frames go on to Handle, which checks the header and picks the request; the
 * outcome leaves through Answer, which queues a frame and tries to send it. Close only marks a
 * connection, and Run removes it at the end of the pass, so references to it stay good until then.
 */
#include "login_server.h"

#include "base/ansi_text.h"
#include "base/format_error.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace kelp::peers {
namespace {

using namespace protocol;

// Answers queue up only while a client does not read; past this it is dropped.
constexpr std::size_t kMaxQueuedOutput = 1 << 20;

// A registration body is the two encoded records back to back, 198 + 135 = 333 characters.
constexpr std::size_t kEncodedEntrySize = Encoded6Size(TUserEntryInfo::kSize);      // 198
constexpr std::size_t kEncodedAddInfoSize = Encoded6Size(TUserEntryAddInfo::kSize); // 135

// Reads errno, so it has to be called before another system call can change it.
[[noreturn]] void Fail(const std::string& what) {
    throw FormatError(what + ": " + std::strerror(errno));
}

// A log line never breaks on what a client sent.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        // Without the cast a byte above 0x7f could be negative and would count as a control
        // character. As it is, such bytes pass unchanged and UTF-8 names stay readable, while a
        // tab becomes \x09 and a quote \x22.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || ch == '"' || ch == '\\') {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // Text of nothing but spaces has no first character to keep. For "  ab " the positions are 2
    // and 3, so two characters are returned.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Our rules for data a registration may carry: an account name of 4 to 10 code-page bytes
// without spaces or control characters, a password of at least 4 code-page bytes besides
// surrounding spaces.
bool ValidLoginId(std::string_view loginId) {
    // Converted first, so that the limits count code-page bytes and not UTF-8 bytes.
    const std::string ansi = ToAnsi(loginId);
    if (ansi.size() < 4 || ansi.size() > 10)
        return false;
    for (const char ch : ansi)
        if (static_cast<unsigned char>(ch) <= 0x20)
            return false;
    return true;
}

// The minimum counts without the surrounding spaces, the maximum of 10 with them. Two spaces, "ab"
// and two spaces are 6 bytes in all but only 2 for the minimum, so a minimum of 4 refuses them.
bool ValidPassword(std::string_view password, std::size_t minimum) {
    return ToAnsi(Trimmed(password)).size() >= minimum && ToAnsi(password).size() <= 10;
}

void SetNonBlocking(int fd) {
    // The present flags are read first so that setting the new one does not clear them.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        Fail("fcntl");
}

} // namespace

// Members are initialised in the order the class declares them, so FOptions has to be declared
// before FStore, which reads its path. The log stream is held by reference and must outlive the
// server.
TLoginServer::TLoginServer(TLoginServerOptions options, std::ostream& log)
    : FOptions(std::move(options))
    , FLog(log)
    , FStore(FOptions.Accounts) {}

TLoginServer::~TLoginServer() {
    // Connections that Close has already handled have -1 here and are skipped, so no descriptor is
    // closed twice.
    for (const auto& c : FConnections)
        if (c->Fd >= 0)
            ::close(c->Fd);
    if (FListenFd >= 0)
        ::close(FListenFd);
}

std::uint16_t TLoginServer::Listen() {
    FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FListenFd < 0)
        Fail("socket");
    // Lets a restarted server take a fixed port again while old connections on it are still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(FListenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(FOptions.Port);
    if (::bind(FListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
        Fail("bind 127.0.0.1:" + std::to_string(FOptions.Port));
    if (::listen(FListenFd, 16) < 0)
        Fail("listen");
    // Accept loops until there is nothing left to take, and on a blocking socket its last call
    // would hang the server.
    SetNonBlocking(FListenFd);
    socklen_t length = sizeof address;
    // With port 0 the system picks a free one, and only this call tells which.
    if (::getsockname(FListenFd, reinterpret_cast<sockaddr*>(&address), &length) < 0)
        Fail("getsockname");
    const std::uint16_t port = ntohs(address.sin_port);
    FLog << "listening on 127.0.0.1:" << port << ", " << FStore.Count() << " account(s) in "
         << FOptions.Accounts.string() << std::endl;
    return port;
}

void TLoginServer::Run(const volatile std::sig_atomic_t& stop) {
    std::vector<pollfd> fds;
    while (!stop) {
        fds.clear();
        // The listener sits at index 0, so connection i is at i + 1 in the loop below.
        fds.push_back({FListenFd, POLLIN, 0});
        // POLLOUT is asked for only while output is queued. An idle socket is nearly always
        // writable, and poll would return at once and spin.
        for (const auto& c : FConnections)
            fds.push_back({c->Fd, static_cast<short>(POLLIN | (c->Out.empty() ? 0 : POLLOUT)), 0});
        // The half-second limit makes the loop look at stop again even when no client sends
        // anything and no signal interrupts the wait.
        if (::poll(fds.data(), fds.size(), 500) < 0) {
            if (errno == EINTR)
                continue;
            Fail("poll");
        }
        // connections accepted below are polled from the next pass on
        const std::size_t polled = FConnections.size();
        // Each Connection lives behind its own pointer, so the reference stays valid when the
        // vector grows.
        for (std::size_t i = 0; i < polled; ++i) {
            Connection& c = *FConnections[i];
            const short events = fds[i + 1].revents;
            if (!c.Closed && (events & POLLOUT))
                WriteTo(c);
            // Hang-ups and errors also go to ReadFrom, where recv reports them and the connection
            // is closed. The flag is tested again because WriteTo may just have closed it.
            if (!c.Closed && (events & (POLLIN | POLLHUP | POLLERR)))
                ReadFrom(c);
        }
        if (fds[0].revents & POLLIN)
            Accept();
        // Erased only after the loop, as an earlier removal would shift the connections against
        // their entries in fds.
        std::erase_if(FConnections, [](const auto& c) { return c->Closed; });
    }
    FLog << "stopped" << std::endl;
}

void TLoginServer::Accept() {
    while (true) {
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // An empty queue is the normal end. An interrupted call ends the loop too, and the
            // next poll reports the waiting client again.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                FLog << "accept failed: " << std::strerror(errno) << std::endl;
            return;
        }
        auto& c =
            *FConnections.emplace_back(std::make_unique<Connection>(fd, FNextId++, FOptions.Key));
        Log(c) << "connected" << std::endl;
        if (FOptions.PushKey) {
            const auto arg1 = static_cast<std::uint16_t>(std::random_device{}());
            // The client gets the key back by combining both words: with arg1 5 and key 3, arg2 is
            // 6, and 5 ^ 6 is 3 again.
            const auto arg2 = static_cast<std::uint16_t>(arg1 ^ *FOptions.PushKey);
            Answer(c, kIdentNewSessionKey, 0,
                   "new session key " + std::to_string(*FOptions.PushKey), arg1, arg2);
            // Must follow Answer, since the frame announcing the key has to be encoded with the
            // old one. What comes after it uses the new key in both directions.
            c.Codec.SetCodecKey(*FOptions.PushKey);
        }
    }
}

void TLoginServer::ReadFrom(Connection& c) {
    char buffer[4096];
    const ssize_t got = ::recv(c.Fd, buffer, sizeof buffer, 0);
    // Zero bytes mean that the peer has closed its side.
    if (got == 0)
        return Close(c, "disconnected");
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            Close(c, std::string("read failed: ") + std::strerror(errno));
        return;
    }
    // One read may complete several frames or none; the reader keeps an unfinished one for the
    // next call. Handling a frame can close the connection, and the remaining frames are then
    // dropped.
    for (const std::string& content : c.Reader.Append(std::string_view(buffer, got))) {
        if (c.Closed)
            return;
        Handle(c, content);
    }
    if (c.Reader.Overflowed())
        Log(c) << "dropped " << TFrameReader::kDefaultLimit << "+ characters without \"!\""
               << std::endl;
}

void TLoginServer::WriteTo(Connection& c) {
    while (!c.Closed && !c.Out.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would end the process.
        const ssize_t sent = ::send(c.Fd, c.Out.data(), c.Out.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            // What is left stays in Out, and Run asks for POLLOUT until it is gone.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                break;
            return Close(c, std::string("write failed: ") + std::strerror(errno));
        }
        c.Out.erase(0, static_cast<std::size_t>(sent));
    }
    // Checked after sending, so only bytes the socket would not take count towards the limit.
    if (!c.Closed && c.Out.size() > kMaxQueuedOutput)
        Close(c, "does not read its answers");
}

// The object itself stays, because callers up the stack still hold the reference; they look at
// Closed before going on.
void TLoginServer::Close(Connection& c, std::string_view why) {
    Log(c) << why << std::endl;
    ::close(c.Fd);
    c.Fd = -1;
    c.Closed = true;
}

void TLoginServer::Handle(Connection& c, std::string_view content) {
    // a request is the counter digit, the header and the body
    if (content.size() < 1 + kEncodedHeaderSize || content[0] < '0' || content[0] > '9') {
        Log(c) << "recv ignored: " << content.size() << " characters, not a request" << std::endl;
        return;
    }
    const char code = content[0];
    const auto header = c.Codec.DecodeHeader(content.substr(1));
    if (!header) {
        Log(c) << "recv #" << code << " ignored: the header does not decode" << std::endl;
        return;
    }
    if (!c.Codec.CheckHeader(*header, kAccountCheckParam)) {
        Log(c) << "recv #" << code << " ident " << header->Ident
               << " ignored: check words do not match" << std::endl;
        return;
    }
    const std::string_view body = content.substr(1 + kEncodedHeaderSize);
    switch (header->Ident) {
    case kIdentNewAccount:
        return Register(c, code, body);
    case kIdentChangePassword:
        return ChangePassword(c, code, body);
    default:
        Log(c) << "recv #" << code << " ident " << header->Ident << " ignored: not served here"
               << std::endl;
    }
}

void TLoginServer::Register(Connection& c, char code, std::string_view body) {
    std::array<std::uint8_t, TUserEntryInfo::kSize> entryBytes;
    std::array<std::uint8_t, TUserEntryAddInfo::kSize> addBytes;
    // The total size is checked before the split, so the second part is exactly the 135 characters
    // of the additional record.
    if (body.size() != kEncodedEntrySize + kEncodedAddInfoSize ||
        !c.Codec.DecodeRecord(body.substr(0, kEncodedEntrySize), entryBytes) ||
        !c.Codec.DecodeRecord(body.substr(kEncodedEntrySize), addBytes)) {
        Log(c) << "recv #" << code << " 2002 register: " << body.size()
               << " characters of records that do not decode" << std::endl;
        return Answer(c, kIdentRegisterRefused, kReasonInvalidData, "invalid data");
    }
    const TUserEntryInfo entry = TUserEntryInfo::FromBytes(entryBytes);
    const TUserEntryAddInfo add = TUserEntryAddInfo::FromBytes(addBytes);
    // Logged before the rules are applied, so refused registrations show up too. The password and
    // both answers are masked.
    Log(c) << "recv #" << code << " 2002 register LoginId=" << Quoted(entry.LoginId)
           << " Password=*** UserName=" << Quoted(entry.UserName) << " SSNo=" << Quoted(entry.SSNo)
           << " Phone=" << Quoted(entry.Phone) << " Quiz=" << Quoted(entry.Quiz)
           << " Answer=*** EMail=" << Quoted(entry.EMail) << " Quiz2=" << Quoted(add.Quiz2)
           << " Answer2=*** Birthday=" << Quoted(add.Birthday)
           << " MobilePhone=" << Quoted(add.MobilePhone) << " Memo1=" << Quoted(add.Memo1)
           << " Memo2=" << Quoted(add.Memo2) << std::endl;
    if (!ValidLoginId(entry.LoginId) || !ValidPassword(entry.Password, 4))
        return Answer(c, kIdentRegisterRefused, kReasonInvalidData, "invalid data");
    // Has to come before Add, which does not look for duplicates.
    if (FStore.Contains(entry.LoginId))
        return Answer(c, kIdentRegisterRefused, kReasonAccountTaken, "account name taken");
    FStore.Add(entry, add);
    // Reached only after Add has saved the file. If saving throws, the client is not told that it
    // succeeded.
    Answer(c, kIdentAccountRegistered, 0, "account registered");
}

void TLoginServer::ChangePassword(Connection& c, char code, std::string_view body) {
    const Bytes decoded = c.Codec.Decode6(body, Decoded6Size(body.size()));
    const std::string text = FromAnsi(AsChars(decoded));
    const auto tab1 = text.find('\t');
    // Without the test, a missing first tab would wrap tab1 + 1 to 0 and search from the start.
    const auto tab2 = tab1 == std::string::npos ? tab1 : text.find('\t', tab1 + 1);
    // Exactly two tabs are accepted. In "user1", tab, "old", tab, "new" they are at 5 and 9, so
    // the old password starts at 6 and is 9 - 5 - 1 = 3 long.
    if (decoded.empty() || tab2 == std::string::npos ||
        text.find('\t', tab2 + 1) != std::string::npos) {
        Log(c) << "recv #" << code << " 2003 change password: " << body.size()
               << " characters that are not account, old and new password" << std::endl;
        return Answer(c, kIdentPasswordRefused, kReasonInvalidData, "invalid data");
    }
    const std::string account = text.substr(0, tab1);
    const std::string oldPass = text.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string newPass = text.substr(tab2 + 1);
    Log(c) << "recv #" << code << " 2003 change password account=" << Quoted(account)
           << " old=*** new=***" << std::endl;
    // Only the new password is held to the rules, with a minimum of 1 where registration asks for
    // 4. The old one just has to match the stored hash.
    if (!ValidPassword(newPass, 1))
        return Answer(c, kIdentPasswordRefused, kReasonInvalidData, "invalid new password");
    switch (FStore.ChangePassword(account, oldPass, newPass)) {
    case TChangeResult::Changed:
        return Answer(c, kIdentPasswordChanged, 0, "password changed");
    case TChangeResult::UnknownAccount:
        return Answer(c, kIdentPasswordRefused, kReasonUnknownAccount, "unknown account");
    case TChangeResult::WrongPassword:
        return Answer(c, kIdentPasswordRefused, kReasonWrongPassword, "wrong password");
    }
}

void TLoginServer::Answer(Connection& c, std::uint16_t ident, std::int32_t number,
                          std::string_view what, std::uint16_t arg1, std::uint16_t arg2) {
    // The answer carries no counter digit, unlike a request. Appending behind unsent output keeps
    // the answers in order.
    c.Out += "#" + c.Codec.EncodeHeader(BuildHeader(ident, number, arg1, arg2, 0, 0)) + "!";
    Log(c) << "send " << ident << " Number=" << number << " (" << what << ")" << std::endl;
    // Tries to send at once instead of waiting for the next poll. This may close the connection,
    // so code after an Answer must allow for that.
    WriteTo(c);
}

// Writes only the prefix; the caller adds the text and ends the line.
std::ostream& TLoginServer::Log(const Connection& c) {
    return FLog << "[" << c.Id << "] ";
}

} // namespace kelp::peers
