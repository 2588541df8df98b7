/*
 * Encodes indexed pixels as a looping GIF with one four-colour table shared by all frames.
 * WriteGif lays down the header, palette and loop block, then for each frame its timing, position
 * and the output of Compress. Each frame should hold width times height pixels, row by row, as no
 * size is checked.
 */
#include "gif_writer.h"

namespace kelp::samples {
namespace {

// Low byte first, as GIF stores numbers: 600 becomes 0x58, 0x02.
void Word(Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// LZW with a clear code before every second pixel: the code table never grows past 3-bit
// codes, which every decoder reads the same way.
Bytes Compress(const std::vector<std::uint8_t>& pixels) {
    // Codes 0 to 3 are colours, so the first free table entry is 6. A pair of pixels adds just
    // that one before the next clear, and 8, which would need four bits, is never reached.
    constexpr int kClear = 4, kEnd = 5, kWidth = 3;
    Bytes out;
    std::uint32_t bits = 0;
    int count = 0;
    auto emit = [&](int code) {
        // Codes fill bytes from the lowest bit: 4, 1, 1 make 0x4C with one bit left over.
        bits |= static_cast<std::uint32_t>(code) << count;
        count += kWidth;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0)
            emit(kClear);
        // The mask keeps a pixel from being read as the clear or end code.
        emit(pixels[i] & 3);
    }
    emit(kEnd);
    if (count > 0)
        out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    return out;
}

} // namespace

Bytes WriteGif(int width, int height, const std::array<std::uint32_t, 4>& palette,
               const std::vector<GifFrame>& frames) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Word(out, width);
    Word(out, height);
    out.push_back(0xF1); // global colour table of 4 entries
    out.push_back(0);
    out.push_back(0);
    for (const std::uint32_t rgb : palette) {
        out.push_back(static_cast<std::uint8_t>(rgb >> 16));
        out.push_back(static_cast<std::uint8_t>(rgb >> 8));
        out.push_back(static_cast<std::uint8_t>(rgb));
    }
    // loop forever
    const std::uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                 '2',  '.',  '0',  0x03, 0x01, 0x00, 0x00, 0x00};
    out.insert(out.end(), std::begin(loop), std::end(loop));
    for (const GifFrame& frame : frames) {
        // No transparency and no disposal method.
        out.insert(out.end(), {0x21, 0xF9, 0x04, 0x00});
        Word(out, frame.delayCentiseconds);
        out.insert(out.end(), {0x00, 0x00});
        out.push_back(0x2C);
        Word(out, 0);
        Word(out, 0);
        Word(out, width);
        Word(out, height);
        out.push_back(0x00);
        out.push_back(2); // minimum code size
        const Bytes data = Compress(frame.pixels);
        // A length byte precedes each piece, hence the 255 limit. A 24 by 24 frame makes 865
        // codes, or 325 bytes, split into 255 and 70.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        // A zero length ends the frame's data.
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

} // namespace kelp::samples
