/*
 * Packs bytes into printable text and back, masking each byte with one value from the key and one
 * from its position. Headers carry two check values: BuildHeader derives CheckB from the request's
 * parameter, then EncodeHeader fills CheckA from a random byte, the key and a checksum, and
 * CheckHeader recomputes both. Encode6With and Decode6With take the key as an argument, so a
 * caller loads it once and the same value serves the whole text.
 */
#include "format/account/msg_codec.h"

#include "base/ansi_text.h"
#include "base/byte_cursor.h"
#include "format/account/protocol_values.h"

#include <algorithm>
#include <random>

namespace kelp {
namespace {

using namespace protocol;

// Adds the key's two bytes modulo 256: 0x6C3D gives 0x6C + 0x3D = 0xA9.
std::uint8_t ScrambleByte(std::uint16_t key) {
    return static_cast<std::uint8_t>((key >> 8) + (key & 0xFF));
}

std::uint8_t PositionByte(std::size_t index) {
    return static_cast<std::uint8_t>(kPositionFactor * index + kPositionOffset);
}

// For x = 7 the mask leaves 0x0005, the OR makes it 0x1047 and the XOR 0x2AD2.
std::uint16_t CheckPattern(std::uint16_t x) {
    return static_cast<std::uint16_t>(((x & kCheckMask) | kCheckOrPattern) ^ kCheckXorPattern);
}

// Leaves out CheckA and CheckB, so CheckHeader gets the same sum from a finished header. With
// Ident 2002 (low byte 0xD2) and zeros elsewhere it is 0x3C + 0x88 + 0x69 + 0x96 = 0x1C3, cut to
// 0xC3.
std::uint8_t HeaderChecksum(const TMsgHeader& h) {
    const auto low = [](auto value) { return static_cast<std::uint8_t>(value & 0xFF); };
    return static_cast<std::uint8_t>(
        (low(h.Number) ^ kSumNumberPattern) + (low(h.Ident) ^ kSumIdentPattern) +
        (low(h.Arg1) ^ kSumArg1Pattern) + (low(h.Arg2) ^ kSumArg2Pattern) + low(h.Arg3));
}

std::uint16_t CheckAFor(const TMsgHeader& h, std::uint8_t random, std::uint16_t key) {
    // The random byte can be recovered from the low byte, which is how CheckHeader rebuilds the
    // high one. Random 0x10, key 0x6C3D and checksum 0xC3 give 0xEEB5.
    const std::uint8_t lowByte = random ^ kCheckASalt;
    const std::uint8_t highByte = random ^ static_cast<std::uint8_t>(key) ^ HeaderChecksum(h);
    return static_cast<std::uint16_t>(highByte << 8 | lowByte);
}

std::uint8_t RandomByte() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint8_t>(generator() & 0xFF);
}

std::string Encode6With(ByteView data, std::size_t capacity, std::uint16_t key) {
    // Zero is handled apart because capacity - 1 would wrap to a huge limit.
    const std::size_t limit = capacity == 0 ? 0 : capacity - 1;
    std::string out;
    out.reserve(std::min(limit, Encoded6Size(data.size())));
    const std::uint8_t scramble = ScrambleByte(key);
    unsigned shift = 0;
    unsigned carry = 0;
    const auto emit = [&](unsigned value) {
        if (out.size() >= limit)
            return false;
        out += static_cast<char>(60 + (value & 63));
        return true;
    };
    for (std::size_t i = 0; i < data.size(); ++i) {
        const unsigned c = data[i] ^ PositionByte(i) ^ scramble;
        if (!emit((c >> (shift + 2)) | carry))
            return out;
        // The low shift + 2 bits of c wait here, moved to the top of the next six-bit value. After
        // three bytes they fill a whole value, hence the fourth character at shift 6.
        carry = ((c << (6 - shift)) >> 2) & 63;
        shift += 2;
        if (shift == 6) {
            if (!emit(carry))
                return out;
            shift = 0;
            carry = 0;
        }
    }
    // One or two left-over bytes end in a partly filled character: under key 0x6C3D a single zero
    // byte is masked to 0xF7 and comes out as "yl".
    if (shift != 0)
        emit(carry);
    return out;
}

Bytes Decode6With(std::string_view text, std::size_t capacity, std::uint16_t key) {
    static constexpr unsigned kMask[] = {0, 0, 0xFC, 0, 0xF0, 0, 0xC0};
    // the whole text counts, also characters past what the capacity lets us read
    if (!std::all_of(text.begin(), text.end(), IsCodecChar))
        return {};
    Bytes out;
    out.reserve(std::min(capacity, Decoded6Size(text.size())));
    const std::uint8_t scramble = ScrambleByte(key);
    unsigned shift = 2;
    unsigned bits = 0;
    unsigned pending = 0;
    for (const char ch : text) {
        if (out.size() >= capacity)
            break;
        // v reaches 64 for "|"; the masks below drop that bit, so it reads as zero, like "<".
        const unsigned v = static_cast<unsigned char>(ch) - 60u;
        if (bits + 6 < 8) {
            pending = (v << shift) & kMask[shift];
            bits += 8 - shift;
            continue;
        }
        const unsigned byte = pending | ((v & 63) >> (6 - shift));
        // out.size() is still the index of this byte, as the argument is computed before push_back
        // adds it.
        out.push_back(static_cast<std::uint8_t>(byte ^ scramble ^ PositionByte(out.size())));
        bits = 0;
        if (shift < 6) {
            shift += 2;
            pending = (v << shift) & kMask[shift];
            bits = 8 - shift;
        } else {
            shift = 2;
        }
    }
    return out;
}

} // namespace

std::array<std::uint8_t, TMsgHeader::kSize> TMsgHeader::ToBytes() const {
    std::array<std::uint8_t, kSize> out{};
    StoreLe(&out[0], Number);
    StoreLe(&out[4], Ident);
    StoreLe(&out[6], Arg1);
    StoreLe(&out[8], Arg2);
    StoreLe(&out[10], Arg3);
    StoreLe(&out[12], CheckA);
    StoreLe(&out[14], CheckB);
    return out;
}

TMsgHeader TMsgHeader::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
    ByteCursor in(bytes, "a message header is damaged");
    TMsgHeader h;
    h.Number = in.Little<std::int32_t>();
    h.Ident = in.Little<std::uint16_t>();
    h.Arg1 = in.Little<std::uint16_t>();
    h.Arg2 = in.Little<std::uint16_t>();
    h.Arg3 = in.Little<std::uint16_t>();
    h.CheckA = in.Little<std::uint16_t>();
    h.CheckB = in.Little<std::uint16_t>();
    return h;
}

TMsgHeader BuildHeader(std::uint16_t Ident, std::int32_t Number, std::uint16_t Arg1,
                       std::uint16_t Arg2, std::uint16_t Arg3, std::uint32_t checkParam) {
    TMsgHeader h;
    h.Number = Number;
    h.Ident = Ident;
    h.Arg1 = Arg1;
    h.Arg2 = Arg2;
    h.Arg3 = Arg3;
    h.CheckA = CheckPattern(static_cast<std::uint16_t>(checkParam >> 16));
    h.CheckB = CheckPattern(static_cast<std::uint16_t>(checkParam & 0xFF));
    return h;
}

TMsgCodec::TMsgCodec(std::uint16_t key)
    : FKey(key) {}

TMsgCodec::TMsgCodec()
    : TMsgCodec(kDefaultCodecKey) {}

std::string TMsgCodec::Encode6(ByteView data, std::size_t capacity) const {
    return Encode6With(data, capacity, CodecKey());
}

Bytes TMsgCodec::Decode6(std::string_view text, std::size_t capacity) const {
    return Decode6With(text, capacity, CodecKey());
}

std::string TMsgCodec::EncodeHeader(const TMsgHeader& header) const {
    return EncodeHeader(header, RandomByte());
}

std::string TMsgCodec::EncodeHeader(const TMsgHeader& header, std::uint8_t random) const {
    // One load serves both the check value and the encoding; calling Encode6 would load the key
    // again and could mix two keys.
    const std::uint16_t key = CodecKey();
    TMsgHeader copy = header;
    copy.CheckA = CheckAFor(header, random, key);
    const auto bytes = copy.ToBytes();
    return Encode6With(bytes, kEncodedHeaderSize + 1, key);
}

std::optional<TMsgHeader> TMsgCodec::DecodeHeader(std::string_view text) const {
    // Cutting to 22 characters first keeps the body from affecting the header. With 21 characters
    // only 15 bytes come out, so there is no header.
    const Bytes bytes = Decode6(text.substr(0, kEncodedHeaderSize), TMsgHeader::kSize);
    if (bytes.size() < TMsgHeader::kSize)
        return std::nullopt;
    return TMsgHeader::FromBytes(std::span<const std::uint8_t, TMsgHeader::kSize>(bytes));
}

bool TMsgCodec::CheckHeader(const TMsgHeader& header, std::uint32_t checkParam) const {
    const auto random = static_cast<std::uint8_t>((header.CheckA & 0xFF) ^ kCheckASalt);
    return header.CheckA == CheckAFor(header, random, CodecKey()) &&
           header.CheckB == CheckPattern(static_cast<std::uint16_t>(checkParam & 0xFF));
}

std::string TMsgCodec::EncodeTextBody(std::string_view utf8) const {
    const std::string ansi = ToAnsi(utf8);
    // The size comes from the converted text, whose byte count can differ from the UTF-8 one; the
    // extra one is the final zero that Encode6 subtracts.
    return Encode6(AsBytes(ansi), Encoded6Size(ansi.size()) + 1);
}

std::string TMsgCodec::EncodeRecord(ByteView record) const {
    if (record.size() > kMaxRecordSize)
        return {};
    return Encode6(record, Encoded6Size(record.size()) + 1);
}

bool TMsgCodec::DecodeRecord(std::string_view text, std::span<std::uint8_t> record) const {
    const Bytes bytes = Decode6(text, record.size());
    if (bytes.size() < record.size()) {
        std::fill(record.begin(), record.end(), std::uint8_t{0});
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return true;
}

TMsgCodec& ProcessCodec() {
    static TMsgCodec codec;
    return codec;
}

} // namespace kelp
