#pragma once

// How the game client is started: its program in the game folder and, on Linux, the runner
// that a Windows client needs.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelp::launcher {

// The client program when the document names none.
inline constexpr const char* kDefaultClientName = "Client.exe";
// What runs a Windows client on Linux unless the settings file names another program.
inline constexpr const char* kDefaultRunner = "wine";

struct GameLaunch {
    std::filesystem::path program;
    std::vector<std::string> args;
};

// The client in the game folder (matched as Windows would); raises UnsafePathError for a name
// that leaves the folder.
std::filesystem::path ClientProgram(const std::filesystem::path& gameFolder,
                                    const std::string& clientFileName);

// A Windows program starts with "MZ".
bool IsWindowsProgram(const std::filesystem::path& file);

// name itself when it has a slash, else the first executable match on PATH.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

// The client with the start argument, through runner when it is a Windows program. Raises
// std::runtime_error naming the runner when that cannot be found.
GameLaunch PlanGameLaunch(const std::filesystem::path& client, const std::string& runner,
                          const std::string& argument);

} // namespace kelp::launcher
