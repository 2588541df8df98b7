#pragma once

// The desktop shortcut to a launcher: a desktop entry on Linux.

#include <filesystem>
#include <string>

namespace kelp::platform {

// Writes "<desktop>/<title>.desktop" starting executable in its own folder, unless a shortcut
// of that name exists already (the player may have changed it). Returns whether it wrote one;
// raises std::runtime_error when the file cannot be written.
bool CreateDesktopShortcut(const std::filesystem::path& desktop, const std::string& title,
                           const std::filesystem::path& executable);

} // namespace kelp::platform
