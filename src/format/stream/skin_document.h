#pragma once

// The outer layers of a skin document: the component stream compressed with zlib and sealed
// in a cipher envelope under the skin password.

#include "base/bytes.h"
#include "format/cipher/envelope.h"

namespace kelp {

Bytes EncodeSkinDocument(ByteView componentStream, const IvSource& iv = RandomIv);
// A component stream inflates to this at most: pictures of a few MiB each fit many times over.
inline constexpr std::size_t kMaxSkinStreamBytes = std::size_t{128} << 20;

// Wrong password, damage or a stream beyond the limit surface as the decompressor's
// FormatError.
Bytes DecodeSkinDocument(ByteView document);

} // namespace kelp
