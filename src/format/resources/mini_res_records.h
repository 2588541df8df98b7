#pragma once

// The records a micro client and the launcher's resource service exchange over the local
// socket: requests from the client, notifications to every client. Both are 213 bytes, packed,
// little-endian, names as short strings of the system's code page.

#include "base/bytes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kelp {

enum class TMiniResType : std::uint8_t {
    ImagePart = 0,
    PlainFile = 1,
    SoundFile = 2,
    ReloadConfirm = 3,
};

// What the service tells every client.
enum TMiniResIdent : std::int32_t {
    kFileSaved = 10005,      // a plain or sound file is saved; the name is the file's
    kLibraryUpdated = 10006, // an image library gained a part; the name is the library's
    kSpeedAnomaly = 10016,   // the clock ran at the wrong speed once
    kSpeedAnomalies = 10017, // ... more than five times
    kLauncherClosing = 10020,
};

inline constexpr std::size_t kMiniResRecordSize = 213;
// At most this many characters of the code page in a record's name.
inline constexpr std::size_t kMiniResNameLength = 200;

using TMiniResRecordBytes = std::array<std::uint8_t, kMiniResRecordSize>;

struct TMiniResRequest {
    std::uint8_t _Type = 0; // a TMiniResType, or what a client sent
    bool Important = false;
    std::string FileName; // UTF-8 here; a relative Windows-style path
    std::int32_t Index = 0;
    std::uint16_t FailCount = 0;
    std::uint32_t Data = 0;

    TMiniResRecordBytes Pack() const;
    static TMiniResRequest Unpack(std::span<const std::uint8_t, kMiniResRecordSize> ABytes);
};

struct TMiniResBroadcast {
    std::int32_t Ident = 0;
    std::string FileName; // empty when the notification concerns no file

    TMiniResRecordBytes Pack() const;
    static TMiniResBroadcast Unpack(std::span<const std::uint8_t, kMiniResRecordSize> ABytes);
};

} // namespace kelp
