#pragma once

#include <string>
#include <vector>

namespace kelp::cli {

// "kelp minipack ...": resource sites and stripped libraries for micro clients.
void RunMinipack(const std::vector<std::string>& args);
// "kelp imagelib ...": look into an image library and merge a part into it.
void RunImagelib(const std::vector<std::string>& args);

extern const char* const kMinipackUsage;

} // namespace kelp::cli
