#pragma once

#include "format/bytes.h"

#include <string>
#include <string_view>

namespace kelp {

// Standard alphabet, "=" padding, no line breaks.
std::string EncodeBase64(ByteView data);

// An incomplete last group is dropped, as the documents' producers expect. ASCII white space
// is skipped; any other character outside the alphabet, or padding before the end, is a
// FormatError.
Bytes DecodeBase64(std::string_view text);

} // namespace kelp
