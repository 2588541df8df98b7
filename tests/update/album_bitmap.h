#pragma once

// Album pictures written here byte by byte, apart from the code under test, so that a fault
// shared by the reader and the writer in src/update still shows.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelp::test {

// A 24-bit bitmap AWidth pixels wide and ARows rows tall whose top row starts with
// AStatedLength, then two unused bytes, then APayload, cut to what the rows hold. Stored
// bottom-up, or top-down (negative height) when ATopDown is set. AFiller fills the unused bytes
// and what the payload leaves of the last row: not zero, so a reader that takes them shows.
std::string AlbumBitmap(std::string_view APayload, int AWidth, int ARows,
                        std::uint32_t AStatedLength, bool ATopDown = false, char AFiller = 0x11);

// As above, with the payload's own length and just enough rows for it.
std::string AlbumBitmap(std::string_view APayload, int AWidth, char AFiller = 0x11);

} // namespace kelp::test
