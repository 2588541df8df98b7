/*
 * Builds a bitmap file in a string: first the pixel bytes in reading order, then the headers, then
 * the rows in stored order with their padding. The shorter overload works out the row count and
 * states the true length.
 */
#include "album_bitmap.h"

namespace kelp::test {

namespace {

// Writes the low ABytes bytes, least significant first: 54 in four bytes is 36 00 00 00 in hex.
void Le(std::string& AOut, std::uint32_t AValue, int ABytes) {
    for (int i = 0; i < ABytes; ++i)
        AOut.push_back(static_cast<char>((AValue >> (8 * i)) & 0xFF));
}

} // namespace

std::string AlbumBitmap(std::string_view APayload, int AWidth, int ARows,
                        std::uint32_t AStatedLength, bool ATopDown, char AFiller) {
    const int rowBytes = AWidth * 3;
    // Rows are stored in multiples of four bytes: width 5 gives 15 bytes, padded to 16.
    const int padded = (rowBytes + 3) / 4 * 4;
    // the rows as they are read, top first
    std::string pixels;
    Le(pixels, AStatedLength, 4);
    pixels.append(2, AFiller);
    pixels += APayload;
    pixels.resize(static_cast<std::size_t>(rowBytes * ARows), AFiller);

    std::string file = "BM";
    Le(file, static_cast<std::uint32_t>(54 + padded * ARows), 4);
    Le(file, 0, 4);
    Le(file, 54, 4);
    Le(file, 40, 4);
    Le(file, static_cast<std::uint32_t>(AWidth), 4);
    Le(file, static_cast<std::uint32_t>(ATopDown ? -ARows : ARows), 4);
    Le(file, 1, 2);
    Le(file, 24, 2);
    Le(file, 0, 4);
    Le(file, static_cast<std::uint32_t>(padded * ARows), 4);
    Le(file, 2835, 4);
    Le(file, 2835, 4);
    Le(file, 0, 4);
    Le(file, 0, 4);
    for (int i = 0; i < ARows; ++i) {
        const int row = ATopDown ? i : ARows - 1 - i;
        file.append(pixels, static_cast<std::size_t>(row * rowBytes),
                    static_cast<std::size_t>(rowBytes));
        file.append(static_cast<std::size_t>(padded - rowBytes), '\0');
    }
    return file;
}

std::string AlbumBitmap(std::string_view APayload, int AWidth, char AFiller) {
    const int rowBytes = AWidth * 3;
    // Rounds up, with 6 for the length and the two unused bytes: 100 bytes at width 5 give 120 /
    // 15 = 8 rows.
    const int rows = static_cast<int>((6 + APayload.size() + rowBytes - 1) / rowBytes);
    return AlbumBitmap(APayload, AWidth, rows, static_cast<std::uint32_t>(APayload.size()), false,
                       AFiller);
}

} // namespace kelp::test
