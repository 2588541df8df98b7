// libFuzzer: what a micro client sends the resource service, cut into reads after every line
// feed: every frame is exactly one encoded record and decodes into a request, the pending text
// stays within its bound; and the same bytes as a downloaded ".z" file inflate within theirs.

#include "base/format_error.h"
#include "format/account/msg_codec.h"
#include "format/resources/mini_res_frames.h"
#include "format/resources/mini_res_paths.h"
#include "format/resources/mini_res_records.h"
#include "format/resources/mini_site.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t kEncoded = 284;
    constexpr std::size_t kLimit = 1024;
    const TMsgCodec codec(1234);
    TMiniResFrameParser parser(kEncoded, kLimit);
    std::size_t from = 0;
    while (from < input.size()) {
        const std::size_t end = std::min(input.find('\n', from), input.size() - 1) + 1;
        for (const std::string& frame : parser.Append(input.substr(from, end - from))) {
            if (frame.size() != kEncoded)
                std::abort();
            TMiniResRecordBytes bytes{};
            if (codec.DecodeRecord(frame, bytes)) {
                const TMiniResRequest request = TMiniResRequest::Unpack(bytes);
                if (request.FileName.size() > 4 * kMiniResNameLength)
                    std::abort();
            }
        }
        if (parser.Pending().size() > kLimit)
            std::abort();
        from = end;
    }
    try {
        if (DecodeZFile(AsBytes(input), 1 << 20).size() > (1 << 20))
            std::abort();
    } catch (const FormatError&) {
    }
    return 0;
}
