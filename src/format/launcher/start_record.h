#pragma once

// The record the launcher hands to the game client on its command line: who to connect to,
// how to show the game and where the launcher's services are. 756 bytes, enciphered under the
// buffer text key into one Base64 argument.

#include "base/bytes.h"
#include "format/cipher/envelope.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelp {

inline constexpr std::size_t kStartRecordSize = 756;

struct StartRecord {
    std::string displayName; // UTF-8 here, the ANSI code page in the record
    std::string serverName;
    std::string address;
    std::int32_t port = 0;
    std::string key;
    std::string resFolder; // with its trailing path delimiter
    bool fullScreen = false;
    bool verticalSync = false;
    bool acceleration3D = false;
    bool microClient = false;
    std::int32_t resourcePort = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string homeURL;
    std::string payURL;
    std::string protectedFileList; // path of the enciphered protected-file list

    bool operator==(const StartRecord&) const = default;
};

// Strings are cut to their field's capacity; unset bytes are zero.
std::array<std::uint8_t, kStartRecordSize> BuildStartRecord(const StartRecord& record);
// Raises FormatError unless data is exactly one record.
StartRecord ParseStartRecord(ByteView data);

// The command-line argument, and back (the latter for tests and the operators' tools).
std::string EncodeStartRecord(const StartRecord& record, const IvSource& iv = RandomIv);
StartRecord DecodeStartRecord(std::string_view argument);

} // namespace kelp
