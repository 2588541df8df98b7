/*
 * Converts text between UTF-8 and the configured code page with iconv, and keeps it in
 * length-prefixed record fields. WriteShortString and ReadShortString handle the length byte and
 * leave the conversion to ToAnsi and FromAnsi. Both of those take a descriptor from Converter's
 * per-thread cache. Input that cannot be converted is replaced and the conversion goes on, while
 * an unknown code page raises FormatError.
 */
#include "base/ansi_text.h"

#include "base/format_error.h"
#include "base/utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <map>
#include <memory>

namespace kelp {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Iconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// Opening a converter costs far more than a short conversion, so each thread keeps its own
// (iconv descriptors must not be shared between threads).
iconv_t Converter(const char* to, const char* from) {
    thread_local std::map<std::pair<std::string, std::string>, Iconv> cache;
    auto& slot = cache[{to, from}];
    if (!slot) {
        iconv_t cd = iconv_open(to, from);
        // iconv_open reports failure as -1, not null, so this is tested before the slot owns the
        // descriptor; the slot stays empty and a later call tries again.
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw FormatError(std::string("unknown ANSI code page ") + AnsiCodePage());
        slot.reset(cd);
    }
    // Null buffers put the descriptor back in its initial state, as an earlier conversion may have
    // stopped midway.
    iconv(slot.get(), nullptr, nullptr, nullptr, nullptr);
    return slot.get();
}

} // namespace

const std::string& AnsiCodePage() {
    static const std::string name = [] {
        const char* fromEnvironment = std::getenv("KELP_ANSI_CODEPAGE");
        // A variable that is set but empty counts as unset.
        return std::string(fromEnvironment && *fromEnvironment ? fromEnvironment : "GBK");
    }();
    return name;
}

std::string ToAnsi(std::string_view utf8, std::size_t maxBytes) {
    iconv_t cd = Converter(AnsiCodePage().c_str(), "UTF-8");
    const std::size_t capacity = std::min(maxBytes, utf8.size() * 2);
    std::string out(capacity, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* dst = out.data();
    std::size_t dstLeft = capacity;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1))
            break;
        // With no room left the text ends here, after the last character that fitted whole.
        if (errno == E2BIG || dstLeft == 0)
            break;
        // EILSEQ or EINVAL: a character the code page lacks, or malformed UTF-8
        *dst++ = '?';
        --dstLeft;
        // Skips the whole character by its lead byte, so a four-byte emoji becomes one "?", not
        // four; the minimum guards against a sequence cut off at the end.
        const std::size_t skip =
            std::min(inLeft, Utf8SequenceLength(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
    }
    out.resize(capacity - dstLeft);
    return out;
}

std::string FromAnsi(std::string_view ansi) {
    iconv_t cd = Converter("UTF-8", AnsiCodePage().c_str());
    std::string out;
    char* in = const_cast<char*>(ansi.data());
    std::size_t inLeft = ansi.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        // Saved at once, because the append below may allocate and change errno.
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        // E2BIG only means the buffer is full, and the loop goes on with the rest. Other errors
        // cost one input byte and add one U+FFFD.
        if (rc == static_cast<std::size_t>(-1) && error != E2BIG) {
            out += kReplacementUtf8;
            ++in;
            --inLeft;
        }
    }
    return out;
}

void WriteShortString(std::span<std::uint8_t> field, std::string_view utf8) {
    if (field.empty())
        throw FormatError("a short string field needs room for its length byte");
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    // The length must fit one byte. A 16-byte field holds 15 bytes, so ten double-byte characters
    // are cut to seven, with length 14 and a zero last byte.
    const std::size_t capacity = std::min<std::size_t>(field.size() - 1, 255);
    const std::string ansi = ToAnsi(utf8, capacity);
    field[0] = static_cast<std::uint8_t>(ansi.size());
    std::copy(ansi.begin(), ansi.end(), field.begin() + 1);
}

std::string ReadShortString(std::span<const std::uint8_t> field) {
    if (field.empty())
        return {};
    const std::size_t length = std::min<std::size_t>(field[0], field.size() - 1);
    return FromAnsi(std::string_view(reinterpret_cast<const char*>(field.data() + 1), length));
}

} // namespace kelp
