#pragma once

// The message codec of the login-server and resource protocols: a 16-byte header and binary
// records carried as printable text, six bits per character ("<" to "{"), under a 16-bit
// session key. Our choices of its free values are in format/protocol_values.h.

#include "base/bytes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelp {

struct TMsgHeader {
    std::int32_t Number = 0; // result code in answers
    std::uint16_t Ident = 0;
    std::uint16_t Arg1 = 0;
    std::uint16_t Arg2 = 0;
    std::uint16_t Arg3 = 0;
    std::uint16_t CheckA = 0; // set by EncodeHeader
    std::uint16_t CheckB = 0; // set by BuildHeader

    static constexpr std::size_t kSize = 16;

    // Little-endian, as on the wire.
    std::array<std::uint8_t, kSize> ToBytes() const;
    static TMsgHeader FromBytes(std::span<const std::uint8_t, kSize> bytes);

    bool operator==(const TMsgHeader&) const = default;
};

// A header with CheckB derived from checkParam; CheckA is left to EncodeHeader.
TMsgHeader BuildHeader(std::uint16_t Ident, std::int32_t Number, std::uint16_t Arg1,
                       std::uint16_t Arg2, std::uint16_t Arg3, std::uint32_t checkParam);

// Characters of an encoded header, and the most bytes one record may have.
inline constexpr std::size_t kEncodedHeaderSize = 22;
inline constexpr std::size_t kMaxRecordSize = 9999;

// Characters Encode6 writes for count bytes, and bytes Decode6 reads from count characters.
constexpr std::size_t Encoded6Size(std::size_t count) {
    return count / 3 * 4 + (count % 3 == 0 ? 0 : count % 3 + 1);
}
constexpr std::size_t Decoded6Size(std::size_t characters) {
    return characters * 6 / 8;
}

// True for the characters Decode6 accepts ("<" to "|").
constexpr bool IsCodecChar(char c) {
    const auto v = static_cast<unsigned char>(c);
    return v >= 60 && v <= 124;
}

// Every call works on its own buffers and reads the session key once, so any number of threads
// may encode and decode at the same time, and a key set meanwhile never mixes into a half-done
// text. Texts are 8-bit strings of the system's code page.
class TMsgCodec {
public:
    explicit TMsgCodec(std::uint16_t key);
    TMsgCodec();
    TMsgCodec(const TMsgCodec&) = delete;
    TMsgCodec& operator=(const TMsgCodec&) = delete;

    void SetCodecKey(std::uint16_t key) { FKey.store(key, std::memory_order_relaxed); }
    std::uint16_t CodecKey() const { return FKey.load(std::memory_order_relaxed); }

    // At most capacity - 1 characters: capacity counts the final zero of a C buffer.
    std::string Encode6(ByteView data, std::size_t capacity) const;
    // Empty when any character of the text lies outside "<".."|"; at most capacity bytes.
    Bytes Decode6(std::string_view text, std::size_t capacity) const;

    // 22 characters, with CheckA set from a fresh random byte.
    std::string EncodeHeader(const TMsgHeader& header) const;
    // The same with the random byte given, for repeatable texts.
    std::string EncodeHeader(const TMsgHeader& header, std::uint8_t random) const;
    // The header of the first 22 characters, unchecked; none when they do not decode.
    std::optional<TMsgHeader> DecodeHeader(std::string_view text) const;
    // Whether CheckA fits the header under this key and CheckB fits checkParam: how a login
    // server accepts a request.
    bool CheckHeader(const TMsgHeader& header, std::uint32_t checkParam) const;

    // The UTF-8 text in the system's code page, encoded.
    std::string EncodeTextBody(std::string_view utf8) const;
    // Empty above kMaxRecordSize bytes.
    std::string EncodeRecord(ByteView record) const;
    // Fills record from the text; false, with record zeroed, when the text holds fewer bytes.
    bool DecodeRecord(std::string_view text, std::span<std::uint8_t> record) const;

private:
    std::atomic<std::uint16_t> FKey;
};

// The process-wide codec that Login's account protocol and resource service share.
TMsgCodec& ProcessCodec();

} // namespace kelp
