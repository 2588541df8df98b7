#pragma once

// Where the game client lives. On Linux the "drives" a Windows game is found on are the
// drive_c folders of wine prefixes, mounted volumes and the home folder.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelp::launcher {

namespace fs = std::filesystem;

// Data, Map and Wav, and Data/Prguse.wil or Data/Prguse.wzl, in any letter case.
bool IsGameFolder(const fs::path& folder);
// The quick test of an unpacked launcher folder: data and Map.
bool HasDataAndMap(const fs::path& folder);

// Places to look, in the order they are examined (the last drive first).
std::vector<fs::path> GameDrives();
// The game path the installer left in a wine prefix's registry, when there is one.
std::optional<fs::path> RegistryGamePath();
// The writable drive with the most free space, then the title.
std::optional<fs::path> ProposeFolder(const std::vector<fs::path>& drives,
                                      const std::string& title);
// Existing game folders among the usual install folders of every drive.
std::vector<fs::path> CandidateFolders(const std::vector<fs::path>& drives);

// Walks folder below root, reporting each folder visited and each game folder found, until
// stop is set. "Windows" and "Users" (in exactly that case) are passed over, as are links.
void DeepSearch(const fs::path& root, const std::function<void(const fs::path&)>& visiting,
                const std::function<void(const fs::path&)>& found, const std::atomic_bool& stop);

struct ChosenFolder {
    fs::path gameFolder;   // with its trailing separator
    bool relaunch = false; // the launcher copied itself there and must be started from it
};
// A folder the launcher cannot start its copy from: its path holds a line break or another
// control character.
class UnusableFolder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes a chosen folder the game folder: it must exist; data, Map and Wav are created; the
// launcher is copied in when it runs from elsewhere. nullopt when the folder is not usable;
// UnusableFolder, before anything is copied, when the copy could not be started from there.
std::optional<ChosenFolder> ValidateGameFolder(const fs::path& chosen, const fs::path& launcher);

// The folder with a trailing separator, as every other part expects it.
fs::path WithSeparator(fs::path folder);

} // namespace kelp::launcher
