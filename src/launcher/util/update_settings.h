#pragma once

// How updates fetch, as the player (or an operator's helper) may set it by hand in the
// settings file's "更新" section: time-outs in seconds, the largest file in MiB, the number of
// tries and the first pause between them in milliseconds, and the hosts of the share and album
// services.

#include "update/update_tool.h"

#include <filesystem>

namespace kelp::launcher {

// Keys that are present and sensible override; a file that is not this user's own changes
// nothing.
void ReadUpdateSettings(TUpdateSettings& settings, const std::filesystem::path& file);

} // namespace kelp::launcher
