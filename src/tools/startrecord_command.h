#pragma once

#include <string>
#include <vector>

namespace kelp::cli {

// "kelp startrecord decode ARG": what a launcher told the game client on its command line.
void RunStartRecord(const std::vector<std::string>& args);

extern const char* const kStartRecordUsage;

} // namespace kelp::cli
