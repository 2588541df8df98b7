#pragma once

// The outer layers of a skin document: the component stream compressed with zlib and sealed
// in a cipher envelope under the skin password.

#include "base/bytes.h"
#include "format/cipher/envelope.h"

namespace kelp {

Bytes EncodeSkinDocument(ByteView componentStream, const IvSource& iv = RandomIv);
// Wrong password or damage surfaces as the decompressor's FormatError.
Bytes DecodeSkinDocument(ByteView document);

} // namespace kelp
