/*
 * Converts text between UTF-8 and UTF-16, and finds or escapes control characters in it. Reading
 * of UTF-8 beyond plain ASCII goes through one decoder, which moves the caller's index forward by
 * at least one byte per call, so the loops here end on malformed input too. Bad sequences and
 * unpaired surrogates turn into U+FFFD instead of raising an error. The byte-writing functions
 * fill a buffer the caller has sized and return the end of what they wrote.
 */
#include "base/utf.h"

#include "base/byte_cursor.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace kelp {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i], advancing i; rejects overlong forms and surrogates.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8SequenceLength(lead);
    if (length == 1) {
        ++i;
        // Length 1 stands for ASCII and also for bytes that cannot start a sequence, so the value
        // of the byte decides.
        return lead < 0x80 ? lead : kReplacement;
    }
    // A sequence cut off by the end of the text gives up one byte only, and the rest is decoded
    // afresh: a final E2 82 yields two replacements.
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    // The shift leaves the payload bits of the lead byte: mask 0x1F for length 2, 0x0F for 3 and
    // 0x07 for 4.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. E0 80 80 decodes to 0, below
    // 0x800, and is rejected as overlong.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

// Calls put with the UTF-16 units of the code point at utf8[i], advancing i.
template <typename Put> void PutNextUtf16(std::string_view utf8, std::size_t& i, Put put) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
        put(static_cast<char16_t>(utf8[i++]));
        return;
    }
    const char32_t cp = DecodeUtf8(utf8, i);
    if (cp >= 0x10000) {
        // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D and its low ten bits 0x200
        // give DE00.
        put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        put(static_cast<char16_t>(cp));
    }
}

char* PutUnitLe(char16_t unit, char* out) {
    out[0] = static_cast<char>(unit & 0xFF);
    out[1] = static_cast<char>(unit >> 8);
    return out + 2;
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Expects a code point that is not a surrogate, as nothing here checks; Utf16ToUtf8 replaces those
// beforehand. U+20AC becomes E2 82 AC.
void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::size_t Utf8SequenceLength(unsigned char lead) {
    // C0 and C1 could only begin overlong forms, and leads above F4 would pass U+10FFFF, so both
    // fall through to 1.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

std::string CutUtf8(std::string text, std::size_t max) {
    if (text.size() <= max)
        return text;
    std::size_t end = max;
    // text[end] is the first byte to be dropped; while it is a continuation byte, the cut lies
    // inside a sequence and moves back. Cutting C3 A9 to 1 byte therefore leaves an empty string.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

bool HasControlCharacter(std::string_view utf8) {
    // The decoder advances i. A malformed byte comes back as U+FFFD, which is not a control, so it
    // does not count here.
    for (std::size_t i = 0; i < utf8.size();)
        if (IsControl(DecodeUtf8(utf8, i)))
            return true;
    return false;
}

std::string EscapeControls(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = DecodeUtf8(text, i);
        // A valid character from 0x80 up takes at least two bytes, so a single such byte consumed
        // means malformed input. Testing for U+FFFD instead would also escape a correctly encoded
        // one.
        const bool malformed = i - start == 1 && static_cast<unsigned char>(text[start]) >= 0x80;
        if (!malformed && !IsControl(cp)) {
            out.append(text, start, i - start);
            continue;
        }
        for (std::size_t k = start; k < i; ++k) {
            const auto byte = static_cast<unsigned char>(text[k]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

void AppendUtf16(std::u16string& out, std::string_view utf8) {
    // No UTF-8 byte yields more than one unit, so this reservation covers the whole append.
    out.reserve(out.size() + utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
        PutNextUtf16(utf8, i, [&out](char16_t unit) { out += unit; });
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    AppendUtf16(out, utf8);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // One unit needs at most 3 bytes, and a surrogate pair needs 4 for its two units.
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Reverses the split into surrogates: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which
            // is U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        EncodeUtf8(cp, out);
    }
    return out;
}

char* PutUtf16Le(std::string_view utf8, char* out) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    // 4 bytes b3 b2 b1 b0 as the units 00 b3 00 b2 00 b1 00 b0.
    const auto widen = [](std::uint64_t four) {
        // Spreads the 16-bit halves apart, then the bytes within them: 0x44434241 becomes
        // 0x0000444300004241, then 0x0044004300420041.
        four = (four | four << 16) & 0x0000FFFF0000FFFF;
        return (four | four << 8) & 0x00FF00FF00FF00FF;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        // Log lines are mostly ASCII: widen it eight bytes at a time.
        std::uint64_t eight = kHighBits;
        // With fewer than eight bytes left, or on a big-endian machine, eight keeps its high bits
        // set and the test below sends the text down the slower path.
        if (std::endian::native == std::endian::little && utf8.size() - i >= 8)
            std::memcpy(&eight, utf8.data() + i, 8);
        if ((eight & kHighBits) == 0) {
            const std::uint64_t units[2] = {widen(eight & 0xFFFFFFFF), widen(eight >> 32)};
            std::memcpy(out, units, sizeof units);
            out += sizeof units;
            i += 8;
            continue;
        }
        // Takes just one code point, after which the loop tries eight bytes again.
        PutNextUtf16(utf8, i, [&out](char16_t unit) { out = PutUnitLe(unit, out); });
    }
    return out;
}

char* PutUtf16Le(std::u16string_view units, char* out) {
    for (const char16_t unit : units)
        out = PutUnitLe(unit, out);
    return out;
}

Bytes Utf16LeBytes(std::string_view utf8) {
    // Sized for the worst case, pure ASCII, then trimmed to what was written: a three-byte
    // sequence reserves 6 bytes and uses 2.
    Bytes out(utf8.size() * 2);
    char* start = reinterpret_cast<char*>(out.data());
    out.resize(static_cast<std::size_t>(PutUtf16Le(utf8, start) - start));
    return out;
}

std::string Utf8FromUtf16Le(ByteView bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = LoadLe<char16_t>(&bytes[2 * i]);
    return Utf16ToUtf8(units);
}

} // namespace kelp
