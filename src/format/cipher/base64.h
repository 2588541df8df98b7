#pragma once

#include "base/bytes.h"

#include <string>
#include <string_view>

namespace kelp {

// Standard alphabet, "=" padding, no line breaks.
std::string EncodeBase64(ByteView data);

// An incomplete last group is dropped, as the documents' producers expect. ASCII white space
// is skipped; any other character outside the alphabet, or padding before the end, is a
// FormatError.
Bytes DecodeBase64(std::string_view text);

// The stricter reading of server-list documents: groups of four characters, a group ends early
// at "=" (and decoding goes on with the next group), a trailing group of fewer than four
// characters is dropped. Nothing is skipped: white space, like any other character outside the
// alphabet, is a FormatError, so a payload broken over lines is refused rather than mended.
Bytes DecodeBase64Groups(std::string_view text);

} // namespace kelp
