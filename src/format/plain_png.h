#pragma once

// The PNG files skins are nearly always made of: 8-bit RGB or RGBA, not interlaced, without a
// palette or colour-space chunks. They are decoded here, with libdeflate, in a fraction of the
// time libpng needs and without an image plugin; any other file is left to Qt.

#include "format/bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelp {

struct PlainPngInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
};

// Larger pictures are left to Qt, whose own limit then applies.
inline constexpr std::uint64_t kMaxPlainPngPixels = std::uint64_t{16} << 20;

// The picture's size when the file is a plain PNG whose chunks are all intact; nullopt for
// anything else, damaged files included.
std::optional<PlainPngInfo> ReadPlainPngInfo(ByteView file);

// Writes the pixels as native 32-bit 0xAARRGGBB words (alpha 0xFF without an alpha channel),
// each row starting `stride` bytes after the one before. False when the image data is damaged.
bool DecodePlainPng(ByteView file, const PlainPngInfo& info, std::uint8_t* pixels,
                    std::size_t stride);

} // namespace kelp
