#pragma once

// Qt reads GIF but cannot write it, so sample pictures are put together byte by byte.

#include "base/bytes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelp::samples {

struct GifFrame {
    std::vector<std::uint8_t> pixels; // width * height indexes into the 4-colour palette
    int delayCentiseconds = 50;
};

// A looping animated GIF with a 4-colour palette (0xRRGGBB each).
Bytes WriteGif(int width, int height, const std::array<std::uint32_t, 4>& palette,
               const std::vector<GifFrame>& frames);

} // namespace kelp::samples
