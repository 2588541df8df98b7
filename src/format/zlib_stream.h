#pragma once

// RFC 1950 streams in memory.

#include "format/bytes.h"

#include <cstddef>

namespace kelp {

inline constexpr int kZlibDefaultLevel = -1;

Bytes ZlibCompress(ByteView data, int level = kZlibDefaultLevel);

// Output beyond maxSize is a FormatError, so a hostile stream cannot exhaust memory.
inline constexpr std::size_t kMaxInflatedSize = std::size_t{1} << 30;
Bytes ZlibDecompress(ByteView data, std::size_t maxSize = kMaxInflatedSize);

} // namespace kelp
