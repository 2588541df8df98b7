#pragma once

// A part file as a resource site serves it: the magic, then for each image of the part in
// index order its length and record (length 0 for an empty slot).

#include "base/bytes.h"

#include <span>
#include <string_view>
#include <vector>

namespace kelp {

// What a merge answers for a part that does not begin with the magic.
inline constexpr std::string_view kBadPartMessage = "校验失败 Part !";

Bytes EncodeImagePart(std::span<const ByteView> records);

// The records of the first images of a part of imageCount images, as views into part; an
// empty view is an empty slot. A part that ends before its last lengths gives fewer views:
// the images after them are empty slots. A wrong magic, a negative length or a record running
// past the end is a FormatError.
std::vector<ByteView> ReadImagePart(ByteView part, std::size_t imageCount);

} // namespace kelp
