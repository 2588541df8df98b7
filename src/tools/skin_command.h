#pragma once

#include <string>
#include <vector>

namespace kelp::cli {

// "kelp skin ...": look inside skin documents and make them from JSON.
void RunSkin(const std::vector<std::string>& args);

extern const char* const kSkinUsage;

} // namespace kelp::cli
