#pragma once

// Component streams as JSON, so operators and tests can read and craft skin documents.
// Each property is one line: {"name":..., "type":"vaInt16", "value":...}.

#include "format/stream/component_stream.h"

#include <string>
#include <string_view>

namespace kelp::cli {

std::string StreamToJson(const StreamObject& root);
// A malformed document is a FormatError naming where it went wrong.
StreamObject StreamFromJson(std::string_view json);

} // namespace kelp::cli
