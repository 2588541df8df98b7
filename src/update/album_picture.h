#pragma once

// Album pictures: 24-bit Windows bitmaps whose pixels carry a file, so that a file can be
// published on a picture album. Rows are read from the top row down, each row's pixels left to
// right, three bytes each in memory order, without row padding. The top row's first four bytes
// are the payload's length (little-endian), bytes 4 and 5 are unused, and the payload starts at
// byte 6. A file spread over several pictures is their payloads one after the other.

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// The widest and tallest picture read or made: bounds the memory one row takes.
inline constexpr int kMaxAlbumPictureSide = 1 << 15;

// Hands the payload of the bitmap in AStream to ASink piece by piece. A stated length beyond
// what the rows hold yields what they hold. FormatError for anything but an uncompressed 24-bit
// bitmap, or one cut short.
void ReadAlbumPayload(std::istream& AStream, const std::function<void(std::string_view)>& ASink);

// One bitmap AWidth pixels wide, as tall as APayload needs (at least one row), stored bottom-up
// as Windows writes them.
std::string MakeAlbumPicture(std::string_view APayload, int AWidth);

// AFile as pictures AWidth pixels wide, each carrying at most AMaxPayload bytes; an empty file
// is one picture.
std::vector<std::string> MakeAlbumPictures(std::string_view AFile, int AWidth,
                                           std::size_t AMaxPayload);

} // namespace kelp
