#include "base/zlib_parallel.h"

#include "base/format_error.h"

#include <zlib.h>

#include <algorithm>
#include <deque>
#include <future>
#include <string>

namespace kelp {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::size_t kWindow = std::size_t{1} << 15;

struct Deflated {
    Bytes data;
    uLong adler = 1;
    std::size_t length = 0;
};

// One piece as raw deflate blocks ending in a sync flush: not final, byte-aligned.
Deflated DeflatePiece(const Bytes& input, const Bytes& dictionary, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw FormatError("zlib: cannot start compressing");
    struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    if (!dictionary.empty() &&
        deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
        throw FormatError("zlib: cannot set the dictionary");
    Deflated out;
    out.length = input.size();
    out.adler = adler32(1, input.data(), static_cast<uInt>(input.size()));
    // room for incompressible data and the flush's empty stored block
    out.data.resize(deflateBound(&z, static_cast<uLong>(input.size())) + 16);
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = out.data.data();
    z.avail_out = static_cast<uInt>(out.data.size());
    if (deflate(&z, Z_SYNC_FLUSH) != Z_OK || z.avail_in != 0 || z.avail_out == 0)
        throw FormatError("zlib: compressing a piece failed");
    out.data.resize(out.data.size() - z.avail_out);
    return out;
}

std::size_t ReadFull(const ChunkReader& read, Bytes& piece) {
    std::size_t filled = 0;
    while (filled < piece.size()) {
        const std::size_t n = read(std::span(piece).subspan(filled));
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}

} // namespace

std::uint64_t ZlibCompressParallel(const ChunkReader& read, const ChunkWriter& write, int level,
                                   unsigned threads) {
    threads = std::max(threads, 1u);
    // the zlib header of a 32 KiB window, its level hint, and the check that makes it a
    // multiple of 31
    const int hint = level == Z_DEFAULT_COMPRESSION ? 2
                     : level < 2                    ? 0
                     : level < 6                    ? 1
                     : level == 6                   ? 2
                                                    : 3;
    const unsigned flags = static_cast<unsigned>(hint) << 6;
    const std::uint8_t header[2] = {0x78,
                                    static_cast<std::uint8_t>(flags + 31 - (0x7800 + flags) % 31)};
    write(header);
    std::uint64_t written = sizeof header;
    uLong adler = 1;

    std::deque<std::future<Deflated>> pending;
    const auto writeFront = [&] {
        const Deflated piece = pending.front().get();
        pending.pop_front();
        write(piece.data);
        written += piece.data.size();
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.length));
    };
    Bytes dictionary;
    while (true) {
        Bytes piece(kPiece);
        piece.resize(ReadFull(read, piece));
        if (piece.empty())
            break;
        Bytes next(piece.end() - static_cast<std::ptrdiff_t>(std::min(piece.size(), kWindow)),
                   piece.end());
        pending.push_back(std::async(
            std::launch::async,
            [level](Bytes input, Bytes dictionary) {
                return DeflatePiece(input, dictionary, level);
            },
            std::move(piece), std::move(dictionary)));
        dictionary = std::move(next);
        while (pending.size() > threads)
            writeFront();
    }
    while (!pending.empty())
        writeFront();
    // an empty final block with fixed codes, then the Adler-32 of all the data, big-endian
    const std::uint8_t trailer[6] = {0x03,
                                     0x00,
                                     static_cast<std::uint8_t>(adler >> 24),
                                     static_cast<std::uint8_t>(adler >> 16),
                                     static_cast<std::uint8_t>(adler >> 8),
                                     static_cast<std::uint8_t>(adler)};
    write(trailer);
    return written + sizeof trailer;
}

} // namespace kelp
