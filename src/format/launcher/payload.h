#pragma once

// A generated launcher: the Login program, then the skin document, the embedded file entries,
// and an 896-byte trailer holding the configuration record enciphered twice.

#include "base/bytes.h"
#include "format/cipher/envelope.h"

#include <array>
#include <cstdint>
#include <string>

namespace kelp {

inline constexpr std::size_t kRecordSize = 880;
inline constexpr std::size_t kTrailerSize = 896;
inline constexpr std::size_t kEntryHeaderSize = 408;
inline constexpr std::size_t kNameChars = 100;
inline constexpr std::size_t kListChars = 255;
inline constexpr std::size_t kEntryNameChars = 200;

struct PayloadRecord {
    std::string name;                 // the launcher's file name without folder and extension
    std::array<std::string, 3> lists; // server-list addresses: main, first and second backup
    std::uint32_t skinSize = 0;
    std::uint32_t skinOffset = 0;
};

// Texts are UTF-8 here and ANSI in the record, cut to their fields.
Bytes EncodeRecord(const PayloadRecord& record);
PayloadRecord DecodeRecord(ByteView record);

Bytes SealTrailer(const PayloadRecord& record, const IvSource& iv = RandomIv);
// Deciphering cannot tell a damaged trailer from a good one; the reader checks the record.
PayloadRecord OpenTrailer(ByteView trailer);

struct EmbeddedEntryHeader {
    std::string path;     // target folder, Windows style; "$" stands for the resource folder
    std::string fileName; // name only
    bool zlib = false;
    bool replace = false;
    std::uint32_t dataSize = 0;
};

Bytes EncodeEntryHeader(const EmbeddedEntryHeader& header);
EmbeddedEntryHeader DecodeEntryHeader(ByteView header);

} // namespace kelp
