/*
 * Drives zlib's streaming calls over buffers held wholly in memory. Both directions offer the
 * unread input, let zlib fill a fixed stack buffer and append what it produced, until the stream
 * ends. Errors leave as FormatError through Fail, which throws, so an initialised stream is ended
 * before it is called.
 */
#include "format/zlib_stream.h"

#include "format/format_error.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

namespace kelp {
namespace {

constexpr std::size_t kBuffer = 32 * 1024;

[[noreturn]] void Fail(int code, const z_stream& z) {
    std::string what = z.msg ? z.msg : zError(code);
    if (code == Z_BUF_ERROR)
        what = "buffer error";
    throw FormatError("zlib: " + what);
}

// zlib counts input in a uInt, which can be narrower than size_t; longer input is offered in
// several rounds.
uInt Chunk(std::size_t left) {
    return static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
}

} // namespace

Bytes ZlibCompress(ByteView data, int level) {
    z_stream z{};
    if (const int rc = deflateInit(&z, level); rc != Z_OK)
        Fail(rc, z);
    Bytes out;
    out.reserve(deflateBound(&z, static_cast<uLong>(data.size())));
    std::size_t consumed = 0;
    std::uint8_t buffer[kBuffer];
    int rc;
    do {
        z.next_in = const_cast<Bytef*>(data.data() + consumed);
        z.avail_in = Chunk(data.size() - consumed);
        const uInt offered = z.avail_in;
        // Stays true once reached, because the offer then always covers the whole remainder; zlib
        // expects Z_FINISH to be repeated until the stream ends.
        const bool last = consumed + offered == data.size();
        z.next_out = buffer;
        z.avail_out = kBuffer;
        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += offered - z.avail_in;
        out.insert(out.end(), buffer, buffer + (kBuffer - z.avail_out));
    } while (rc == Z_OK || rc == Z_BUF_ERROR);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        Fail(rc, z);
    return out;
}

Bytes ZlibDecompress(ByteView data, std::size_t maxSize) {
    z_stream z{};
    if (const int rc = inflateInit(&z); rc != Z_OK)
        Fail(rc, z);
    Bytes out;
    out.reserve(std::min(data.size() * 2, maxSize));
    std::size_t consumed = 0;
    std::uint8_t buffer[kBuffer];
    int rc = Z_OK;
    while (true) {
        z.next_in = const_cast<Bytef*>(data.data() + consumed);
        z.avail_in = Chunk(data.size() - consumed);
        const uInt offered = z.avail_in;
        z.next_out = buffer;
        z.avail_out = kBuffer;
        rc = inflate(&z, Z_NO_FLUSH);
        consumed += offered - z.avail_in;
        const std::size_t produced = kBuffer - z.avail_out;
        // Checked before appending, so out never grows past maxSize.
        if (out.size() + produced > maxSize) {
            inflateEnd(&z);
            throw FormatError("zlib: data inflates beyond " + std::to_string(maxSize) + " bytes");
        }
        out.insert(out.end(), buffer, buffer + produced);
        if (rc == Z_STREAM_END)
            break;
        // No output with all input used means the stream was cut short; without this test the loop
        // could spin.
        if (rc != Z_OK || (produced == 0 && consumed == data.size())) {
            const int code = rc == Z_OK ? Z_BUF_ERROR : rc;
            // The copy keeps the message pointer for Fail after the stream is ended.
            const z_stream copy = z;
            inflateEnd(&z);
            Fail(code, copy);
        }
    }
    inflateEnd(&z);
    return out;
}

} // namespace kelp
