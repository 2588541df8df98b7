/*
 * Helpers for tests that compare byte buffers: hex text to bytes and back, and a repeatable
 * filler.
 */
#pragma once

#include "base/bytes.h"

#include <string>
#include <string_view>

namespace kelp::test {

inline Bytes FromHex(std::string_view hex) {
    Bytes out;
    // Comparing i + 1 keeps an empty string from wrapping size() - 1; an odd last digit is
    // dropped, so "abc" gives ab.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

inline std::string ToHex(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const auto b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Deterministic filler so failures reproduce.
inline Bytes Pattern(std::size_t size, std::uint8_t seed = 11) {
    Bytes out(size);
    // Wraps modulo 256: 11, 48, 85 and so on.
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(seed + 37 * i);
    return out;
}

} // namespace kelp::test
