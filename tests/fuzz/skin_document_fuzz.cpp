// libFuzzer: the whole loading path of a skin document without widgets. A first byte of 0
// hands the rest over as a document; otherwise the rest is taken as a component stream and
// sealed first, so the fuzzer reaches the reader behind the envelope and the decompressor, and
// then the review of the files it would embed.

#include "base/format_error.h"
#include "format/launcher/skin_manifest.h"
#include "format/launcher/source_review.h"
#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    if (size == 0)
        return 0;
    const ByteView rest(data + 1, size - 1);
    const Bytes document =
        data[0] == 0 ? Bytes(rest.begin(), rest.end()) : EncodeSkinDocument(rest);
    try {
        StreamObject root;
        ReadComponentStream(DecodeSkinDocument(document), root);
        // what generation reviews of the embedded files: only looked up, never read
        const SkinManifest manifest = ReadSkinManifest(root);
        for (const ReviewedSource& source : ReviewSources(manifest.embedded, std::nullopt))
            if (!source.outsideFolder)
                __builtin_trap();
    } catch (const FormatError&) {
    }
    return 0;
}
