// libFuzzer: the built-in PNG decoder on arbitrary files. Whatever it accepts it must decode
// without reading or writing out of bounds, and a file it decodes must decode the same again.
// Chunk checksums keep most mutations from reaching the pixels, so the image data is also
// decoded under a size and kind taken from the input's first bytes, checksums unread.

#include "format/plain_png.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    const ByteView file(data, size);
    if (size >= 3) {
        const PlainPngInfo any{1u + data[0] % 64u, 1u + data[1] % 64u, (data[2] & 1) != 0};
        std::vector<std::uint8_t> pixels(std::size_t{any.width} * 4 * any.height);
        DecodePlainPng(file.subspan(3), any, pixels.data(), std::size_t{any.width} * 4);
    }
    const std::optional<PlainPngInfo> info = ReadPlainPngInfo(file);
    if (!info)
        return 0;
    if (info->width == 0 || info->height == 0 ||
        std::uint64_t{info->width} * info->height > kMaxPlainPngPixels)
        std::abort();
    const std::size_t stride = std::size_t{info->width} * 4;
    std::vector<std::uint8_t> first(stride * info->height), second(first.size());
    const bool decoded = DecodePlainPng(file, *info, first.data(), stride);
    if (decoded != DecodePlainPng(file, *info, second.data(), stride) ||
        (decoded && first != second))
        std::abort();
    return 0;
}
