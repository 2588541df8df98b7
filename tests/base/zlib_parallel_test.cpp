// Pieces compressed on several threads join into one stream that zlib reads back exactly,
// whatever the size (empty, below one window, at and across piece boundaries) and whether the
// pieces were deflated or stored.

#include "base/zlib_parallel.h"
#include "base/zlib_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kelp {
namespace {

Bytes Compressed(const Bytes& data, unsigned threads, std::size_t readSize) {
    Bytes out;
    std::size_t at = 0;
    const std::uint64_t written = ZlibCompressParallel(
        [&](std::span<std::uint8_t> buffer) {
            // a reader that gives less than asked, as files and pipes may
            const std::size_t n = std::min({buffer.size(), readSize, data.size() - at});
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
            at += n;
            return n;
        },
        [&](ByteView piece) { out.insert(out.end(), piece.begin(), piece.end()); }, 9, threads);
    EXPECT_EQ(written, out.size());
    return out;
}

TEST(ZlibParallel, PiecesJoinIntoOneStream) {
    std::mt19937 random(7);
    Bytes text; // repeats across pieces, so the dictionaries matter
    while (text.size() < (std::size_t{7} << 19))
        for (const char c : std::string("服务器 server 列表 list ") + std::to_string(random() % 97))
            text.push_back(static_cast<std::uint8_t>(c));
    Bytes noise(std::size_t{3} << 20);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random());
    const std::size_t mib = std::size_t{1} << 20;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{32767}, mib, mib + 1, text.size()}) {
        const Bytes data(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
        for (const unsigned threads : {1u, 3u})
            EXPECT_EQ(ZlibDecompress(Compressed(data, threads, 100'000)), data)
                << size << " bytes, " << threads << " threads";
    }
    // noise is stored rather than deflated; text after it still finds its window, and a
    // short tail of noise is too small to sample
    Bytes mixed(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(mib + mib / 2));
    mixed.insert(mixed.end(), noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(mib));
    mixed.insert(mixed.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(mib / 2));
    mixed.insert(mixed.end(), noise.begin(), noise.begin() + 1000);
    for (const Bytes& data : {noise, mixed}) {
        const Bytes compressed = Compressed(data, 2, mib);
        EXPECT_EQ(ZlibDecompress(compressed), data);
        EXPECT_LT(compressed.size(), data.size() + data.size() / 1000);
    }
    // as small as one thread makes it: the dictionaries carry over
    const Bytes whole = ZlibCompress(text, 9);
    EXPECT_LT(Compressed(text, 2, mib).size(), whole.size() + whole.size() / 50);
}

} // namespace
} // namespace kelp
