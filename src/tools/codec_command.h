#pragma once

#include <string>
#include <vector>

namespace kelp::cli {

// "kelp codec ...": the login-server message codec, for checking a login server's texts.
void RunCodec(const std::vector<std::string>& args);

extern const char* const kCodecUsage;

} // namespace kelp::cli
