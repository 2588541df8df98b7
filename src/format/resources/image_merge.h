#pragma once

// Writing one downloaded part into an image library of the game folder.

#include "base/bytes.h"
#include "base/game_path.h"
#include "format/cipher/envelope.h"
#include "format/resources/image_part_info.h"

#include <cstdint>
#include <string_view>

namespace kelp {

// fileName is the library's Windows-style name below the game folder (the .wzl or .data file;
// a .wzl's index is the .wzx beside it). The part covers images startIndex .. endIndex of
// imageCount. headerStream, for a .data library, holds the 80-byte enciphered header a new
// file starts with. Returns true when the records were written, false when any image of the
// range was present already (nothing is written then).
//
// The part is checked before any file is touched; a part without the magic is the error
// kBadPartMessage. Records are written before the index entries that point at them, and new
// files appear with their whole header, so a merge stopped at any point leaves a library that
// the next merge of the same part completes (the records may then be in the file twice).
bool MergeImagePart(const GamePathResolver& game, std::string_view fileName,
                    std::int32_t startIndex, std::int32_t endIndex, std::int32_t imageCount,
                    TWZLDATAFormat format, ByteView partStream, ByteView headerStream,
                    const IvSource& iv = RandomIv);

} // namespace kelp
