#pragma once

// The values of the login-server protocol that are ours to choose. A login server must use
// exactly these to talk to our launchers; docs/protocol.md lists them for server writers.

#include <cstdint>

namespace kelp::protocol {

// Session key until a server's Key or a 536 message replaces it.
inline constexpr std::uint16_t kDefaultCodecKey = 0x6C3D;

// Position byte of byte index i: p(i) = (kPositionFactor * i + kPositionOffset) mod 256.
// The factor is odd, so 256 consecutive bytes see 256 different position bytes.
inline constexpr std::uint8_t kPositionFactor = 0x1B;
inline constexpr std::uint8_t kPositionOffset = 0x5E;

// BuildHeader: ((x AND kCheckMask) OR kCheckOrPattern) XOR kCheckXorPattern, for x the check
// parameter's upper 16 bits (offset 12, replaced by CheckA later) and its lower byte (CheckB).
inline constexpr std::uint16_t kCheckMask = 0xE7BD;
inline constexpr std::uint16_t kCheckOrPattern = 0x1042;
inline constexpr std::uint16_t kCheckXorPattern = 0x3A95;

// EncodeHeader: CheckA's low byte is r XOR kCheckASalt for a fresh random byte r; its high byte
// is r XOR the key's low byte XOR the checksum, the sum mod 256 of the low bytes of
// Number XOR kSumNumberPattern, Ident XOR kSumIdentPattern, Arg1 XOR kSumArg1Pattern,
// Arg2 XOR kSumArg2Pattern, and Arg3.
inline constexpr std::uint8_t kCheckASalt = 0xA5;
inline constexpr std::uint8_t kSumNumberPattern = 0x3C;
inline constexpr std::uint8_t kSumIdentPattern = 0x5A;
inline constexpr std::uint8_t kSumArg1Pattern = 0x69;
inline constexpr std::uint8_t kSumArg2Pattern = 0x96;

// Check parameter of both account requests (2002 and 2003).
inline constexpr std::uint32_t kAccountCheckParam = 7;

// Message identifiers.
inline constexpr std::uint16_t kIdentNewAccount = 2002;
inline constexpr std::uint16_t kIdentChangePassword = 2003;
inline constexpr std::uint16_t kIdentAccountRegistered = 504;
inline constexpr std::uint16_t kIdentRegisterRefused = 505;
inline constexpr std::uint16_t kIdentPasswordChanged = 506;
inline constexpr std::uint16_t kIdentPasswordRefused = 507;
inline constexpr std::uint16_t kIdentNewSessionKey = 536;

// Reason codes (Number) of 505 and 507.
inline constexpr std::int32_t kReasonInvalidData = -2;
inline constexpr std::int32_t kReasonWrongPassword = -1;
inline constexpr std::int32_t kReasonAccountTaken = 0;   // 505
inline constexpr std::int32_t kReasonUnknownAccount = 0; // 507

} // namespace kelp::protocol
