/*
 * Packs requests and broadcasts into fixed-size records and reads them back. Each Pack and its
 * Unpack share the same hard-coded offsets, so a field can only move in both at once, and on the
 * client's side too.
 */
#include "format/resources/mini_res_records.h"

#include "base/ansi_text.h"

#include <cstring>

namespace kelp {

namespace {

// Shifting an unsigned copy gives little-endian bytes on any host: 10005 (0x2715) as 32 bits
// becomes 15 27 00 00.
template <class Value> void Put(TMiniResRecordBytes& ABytes, std::size_t AAt, Value AValue) {
    using Unsigned = std::make_unsigned_t<Value>;
    const auto bits = static_cast<Unsigned>(AValue);
    for (std::size_t i = 0; i < sizeof(Value); ++i)
        ABytes[AAt + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class Value>
Value Get(std::span<const std::uint8_t, kMiniResRecordSize> ABytes, std::size_t AAt) {
    using Unsigned = std::make_unsigned_t<Value>;
    Unsigned bits = 0;
    for (std::size_t i = 0; i < sizeof(Value); ++i)
        bits = static_cast<Unsigned>(bits | (Unsigned{ABytes[AAt + i]} << (8 * i)));
    return static_cast<Value>(bits);
}

// One byte more than the longest name, for the short string's length byte.
constexpr std::size_t kNameField = kMiniResNameLength + 1;

} // namespace

TMiniResRecordBytes TMiniResRequest::Pack() const {
    TMiniResRecordBytes bytes{};
    bytes[0] = _Type;
    bytes[1] = Important ? 1 : 0;
    WriteShortString(std::span(bytes).subspan(2, kNameField), FileName);
    // The name field fills bytes 2 to 202; then come 4, 2 and 4 bytes, ending exactly at 213.
    Put(bytes, 203, Index);
    Put(bytes, 207, FailCount);
    Put(bytes, 209, Data);
    return bytes;
}

TMiniResRequest TMiniResRequest::Unpack(std::span<const std::uint8_t, kMiniResRecordSize> ABytes) {
    TMiniResRequest request;
    // Taken over unchecked, so a value outside TMiniResType reaches the caller.
    request._Type = ABytes[0];
    request.Important = ABytes[1] != 0;
    request.FileName = ReadShortString(ABytes.subspan(2, kNameField));
    request.Index = Get<std::int32_t>(ABytes, 203);
    request.FailCount = Get<std::uint16_t>(ABytes, 207);
    request.Data = Get<std::uint32_t>(ABytes, 209);
    return request;
}

TMiniResRecordBytes TMiniResBroadcast::Pack() const {
    // The name ends at byte 204; the remaining 8 bytes stay zero.
    TMiniResRecordBytes bytes{};
    Put(bytes, 0, Ident);
    WriteShortString(std::span(bytes).subspan(4, kNameField), FileName);
    return bytes;
}

TMiniResBroadcast
TMiniResBroadcast::Unpack(std::span<const std::uint8_t, kMiniResRecordSize> ABytes) {
    TMiniResBroadcast broadcast;
    broadcast.Ident = Get<std::int32_t>(ABytes, 0);
    broadcast.FileName = ReadShortString(ABytes.subspan(4, kNameField));
    return broadcast;
}

} // namespace kelp
