/*
 * Turns the configuration record and the embedded file headers into fixed-size byte blocks and
 * back. Both kinds start as zeroed buffers in which texts are short strings at fixed offsets and
 * numbers are little-endian. SealTrailer encodes a record and enciphers it twice; OpenTrailer
 * undoes the two passes in reverse and decodes what comes out. The encode and decode functions
 * share the offsets below, so a changed offset changes both directions and no longer fits
 * launchers already written.
 */
#include "format/launcher/payload.h"

#include "base/ansi_text.h"
#include "base/byte_cursor.h"
#include "base/format_error.h"
#include "format/cipher/fixed_keys.h"

namespace kelp {
namespace {

// The name fills bytes 0 to 100 and the lists take 256 bytes each, the last ending at 868. Bytes
// 869 to 871 belong to no field and stay zero, which puts the two sizes on multiples of four.
constexpr std::size_t kNameAt = 0;
constexpr std::size_t kListAt[] = {101, 357, 613};
constexpr std::size_t kSkinSizeAt = 872;
constexpr std::size_t kSkinOffsetAt = 876;
constexpr std::size_t kPathAt = 0;
constexpr std::size_t kFileNameAt = 201;
constexpr std::size_t kZlibAt = 402;
constexpr std::size_t kReplaceAt = 403;
constexpr std::size_t kDataSizeAt = 404;

// One byte more than the characters, for the length byte: a 100-character name occupies 101 bytes.
std::span<std::uint8_t> Field(Bytes& b, std::size_t at, std::size_t chars) {
    return std::span(b).subspan(at, chars + 1);
}

std::span<const std::uint8_t> Field(ByteView b, std::size_t at, std::size_t chars) {
    return b.subspan(at, chars + 1);
}

} // namespace

Bytes EncodeRecord(const PayloadRecord& record) {
    Bytes out(kRecordSize, 0);
    WriteShortString(Field(out, kNameAt, kNameChars), record.name);
    for (std::size_t i = 0; i < 3; ++i)
        WriteShortString(Field(out, kListAt[i], kListChars), record.lists[i]);
    StoreLe<std::uint32_t>(&out[kSkinSizeAt], record.skinSize);
    StoreLe<std::uint32_t>(&out[kSkinOffsetAt], record.skinOffset);
    return out;
}

// Bytes past kRecordSize are ignored, and the skin's place is not checked here, as the file size
// is unknown.
PayloadRecord DecodeRecord(ByteView in) {
    if (in.size() < kRecordSize)
        throw FormatError("the configuration record is shorter than " +
                          std::to_string(kRecordSize) + " bytes");
    PayloadRecord record;
    record.name = ReadShortString(Field(in, kNameAt, kNameChars));
    for (std::size_t i = 0; i < 3; ++i)
        record.lists[i] = ReadShortString(Field(in, kListAt[i], kListChars));
    record.skinSize = LoadLe<std::uint32_t>(&in[kSkinSizeAt]);
    record.skinOffset = LoadLe<std::uint32_t>(&in[kSkinOffsetAt]);
    return record;
}

Bytes SealTrailer(const PayloadRecord& record, const IvSource& iv) {
    return Encipher(Encipher(EncodeRecord(record), keys::kInnerRecordPassword, iv),
                    keys::kOuterRecordPassword, iv);
}

PayloadRecord OpenTrailer(ByteView trailer) {
    if (trailer.size() != kTrailerSize)
        throw FormatError("the launcher's trailer must be " + std::to_string(kTrailerSize) +
                          " bytes");
    // The outer password was applied last, so it has to come off first.
    return DecodeRecord(
        Decipher(Decipher(trailer, keys::kOuterRecordPassword), keys::kInnerRecordPassword));
}

Bytes EncodeEntryHeader(const EmbeddedEntryHeader& header) {
    Bytes out(kEntryHeaderSize, 0);
    WriteShortString(Field(out, kPathAt, kEntryNameChars), header.path);
    WriteShortString(Field(out, kFileNameAt, kEntryNameChars), header.fileName);
    out[kZlibAt] = header.zlib ? 1 : 0;
    out[kReplaceAt] = header.replace ? 1 : 0;
    StoreLe<std::uint32_t>(&out[kDataSizeAt], header.dataSize);
    return out;
}

EmbeddedEntryHeader DecodeEntryHeader(ByteView in) {
    if (in.size() < kEntryHeaderSize)
        throw FormatError("an embedded file header is cut short");
    EmbeddedEntryHeader header;
    header.path = ReadShortString(Field(in, kPathAt, kEntryNameChars));
    header.fileName = ReadShortString(Field(in, kFileNameAt, kEntryNameChars));
    // Just the value 1 counts as set; a flag byte of 2 or 255 reads as false.
    header.zlib = in[kZlibAt] == 1;
    header.replace = in[kReplaceAt] == 1;
    header.dataSize = LoadLe<std::uint32_t>(&in[kDataSizeAt]);
    return header;
}

} // namespace kelp
