#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelp::cli {

// "kelp serverlist ...": write server-list documents from JSON or XML, and read them back.
void RunServerList(const std::vector<std::string>& args);

extern const char* const kServerListUsage;

// A commented example document as JSON.
extern const std::string_view kServerListTemplate;

} // namespace kelp::cli
