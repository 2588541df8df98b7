/*
 * Accepts a narrow set of PNG files and turns them into 32-bit ARGB words. Both passes walk the
 * file through ForEachChunk: ReadPlainPngInfo checks CRCs, header, chunk order and size without
 * inflating anything, and DecodePlainPngData gathers the IDAT bytes, inflates them in one call and
 * hands them to DecodeRows. DecodePlainPng runs the first pass before the second, because the
 * header result sizes the pixel buffer. Rows are unfiltered in place from top to bottom, since
 * each filter may need the finished row above.
 */
#include "format/stream/plain_png.h"

#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <string_view>

namespace kelp {
namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";

// Needs four readable bytes at p; 00 00 01 02 gives 258. The bytes are widened before shifting so
// that a high first byte does not shift into a sign bit.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Chunk {
    std::string_view type;
    ByteView data;
    ByteView checked; // type and data, which the CRC covers
    std::uint32_t crc;
};

// Walks the chunks after the signature; false when one runs past the end of the file.
template <typename Visit> bool ForEachChunk(ByteView file, Visit&& visit) {
    if (file.size() < kSignature.size() ||
        std::memcmp(file.data(), kSignature.data(), kSignature.size()) != 0)
        return false;
    std::size_t at = kSignature.size();
    // Twelve bytes are the smallest chunk: length, type and CRC of four bytes each, with no data.
    // The subtraction cannot wrap, as at never passes the end of the file.
    while (file.size() - at >= 12) {
        const std::uint32_t length = BigEndian32(&file[at]);
        // Comparing with the room left, rather than adding length to at, keeps a length near 4 GiB
        // from overflowing where size_t has 32 bits.
        if (length > file.size() - at - 12)
            return false;
        const Chunk chunk{AsChars(file.subspan(at + 4, 4)), file.subspan(at + 8, length),
                          file.subspan(at + 4, 4 + std::size_t{length}),
                          BigEndian32(&file[at + 8 + length])};
        at += 12 + std::size_t{length};
        // True means only that the visitor stopped the walk, whether at IEND or at a chunk it
        // refused; a caller that cares must record which.
        if (!visit(chunk))
            return true;
    }
    return false; // no IEND
}

// Chunks Qt reads nothing from; any other one (texts become the image's texts) leaves the file
// to Qt.
bool Harmless(std::string_view type) {
    return type == "tIME" || type == "bKGD";
}

// The product is taken in 64 bits because two sides within the side limit can exceed 32 bits. 4096
// × 4096 is exactly the pixel limit and passes. The non-zero width also guarantees Unfilter at
// least one whole pixel per row.
bool WithinLimits(const PlainPngInfo& info) {
    return info.width != 0 && info.height != 0 && info.width <= kMaxPlainPngSide &&
           info.height <= kMaxPlainPngSide &&
           std::uint64_t{info.width} * info.height <= kMaxPlainPngPixels;
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. The
// differences are simplified: that estimate minus a is b - c. For a = 10, b = 20, c = 12 the
// distances are 8, 2 and 6, so b is returned. Ties must go to a, then b, or the decoded bytes
// differ from the encoder's.
std::uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Reverses one row's filter in place; `up` is the row above, already unfiltered (zeros for the
// first row).
template <std::size_t Bpp>
bool Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* up, std::size_t n) {
    // Additions wrap modulo 256, as the filters require: 200 + 100 is stored as 44. The left
    // neighbour is the same channel one pixel back, hence the Bpp offset.
    switch (filter) {
    case 0:
        return true;
    case 1:
        // The first pixel has no left neighbour, so its bytes already stand as they are.
        for (std::size_t i = Bpp; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - Bpp]);
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < Bpp; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + (up[i] >> 1));
        // The sum is formed as an int, so its ninth bit survives the halving: 200 and 100 average
        // to 150.
        for (std::size_t i = Bpp; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - Bpp] + up[i]) >> 1));
        return true;
    case 4:
        // With left and upper left both zero, Paeth always yields the byte above, so the first
        // pixel needs no call.
        for (std::size_t i = 0; i < Bpp; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
        for (std::size_t i = Bpp; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - Bpp], up[i], up[i - Bpp]));
        return true;
    default:
        return false;
    }
}

template <std::size_t Bpp>
void ToArgb(const std::uint8_t* row, std::uint32_t width, std::uint32_t* pixels) {
    for (std::uint32_t x = 0; x < width; ++x, row += Bpp) {
        const std::uint32_t alpha = Bpp == 4 ? row[3] : 0xFF;
        pixels[x] = alpha << 24 | std::uint32_t{row[0]} << 16 | std::uint32_t{row[1]} << 8 | row[2];
    }
}

template <std::size_t Bpp>
bool DecodeRows(std::uint8_t* raw, const PlainPngInfo& info, std::uint32_t* pixels) {
    const std::size_t rowBytes = std::size_t{info.width} * Bpp;
    const auto zeros = std::make_unique<std::uint8_t[]>(rowBytes);
    const std::uint8_t* up = zeros.get();
    // Each row in raw is one filter byte followed by rowBytes of samples, so the step is rowBytes
    // + 1.
    for (std::uint32_t y = 0; y < info.height; ++y, raw += rowBytes + 1) {
        std::uint8_t* row = raw + 1;
        if (!Unfilter<Bpp>(raw[0], row, up, rowBytes))
            return false;
        ToArgb<Bpp>(row, info.width, pixels + std::size_t{y} * info.width);
        // The row now holds finished samples and stays in raw, so the next row can refer to it
        // without a copy.
        up = row;
    }
    return true;
}

} // namespace

std::optional<PlainPngInfo> ReadPlainPngInfo(ByteView file) {
    std::optional<PlainPngInfo> info;
    bool plain = true;
    enum { Before, Within, After } data = Before; // the image data must be one run of chunks
    bool resolution = false;
    const bool complete = ForEachChunk(file, [&](const Chunk& chunk) {
        // The assignment inside the return both marks the file as not plain and stops the walk.
        if (libdeflate_crc32(0, chunk.checked.data(), chunk.checked.size()) != chunk.crc)
            return plain = false;
        const ByteView d = chunk.data;
        // The first chunk has to be the header. A second IHDR later falls through to Harmless and
        // is refused.
        if (!info) {
            // IHDR: width, height, depth 8, colour type 2 or 6, no interlacing
            if (chunk.type != "IHDR" || d.size() != 13 || d[8] != 8 || (d[9] != 2 && d[9] != 6) ||
                d[10] != 0 || d[11] != 0 || d[12] != 0)
                return plain = false;
            info = PlainPngInfo{BigEndian32(&d[0]), BigEndian32(&d[4]), d[9] == 6};
            return true;
        }
        if (chunk.type == "IDAT") {
            if (data == After)
                return plain = false;
            data = Within;
            return true;
        }
        // Any other chunk ends the run of image data, so an IDAT after it is refused.
        if (data == Within)
            data = After;
        if (chunk.type == "IEND")
            return false;
        // A repeated pHYs, one of the wrong size or one after the image data reaches Harmless
        // below and makes the file not plain.
        if (chunk.type == "pHYs" && d.size() == 9 && data == Before && !resolution) {
            resolution = true;
            if (d[8] == 1) { // per metre; Qt ignores the other unit
                info->dotsPerMeterX = BigEndian32(&d[0]);
                info->dotsPerMeterY = BigEndian32(&d[4]);
            }
            return true;
        }
        return plain = Harmless(chunk.type);
    });
    if (!complete || !plain || data == Before || !info || !WithinLimits(*info))
        return std::nullopt;
    return info;
}

std::optional<PlainPngImage> DecodePlainPng(ByteView file) {
    std::optional<PlainPngInfo> info = ReadPlainPngInfo(file);
    if (!info)
        return std::nullopt;
    // The words can start uninitialised because a successful decode writes every one, and a failed
    // decode discards the buffer.
    PlainPngImage image{*info, std::make_unique_for_overwrite<std::uint32_t[]>(
                                   std::size_t{info->width} * info->height)};
    if (!DecodePlainPngData(file, image.info, image.pixels.get()))
        return std::nullopt;
    return image;
}

// The caller provides room for width × height words. On false some rows may already have been
// written, because a bad filter byte is noticed only when its row is reached.
bool DecodePlainPngData(ByteView file, const PlainPngInfo& info, std::uint32_t* pixels) {
    if (!WithinLimits(info))
        return false;
    const std::size_t bpp = info.alpha ? 4 : 3;
    // The image data may be split over several IDAT chunks; one is used where it lies.
    Bytes joined;
    ByteView data;
    std::size_t pieces = 0;
    ForEachChunk(file, [&](const Chunk& chunk) {
        if (chunk.type == "IDAT") {
            // The first chunk is copied only once a second one turns up. With three chunks, the
            // second visit appends the first and second, and the third visit appends its own.
            if (++pieces == 2)
                Append(joined, data);
            if (pieces >= 2)
                Append(joined, chunk.data);
            data = chunk.data;
        }
        return chunk.type != "IEND";
    });
    // The view is taken after the walk, since appending can move the storage of joined.
    if (pieces >= 2)
        data = joined;

    // The extra byte per row is the filter type: a 2 × 2 RGB picture inflates to (2 × 3 + 1) × 2 =
    // 14 bytes.
    const std::size_t rawSize = (std::size_t{info.width} * bpp + 1) * info.height;
    const auto raw = std::make_unique_for_overwrite<std::uint8_t[]>(rawSize);
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    const std::unique_ptr<libdeflate_decompressor, Free> inflater(libdeflate_alloc_decompressor());
    // without a place for the size produced, anything but exactly rawSize bytes is an error
    if (!inflater || libdeflate_zlib_decompress(inflater.get(), data.data(), data.size(), raw.get(),
                                                rawSize, nullptr) != LIBDEFLATE_SUCCESS)
        return false;
    return info.alpha ? DecodeRows<4>(raw.get(), info, pixels)
                      : DecodeRows<3>(raw.get(), info, pixels);
}

} // namespace kelp
