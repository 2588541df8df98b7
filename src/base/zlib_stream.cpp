/*
 * Packs and unpacks zlib streams along two routes: zlib itself, which works through the data in
 * pieces, and libdeflate, which takes a whole buffer in one call. The in-memory functions return
 * the complete result, while the stream version passes each inflated piece to a callback and keeps
 * only two fixed buffers. Refusals by either library become a FormatError, and both ways of
 * inflating stop at a size limit given by the caller.
 */
#include "base/zlib_stream.h"

#include "base/format_error.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <istream>
#include <libdeflate.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {
namespace {

// Said in the unit an operator thinks in.
FormatError TooLarge(std::uint64_t maxSize) {
    // A limit of 1 << 30 divides evenly and reads 1024 MiB; 1500000 does not and is given in
    // bytes.
    const std::string limit = maxSize % (1 << 20) == 0 ? std::to_string(maxSize >> 20) + " MiB"
                                                       : std::to_string(maxSize) + " bytes";
    return FormatError("zlib: data inflates beyond the limit of " + limit);
}

constexpr std::size_t kBuffer = 32 * 1024;

[[noreturn]] void Fail(int code, const z_stream& z) {
    // z.msg is null unless zlib has left a detailed message, so zError supplies the general text
    // for the code.
    std::string what = z.msg ? z.msg : zError(code);
    if (code == Z_BUF_ERROR)
        what = "buffer error";
    throw FormatError("zlib: " + what);
}

// zlib counts input in a uInt, usually narrower than size_t. With a 32-bit uInt, 5 GiB goes in as
// 4294967295 bytes first and the remaining 1073741825 later.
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
        // Z_FINISH may be given only with the final input. Empty data is last at once and still
        // yields a valid, empty stream.
        const bool last = consumed + offered == data.size();
        z.next_out = buffer;
        z.avail_out = kBuffer;
        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        // avail_in now holds what deflate left unread, so the difference is what it took; the rest
        // is offered again next round.
        consumed += offered - z.avail_in;
        out.insert(out.end(), buffer, buffer + (kBuffer - z.avail_out));
    } while (rc == Z_OK || rc == Z_BUF_ERROR);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        Fail(rc, z);
    return out;
}

Bytes ZlibCompressBest(ByteView data) {
    struct Free {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    const std::unique_ptr<libdeflate_compressor, Free> deflater(libdeflate_alloc_compressor(9));
    if (!deflater)
        throw FormatError("zlib: out of memory");
    Bytes out(libdeflate_zlib_compress_bound(deflater.get(), data.size()));
    const std::size_t size =
        libdeflate_zlib_compress(deflater.get(), data.data(), data.size(), out.data(), out.size());
    // The buffer has the worst-case size, so 0 cannot mean that the output merely failed to fit.
    if (size == 0)
        throw FormatError("zlib: compression failed");
    out.resize(size);
    return out;
}

void ZlibDecompress(std::istream& in, std::uint64_t size,
                    const std::function<void(ByteView)>& write, std::uint64_t maxSize) {
    z_stream z{};
    if (const int rc = inflateInit(&z); rc != Z_OK)
        Fail(rc, z);
    // Releases the inflate state on every way out, including an exception thrown by write.
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    std::vector<char> input(kBuffer * 8);
    std::vector<char> output(kBuffer * 8);
    std::uint64_t left = size, produced = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            // The stream has not ended, yet all size bytes are used up: the data is cut short.
            if (left == 0)
                throw FormatError("zlib: buffer error");
            const auto n =
                static_cast<std::streamsize>(std::min<std::uint64_t>(left, input.size()));
            if (!in.read(input.data(), n))
                throw FormatError("zlib: the compressed data cannot be read");
            left -= static_cast<std::uint64_t>(n);
            z.next_in = reinterpret_cast<Bytef*>(input.data());
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = reinterpret_cast<Bytef*>(output.data());
        z.avail_out = static_cast<uInt>(output.size());
        rc = inflate(&z, Z_NO_FLUSH);
        // Z_NEED_DICT also lands here, so a stream that needs a preset dictionary is refused.
        if (rc != Z_OK && rc != Z_STREAM_END)
            Fail(rc == Z_BUF_ERROR ? Z_DATA_ERROR : rc, z);
        const std::size_t n = output.size() - z.avail_out;
        produced += n;
        // Checked before write, so the piece that crosses the limit is not handed on, though
        // earlier pieces already were.
        if (produced > maxSize)
            throw TooLarge(maxSize);
        write(AsBytes(std::string_view(output.data(), n)));
    }
}

// libdeflate inflates a whole buffer several times faster than zlib's streaming inflate. The
// output size is unknown: the first guess suits documents of pictures, which barely compress
// (a generous guess costs more in clearing memory than a retry costs on small text), and the
// buffer grows until the data fits or the limit is reached.
Bytes ZlibDecompress(ByteView data, std::size_t maxSize) {
    if (data.empty())
        throw FormatError("zlib: buffer error");
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    const std::unique_ptr<libdeflate_decompressor, Free> inflater(libdeflate_alloc_decompressor());
    if (!inflater)
        throw FormatError("zlib: out of memory");
    // A quarter more than the input, at least 32 KiB, at most maxSize: 1000000 bytes in give a
    // first buffer of 1250000.
    std::size_t capacity =
        std::min(std::max<std::size_t>(data.size() + data.size() / 4, kBuffer), maxSize);
    Bytes out;
    while (true) {
        out.resize(capacity);
        std::size_t produced = 0;
        // Each try inflates from the start. Passing &produced lets the data be shorter than the
        // buffer; with a null pointer libdeflate demands an exact fit.
        const libdeflate_result rc = libdeflate_zlib_decompress(
            inflater.get(), data.data(), data.size(), out.data(), out.size(), &produced);
        if (rc == LIBDEFLATE_SUCCESS) {
            out.resize(produced);
            return out;
        }
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE)
            throw FormatError("zlib: data error");
        if (capacity == maxSize)
            throw TooLarge(maxSize);
        // Comparing with maxSize / 4 first keeps the product from overflowing or passing the
        // limit: under 1 GiB, 80000000 grows to 320000000, and that goes straight to the limit.
        capacity = capacity > maxSize / 4 ? maxSize : capacity * 4;
    }
}

} // namespace kelp
