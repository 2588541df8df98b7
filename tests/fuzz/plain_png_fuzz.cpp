// libFuzzer: the built-in PNG decoder on arbitrary files, against libpng. A file it decodes
// libpng must decode too, to the same pixels; nothing it does may read or write out of bounds.
// Chunk checksums keep most mutations from reaching the pixels, so the image data is also
// decoded under a size and kind taken from the input's first bytes, checksums unread.

#include "format/stream/plain_png.h"

#include <cstdlib>
#include <cstring>
#include <png.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    const ByteView file(data, size);
    if (size >= 3) {
        const PlainPngInfo any{1u + data[0] % 64u, 1u + data[1] % 64u, (data[2] & 1) != 0};
        std::vector<std::uint32_t> pixels(std::size_t{any.width} * any.height);
        DecodePlainPngData(file.subspan(3), any, pixels.data());
    }
    const std::optional<PlainPngImage> image = DecodePlainPng(file);
    if (!image)
        return 0;

    png_image reference{};
    reference.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reference, data, size))
        std::abort();
    reference.format = PNG_FORMAT_BGRA; // the bytes of 0xAARRGGBB words on this machine
    if (reference.width != image->info.width || reference.height != image->info.height)
        std::abort();
    std::vector<std::uint8_t> expected(PNG_IMAGE_SIZE(reference));
    if (!png_image_finish_read(&reference, nullptr, expected.data(), 0, nullptr))
        std::abort();
    if (std::memcmp(expected.data(), image->pixels.get(), expected.size()) != 0)
        std::abort();
    return 0;
}
