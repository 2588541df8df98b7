#pragma once

#include <string>
#include <vector>

namespace kelp::cli {

// "kelp crypt ...": the cipher envelope for operators' scripts.
void RunCrypt(const std::vector<std::string>& args);

extern const char* const kCryptUsage;

} // namespace kelp::cli
