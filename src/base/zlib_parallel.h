#pragma once

// One zlib stream made on several threads from data of any size, read and written a piece at a
// time: what pigz does. The data is cut into pieces of 128 KiB, each compressed with the 32 KiB
// before it as its dictionary and ended on a byte boundary, so the pieces join into one stream
// any inflater reads. A piece that samples show to be incompressible is stored as it is.

#include "base/bytes.h"

#include <cstdint>
#include <functional>
#include <span>

namespace kelp {

// Fills the buffer as far as it can; 0 at the end of the data. May throw to stop.
using ChunkReader = std::function<std::size_t(std::span<std::uint8_t>)>;
using ChunkWriter = std::function<void(ByteView)>;

// Returns the bytes written: the whole stream, header and checksum included. Memory stays at a
// few pieces whatever the size of the data.
std::uint64_t ZlibCompressParallel(const ChunkReader& read, const ChunkWriter& write, int level = 9,
                                   unsigned threads = 2);

} // namespace kelp
