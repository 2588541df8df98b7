// Files carried in the pixels of album pictures: read from bitmaps made byte by byte, and made
// by the writer that the kelp command uses.

#include "album_bitmap.h"
#include "base/format_error.h"
#include "update/album_picture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelp {
namespace {

std::string Payload(const std::string& ABitmap) {
    std::istringstream in(ABitmap);
    std::string out;
    ReadAlbumPayload(in, [&out](std::string_view ABytes) { out += ABytes; });
    return out;
}

// Steps of 7 repeat only after 256 bytes, so rows that are swapped, skipped or read with their
// padding change the result.
std::string Bytes(std::size_t ASize) {
    std::string out(ASize, '\0');
    for (std::size_t i = 0; i < ASize; ++i)
        out[i] = static_cast<char>(i * 7 + 3);
    return out;
}

TEST(AlbumPicture, ReadsThePayloadFromTheTopRowDown) {
    // At width 5 the top row carries 15 - 4 - 2 = 9 bytes and each further row 15. So 100 bytes
    // need 8 rows (9 + 7 * 15 = 114), and 3 rows hold 9 + 2 * 15 = 39, where the stated length of
    // 1000 is cut.
    const std::string data = Bytes(100);
    const struct {
        std::string Case, Bitmap, Expected;
    } cases[] = {
        {"one row", test::AlbumBitmap(data.substr(0, 20), 9), data.substr(0, 20)},
        // width 5: 15 bytes a row, padded to 16 in the file; the top row carries 9
        {"many padded rows", test::AlbumBitmap(data, 5), data},
        {"stored top-down", test::AlbumBitmap(data, 5, 8, 100, true), data},
        {"shorter than the rows", test::AlbumBitmap(data, 5, 8, 30), data.substr(0, 30)},
        {"longer than the rows", test::AlbumBitmap(data, 5, 3, 1000), data.substr(0, 39)},
        {"empty", test::AlbumBitmap("", 4), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Payload(c.Bitmap), c.Expected) << c.Case;
}

TEST(AlbumPicture, RefusesWhatIsNotAnUncompressed24BitBitmap) {
    // Each case below spoils one thing in a bitmap that reads well. Its rows are stored bottom-up,
    // so cutting the last 20 bytes takes away the top row, 16 bytes with its padding, and the
    // length in it.
    const std::string good = test::AlbumBitmap(Bytes(50), 5);
    std::string paletted = good;
    paletted[28] = 8;
    std::string compressed = good;
    compressed[30] = 1;
    std::string narrow = good;
    narrow[18] = 1; // 3 bytes a row cannot hold the length
    const struct {
        std::string Case, Bitmap;
    } cases[] = {
        {"not a bitmap", "GIF89a" + good.substr(6)},
        {"8 bits", paletted},
        {"compressed", compressed},
        {"too narrow", narrow},
        {"cut short", good.substr(0, good.size() - 20)},
        {"headers cut", good.substr(0, 30)},
    };
    for (const auto& c : cases)
        EXPECT_THROW(Payload(c.Bitmap), FormatError) << c.Case;
}

std::string WithWidth(std::string ABitmap, std::uint32_t AWidth) {
    for (int i = 0; i < 4; ++i)
        ABitmap[18 + i] = static_cast<char>(AWidth >> (8 * i));
    return ABitmap;
}

TEST(AlbumPicture, RefusesWidthsWhoseRowSizeOverflows) {
    // 0xaaaaaaad * 3 is 0x200000007, of which 32 bits keep 7: enough for the length and the unused
    // bytes, so a check on the wrapped size would pass.
    const std::string good = test::AlbumBitmap(Bytes(50), 5);
    // times three these wrap to small, harmless looking row sizes
    for (const std::uint32_t width : {0x7fffffffu, 0x80000000u, 0xaaaaaaadu, 0xffffffffu})
        EXPECT_THROW(Payload(WithWidth(good, width)), FormatError) << std::hex << width;
}

TEST(AlbumPicture, MakesBitmapsAsWindowsStoresThem) {
    const std::string data = Bytes(1000);
    // Width 2 is the narrowest that works: the length and the unused bytes fill its 6-byte top
    // row, and the payload starts in the second.
    for (const int width : {2, 5, 64}) {
        EXPECT_EQ(MakeAlbumPicture(data, width), test::AlbumBitmap(data, width, '\0')) << width;
        EXPECT_EQ(Payload(MakeAlbumPicture(data, width)), data) << width;
    }
    EXPECT_THROW(MakeAlbumPicture(data, 1), FormatError);

    // 1000 bytes at up to 300 a picture need four, and reading them in order gives the data back.
    // Even no data makes one picture.
    const std::vector<std::string> pictures = MakeAlbumPictures(data, 16, 300);
    ASSERT_EQ(pictures.size(), 4u);
    std::string joined;
    for (const std::string& picture : pictures)
        joined += Payload(picture);
    EXPECT_EQ(joined, data);
    EXPECT_EQ(MakeAlbumPictures("", 16, 300).size(), 1u);
}

} // namespace
} // namespace kelp
