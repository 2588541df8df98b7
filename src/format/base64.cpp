/*
 * Converts between bytes and Base64 through OpenSSL's block functions, fed with slices whose
 * length fits an int. Decoding first strips white space and works out the padding itself, because
 * the block decoder does not report it.
 */
#include "format/base64.h"

#include "format/format_error.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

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

} // namespace

std::string EncodeBase64(ByteView data) {
    std::string out((data.size() + 2) / 3 * 4, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t done = 0; done < data.size();) {
        const std::size_t n = std::min(data.size() - done, kSliceGroups * 3);
        // Slices before the last are multiples of three bytes, so "=" can appear only at the very
        // end. The zero this call writes after its text is overwritten by the next slice or lands
        // on the string's own terminator.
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
    // Done once white space is gone, so that only real characters count: "QUJDRA" keeps "QUJD" and
    // decodes to "ABC".
    clean.resize(clean.size() / 4 * 4);

    const std::size_t firstPad = clean.find('=');
    std::size_t padding = 0;
    if (firstPad != std::string::npos) {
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
    // The decoder writes three bytes per group, with zeros for padding: "QQ==" fills three bytes,
    // and two are cut to leave "A".
    out.resize(out.size() - padding);
    return out;
}

} // namespace kelp
