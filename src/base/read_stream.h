#pragma once

#include "base/bytes.h"
#include "base/format_error.h"

#include <filesystem>
#include <fstream>
#include <istream>

namespace kelp {

// The rest of a stream, read in blocks: reading it a character at a time costs more than the
// work most callers then do with it. The caller checks bad() for a failed read.
inline Bytes ReadRest(std::istream& in) {
    Bytes data;
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    // a file says how much is left, so the bytes are read once into their place
    if (const std::streampos at = in.tellg(); at != std::streampos(-1)) {
        if (in.seekg(0, std::ios::end)) {
            const std::streamoff left = in.tellg() - at;
            in.seekg(at);
            if (left > 0)
                data.reserve(static_cast<std::size_t>(left) + kBlock);
        } else {
            in.clear(in.rdstate() & ~std::ios::failbit);
        }
    }
    for (;;) {
        const std::size_t used = data.size();
        data.resize(used + kBlock);
        in.read(reinterpret_cast<char*>(data.data() + used), static_cast<std::streamsize>(kBlock));
        data.resize(used + static_cast<std::size_t>(in.gcount()));
        if (!in)
            break;
    }
    return data;
}

// The whole of a file; FormatError naming it when it cannot be opened or read.
inline Bytes ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw FormatError("cannot open " + file.string());
    Bytes data = ReadRest(in);
    if (in.bad())
        throw FormatError("cannot read " + file.string());
    return data;
}

} // namespace kelp
