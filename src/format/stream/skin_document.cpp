/*
 * Encoding compresses before it enciphers, so decoding must decipher first and then inflate,
 * giving up past the size limit.
 */
#include "format/stream/skin_document.h"

#include "base/zlib_stream.h"
#include "format/cipher/fixed_keys.h"

namespace kelp {

Bytes EncodeSkinDocument(ByteView componentStream, const IvSource& iv) {
    return Encipher(ZlibCompress(componentStream), keys::kSkinPassword, iv);
}

Bytes DecodeSkinDocument(ByteView document) {
    return ZlibDecompress(Decipher(document, keys::kSkinPassword), kMaxSkinStreamBytes);
}

} // namespace kelp
