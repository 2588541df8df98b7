// libFuzzer: the component stream reader on arbitrary bytes. Whatever it accepts must write
// back to a stream that reads the same.

#include "base/format_error.h"
#include "format/stream/component_stream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    StreamObject root;
    try {
        ReadComponentStream(ByteView(data, size), root);
    } catch (const FormatError&) {
        return 0;
    }
    const Bytes written = WriteComponentStream(root);
    if (WriteComponentStream(ReadComponentStream(written)) != written)
        std::abort();
    return 0;
}
