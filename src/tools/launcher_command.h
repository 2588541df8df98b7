#pragma once

#include <string>
#include <vector>

namespace kelp::cli {

// "kelp generate", "kelp inspect", "kelp extract": launchers for operators' scripts.
void RunGenerate(const std::vector<std::string>& args);
void RunInspect(const std::vector<std::string>& args);
void RunExtract(const std::vector<std::string>& args);

extern const char* const kLauncherUsage;

} // namespace kelp::cli
