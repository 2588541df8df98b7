// The digest taken on its own thread equals the one taken in line, whatever the pieces.

#include "base/md5.h"
#include "update/background_md5.h"

#include <gtest/gtest.h>

#include <random>

namespace kelp {
namespace {

TEST(BackgroundMd5, EqualsTheDigestTakenInLine) {
    std::mt19937 random(5);
    // past the queue's bound, so the writer has to wait for the thread
    std::string data(40 << 20, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    for (const std::size_t piece : {std::size_t{1}, std::size_t{16384}, std::size_t{3} << 20}) {
        TBackgroundMd5 md5;
        const std::size_t total = piece == 1 ? 100000 : data.size();
        for (std::size_t at = 0; at < total; at += piece)
            md5.Update(std::string_view(data).substr(at, std::min(piece, total - at)));
        EXPECT_EQ(md5.FinalHex(), Md5Hex(AsBytes(std::string_view(data).substr(0, total))))
            << piece;
    }
    // whole pieces handed over between copied ones keep their place
    {
        TBackgroundMd5 md5;
        std::size_t at = 0;
        for (int i = 0; at < data.size(); ++i) {
            const std::size_t size =
                std::min<std::size_t>(i % 3 == 0 ? 70000 : 1 << 20, data.size() - at);
            const std::string_view bytes = std::string_view(data).substr(at, size);
            if (i % 2 == 0) {
                md5.Update(bytes);
            } else {
                std::string piece = md5.Spare();
                piece.assign(bytes);
                md5.Push(std::move(piece));
            }
            at += size;
        }
        EXPECT_EQ(md5.FinalHex(), Md5Hex(AsBytes(data)));
    }
    EXPECT_EQ(TBackgroundMd5().FinalHex(), Md5Hex({}));
    // dropped half-way: the thread ends with it
    TBackgroundMd5 dropped;
    dropped.Update(data);
}

} // namespace
} // namespace kelp
