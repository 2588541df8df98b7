#pragma once

// The PNG files skins are nearly always made of: 8-bit RGB or RGBA, not interlaced, without a
// palette or colour-space chunks. They are decoded here, with libdeflate, in a fraction of the
// time libpng needs and without an image plugin; any other file is left to Qt.

#include "base/bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace kelp {

struct PlainPngInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
    // from a pHYs chunk in pixels per metre, which Qt gives the image too
    std::uint32_t dotsPerMeterX = 0;
    std::uint32_t dotsPerMeterY = 0;
};

// Larger pictures are left to Qt, whose own limits then apply (libpng refuses sides beyond a
// million pixels).
inline constexpr std::uint64_t kMaxPlainPngPixels = std::uint64_t{16} << 20;
inline constexpr std::uint32_t kMaxPlainPngSide = 1000000;

// Pixels as native 32-bit 0xAARRGGBB words (alpha 0xFF without an alpha channel), row by row.
struct PlainPngImage {
    PlainPngInfo info;
    std::unique_ptr<std::uint32_t[]> pixels;
};

// The picture's size when the file is a plain PNG whose chunks are all intact; nullopt for
// anything else, damaged files included.
std::optional<PlainPngInfo> ReadPlainPngInfo(ByteView file);

// The picture of a plain PNG file; nullopt for any other file or damaged image data.
std::optional<PlainPngImage> DecodePlainPng(ByteView file);

// The image data of file (its IDAT chunks, checksums unread) decoded as a picture of info's
// size and kind into width × height words; false when it does not decode to exactly that, or
// the size is beyond the limits above.
bool DecodePlainPngData(ByteView file, const PlainPngInfo& info, std::uint32_t* pixels);

} // namespace kelp
