// libFuzzer: a server list as Login receives it. A first byte of 0 hands the rest over as the
// downloaded text; otherwise the rest is taken as the document's XML and sealed first (zlib,
// envelope, Base64, markers in a page), so the fuzzer reaches the reader behind the envelope.

#include "base/format_error.h"
#include "base/zlib_stream.h"
#include "format/cipher/base64.h"
#include "format/cipher/envelope.h"
#include "format/cipher/fixed_keys.h"
#include "format/serverlist/server_info.h"
#include "format/serverlist/server_list_text.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    if (size == 0)
        return 0;
    const ByteView rest(data + 1, size - 1);
    const std::string text =
        data[0] == 0
            ? std::string(AsChars(rest))
            : ServerListPage(EncodeBase64(Encipher(ZlibCompress(rest), keys::kDocumentPassword,
                                                   [] { return Block{1, 2, 3, 4, 5, 6, 7, 8}; })));
    TServerInfo info;
    try {
        info.LoadFromString(text);
    } catch (const FormatError&) {
    }
    // Whatever was read writes out and reads back without an error (texts from XML never hold
    // the one thing the writer refuses, a NUL character); an exception here is a finding.
    info.LoadFromString(EncodeServerList(info));
    return 0;
}
