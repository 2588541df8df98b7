#pragma once

// Whether code in a file may be loaded into the launcher: nobody but the user (or root) can
// have put it there or changed it since.

#include <filesystem>
#include <string>

namespace kelp::platform {

// Empty when file (links followed) is a regular file that it and its folder belong to this
// user or root, and that no other user may write, the same for its folder; otherwise why not.
// Write access for the group is taken on what the user owns, as a umask of 002 gives it.
std::string CodeTrustProblem(const std::filesystem::path& file);

} // namespace kelp::platform
