// libFuzzer: album pictures as a hostile host serves them. The reader must refuse what cannot
// carry a file with a FormatError and never read, allocate or compute out of bounds.

#include "base/format_error.h"
#include "update/album_picture.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::size_t total = 0;
    try {
        kelp::ReadAlbumPayload(in, [&total](std::string_view bytes) { total += bytes.size(); });
    } catch (const kelp::FormatError&) {
    }
    return 0;
}
