#pragma once

// The player's game settings, passed to the game client, and their file in the temporary
// folder named after the launcher title.

#include <filesystem>
#include <string>
#include <vector>

namespace kelp::launcher {

struct GameSettings {
    bool fullScreen = false;
    bool verticalSync = true;
    bool acceleration3D = false;
    int width = 1024;
    int height = 768;
    // What runs a Windows game client on Linux; only ever set in the file by hand.
    std::string runner = "wine";

    std::string Resolution() const; // "1024x768"
};

// "<temporary folder>/<title>.ini"
std::filesystem::path SettingsFile(const std::string& title);

// Keys that are present override; the resolution only when it is one of modes. A file that is
// not this user's own (or cannot be read) changes nothing.
void ReadSettingsFile(GameSettings& settings, const std::filesystem::path& file,
                      const std::vector<std::string>& modes);
// Raises an exception when the file cannot be written or is not this user's own.
void WriteSettingsFile(const GameSettings& settings, const std::filesystem::path& file);

// Parses "WxH"; false when it is not two positive numbers.
bool ParseResolution(const std::string& text, int& width, int& height);

// Sorted by width, then height, wider than 640, no duplicates.
std::vector<std::string> SortModes(std::vector<std::pair<int, int>> modes);

} // namespace kelp::launcher
