// libFuzzer: Decode6 and DecodeHeader on arbitrary text, under a key taken from the first two
// bytes. A text decodes whole or not at all, and what it decodes to encodes back to itself.

#include "base/byte_cursor.h"
#include "format/account/msg_codec.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    if (size < 2)
        return 0;
    const TMsgCodec codec(LoadLe<std::uint16_t>(data));
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    const Bytes bytes = codec.Decode6(text, Decoded6Size(text.size()));
    const bool valid = std::all_of(text.begin(), text.end(), IsCodecChar);
    if (bytes.size() != (valid ? Decoded6Size(text.size()) : 0))
        std::abort();
    if (codec.Decode6(codec.Encode6(bytes, Encoded6Size(bytes.size()) + 1), bytes.size()) != bytes)
        std::abort();

    // a smaller capacity gives the first bytes of the same result
    const std::size_t capacity = bytes.size() / 2;
    const Bytes part = codec.Decode6(text, capacity);
    if (valid && !std::equal(part.begin(), part.end(), bytes.begin(), bytes.begin() + capacity))
        std::abort();

    if (const auto header = codec.DecodeHeader(text)) {
        const auto back = codec.DecodeHeader(codec.EncodeHeader(*header, data[0]));
        if (!back)
            std::abort();
        TMsgHeader same = *header;
        same.CheckA = back->CheckA;
        const bool checkBFits = back->CheckB == BuildHeader(0, 0, 0, 0, 0, 0).CheckB;
        if (*back != same || codec.CheckHeader(*back, 0) != checkBFits)
            std::abort();
    }
    return 0;
}
