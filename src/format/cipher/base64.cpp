/*
 * Turns bytes into Base64 text and back, with two decoders that differ in what they forgive.
 * EncodeBase64 and DecodeBase64 leave the conversion to OpenSSL's EVP block calls, fed in slices
 * whose length fits an int. DecodeBase64Groups works from its own sextet table instead, since it
 * must accept a padded group in the middle of the text. Nothing is shared between calls but
 * constant tables.
 */
#include "format/cipher/base64.h"

#include "base/format_error.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>

namespace kelp {
namespace {

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// OpenSSL counts in int; larger inputs are handled in slices of whole groups.
constexpr std::size_t kSliceGroups = (INT_MAX / 4) - 1;

// Sextet values; kPad for "=", kBad for everything else.
constexpr std::int8_t kPad = -2;
constexpr std::int8_t kBad = -1;
// Filled with kBad before the alphabet goes in, because a default 0 would read as the valid sextet
// of "A".
constexpr std::array<std::int8_t, 256> kSextets = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(kBad);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    table['='] = kPad;
    return table;
}();

// The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative index.
std::int8_t Sextet(char c) {
    return kSextets[static_cast<unsigned char>(c)];
}

[[noreturn]] void BadCharacter(std::size_t at) {
    throw FormatError("invalid character in Base64 text at offset " + std::to_string(at));
}

} // namespace

std::string EncodeBase64(ByteView data) {
    // Every started group of 3 bytes takes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8. Empty
    // data gives an empty string.
    std::string out((data.size() + 2) / 3 * 4, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t done = 0; done < data.size();) {
        // A slice is a multiple of 3 bytes, so "=" can appear only at the end of the last one. The
        // NUL that EVP_EncodeBlock adds lands where the next slice begins, or on the string's own
        // terminator.
        const std::size_t n = std::min(data.size() - done, kSliceGroups * 3);
        dst += EVP_EncodeBlock(dst, data.data() + done, static_cast<int>(n));
        done += n;
    }
    return out;
}

Bytes DecodeBase64(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (IsSpace(c))
            continue;
        if (!IsAlphabet(c) && c != '=')
            throw FormatError("invalid character in Base64 text");
        clean += c;
    }
    // Cut before the padding is examined, so a "=" in the dropped tail does no harm: "QUJD="
    // becomes "QUJD" and decodes to "ABC".
    clean.resize(clean.size() / 4 * 4);

    const std::size_t firstPad = clean.find('=');
    std::size_t padding = 0;
    if (firstPad != std::string::npos) {
        // All from the first "=" to the end must be padding, two characters at most; "QUI=" has
        // firstPad 3 and padding 1.
        padding = clean.size() - firstPad;
        if (padding > 2 || clean.find_first_not_of('=', firstPad) != std::string::npos)
            throw FormatError("misplaced padding in Base64 text");
    }

    Bytes out(clean.size() / 4 * 3);
    auto* dst = out.data();
    const auto* src = reinterpret_cast<const unsigned char*>(clean.data());
    for (std::size_t done = 0; done < clean.size();) {
        const std::size_t n = std::min(clean.size() - done, kSliceGroups * 4);
        const int written = EVP_DecodeBlock(dst, src + done, static_cast<int>(n));
        if (written < 0)
            throw FormatError("invalid Base64 text");
        dst += written;
        done += n;
    }
    // EVP_DecodeBlock reads "=" as zero bits and gives 3 bytes for each group, so the padding is
    // taken off here: "QUI=" yields "AB" and a zero byte, then shrinks to 2.
    out.resize(out.size() - padding);
    return out;
}

Bytes DecodeBase64Groups(std::string_view text) {
    const std::size_t groups = text.size() / 4;
    Bytes out(groups * 3);
    std::uint8_t* dst = out.data();
    for (std::size_t g = 0; g < groups; ++g) {
        const char* src = text.data() + g * 4;
        const int a = Sextet(src[0]), b = Sextet(src[1]), c = Sextet(src[2]), d = Sextet(src[3]);
        // kPad and kBad are negative, so one such value sets the sign of the combined result; this
        // single test finds groups of four plain sextets.
        if ((a | b | c | d) >= 0) {
            const std::uint32_t v =
                (static_cast<std::uint32_t>(a) << 18) | (static_cast<std::uint32_t>(b) << 12) |
                (static_cast<std::uint32_t>(c) << 6) | static_cast<std::uint32_t>(d);
            *dst++ = static_cast<std::uint8_t>(v >> 16);
            *dst++ = static_cast<std::uint8_t>(v >> 8);
            *dst++ = static_cast<std::uint8_t>(v);
            continue;
        }
        // A group with "=": the characters before it give what bytes they hold whole, the rest
        // of the group is padding.
        std::uint32_t v = 0;
        // Counts the sextets before the first "=". For "QUI=" taken is 3, the shift by 6 aligns
        // the 18 bits read to 24, and taken - 1 = 2 bytes come out, "AB". With taken 0 or 1 there
        // is no whole byte and the group gives nothing; taken has to be signed for that.
        int taken = 0;
        for (; taken < 4; ++taken) {
            const std::int8_t s = Sextet(src[taken]);
            if (s == kPad)
                break;
            if (s == kBad)
                BadCharacter(g * 4 + static_cast<std::size_t>(taken));
            v = (v << 6) | static_cast<std::uint32_t>(s);
        }
        v <<= 6 * (4 - taken);
        for (int i = 0; i < taken - 1; ++i)
            *dst++ = static_cast<std::uint8_t>(v >> (16 - 8 * i));
    }
    // The buffer was sized for 3 bytes a group; padded groups wrote fewer.
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

} // namespace kelp
