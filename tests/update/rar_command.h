#pragma once

// Archives made at test time by the real rar command.

#include <filesystem>
#include <string>
#include <vector>

namespace kelp::test {

// Runs rar (at ARar) in ASource, so stored names are AFiles as given, relative to it; answers
// whether rar succeeded.
bool MakeRarArchive(const std::string& ARar, const std::filesystem::path& AArchive,
                    const std::filesystem::path& ASource, const std::vector<std::string>& AOptions,
                    const std::vector<std::string>& AFiles);

} // namespace kelp::test
