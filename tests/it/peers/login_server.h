#pragma once

// A login server for tests and the demo: loopback only, one thread, any number of connections,
// each with its own session key. It answers registrations and password changes and logs every
// frame it receives or sends, secrets masked.

#include "account_store.h"
#include "format/account/frame_reader.h"
#include "format/account/msg_codec.h"
#include "format/account/protocol_values.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kelp::peers {

struct TLoginServerOptions {
    std::uint16_t Port = 0; // 0: any free port
    std::filesystem::path Accounts;
    std::uint16_t Key = protocol::kDefaultCodecKey;
    // Sent as a 536 to every new connection, which then speaks under it.
    std::optional<std::uint16_t> PushKey;
};

class TLoginServer {
public:
    TLoginServer(TLoginServerOptions options, std::ostream& log);
    ~TLoginServer();
    TLoginServer(const TLoginServer&) = delete;
    TLoginServer& operator=(const TLoginServer&) = delete;

    // Listens on 127.0.0.1 and returns the port.
    std::uint16_t Listen();
    // Serves until stop turns non-zero (a signal handler sets it).
    void Run(const volatile std::sig_atomic_t& stop);

private:
    struct Connection {
        Connection(int fd, int id, std::uint16_t key)
            : Fd(fd)
            , Id(id)
            , Codec(key) {}
        int Fd;
        int Id;
        TFrameReader Reader;
        TMsgCodec Codec;
        std::string Out;
        bool Closed = false;
    };

    void Accept();
    void ReadFrom(Connection& c);
    void WriteTo(Connection& c);
    void Close(Connection& c, std::string_view why);
    void Handle(Connection& c, std::string_view content);
    void Register(Connection& c, char code, std::string_view body);
    void ChangePassword(Connection& c, char code, std::string_view body);
    void Answer(Connection& c, std::uint16_t ident, std::int32_t number, std::string_view what,
                std::uint16_t arg1 = 0, std::uint16_t arg2 = 0);
    std::ostream& Log(const Connection& c);

    TLoginServerOptions FOptions;
    std::ostream& FLog;
    TAccountStore FStore;
    int FListenFd = -1;
    int FNextId = 1;
    std::vector<std::unique_ptr<Connection>> FConnections;
};

} // namespace kelp::peers
