/*
 * A component stream becomes a skin document by compression and then enciphering; decoding undoes
 * the two steps in reverse order.
 */
#include "format/skin_document.h"

#include "format/fixed_keys.h"
#include "format/zlib_stream.h"

namespace kelp {

Bytes EncodeSkinDocument(ByteView componentStream, const IvSource& iv) {
    return Encipher(ZlibCompress(componentStream), keys::kSkinPassword, iv);
}

Bytes DecodeSkinDocument(ByteView document) {
    return ZlibDecompress(Decipher(document, keys::kSkinPassword));
}

} // namespace kelp
