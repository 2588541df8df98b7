#pragma once

// RFC 1950 streams in memory.

#include "base/bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>

namespace kelp {

inline constexpr int kZlibDefaultLevel = -1;

Bytes ZlibCompress(ByteView data, int level = kZlibDefaultLevel);
// Level 9 of a whole buffer, through libdeflate: a smaller stream, sooner, than zlib's own.
Bytes ZlibCompressBest(ByteView data);

// Output beyond maxSize is a FormatError, so a hostile stream cannot exhaust memory.
inline constexpr std::size_t kMaxInflatedSize = std::size_t{1} << 30;
Bytes ZlibDecompress(ByteView data, std::size_t maxSize = kMaxInflatedSize);

// Inflates size bytes of in a piece at a time, each piece handed to write, for entries too
// large to hold twice.
void ZlibDecompress(std::istream& in, std::uint64_t size,
                    const std::function<void(ByteView)>& write,
                    std::uint64_t maxSize = kMaxInflatedSize);

} // namespace kelp
