/*
 * Finds folders that hold an installed game and prepares the one that is chosen. GameDrives
 * gathers the roots to look under; CandidateFolders tries known install paths below such roots,
 * ProposeFolder picks one of them for a new install, and DeepSearch walks a whole tree instead.
 * Both searches accept a folder only through IsGameFolder. Names are matched with
 * FindIgnoringCase, since a Windows game does not keep to one letter case while Linux file systems
 * usually tell cases apart.
 */
#include "launcher/util/game_folder.h"

#include "base/game_path.h"
#include "base/text_compare.h"
#include "platform/scripts.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kelp::launcher {
namespace {

constexpr const char* kCandidates[] = {
    "网络游戏/Marrow",
    "Program Files (x86)/Brindle/Marrow",
    "Program Files/Brindle/Marrow",
    "游戏/Brindle/Marrow",
    "Marrow",
    "Quill",
};

// Takes the result of FindIgnoringCase as it is: no match and a plain file both give false, so a
// caller may dereference p after true.
bool IsFolder(const std::optional<fs::path>& p) {
    std::error_code ec;
    return p && fs::is_directory(*p, ec);
}

std::uint64_t FreeBytes(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return 0;
    // Counts the blocks open to ordinary users, in units of f_frsize. The cast comes before the
    // product: 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, more than 32 bits hold.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

fs::path Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/");
}

std::vector<fs::path> WinePrefixes() {
    std::vector<fs::path> prefixes;
    // WINEPREFIX goes first, so RegistryGamePath asks it before the default prefix; set but empty
    // counts as unset.
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        prefixes.emplace_back(prefix);
    prefixes.push_back(Home() / ".wine");
    return prefixes;
}

} // namespace

fs::path WithSeparator(fs::path folder) {
    std::string text = folder.string();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

bool IsGameFolder(const fs::path& folder) {
    const auto data = FindIgnoringCase(folder, "Data");
    // Once this test is passed, data holds a value, which the dereference below relies on.
    if (!IsFolder(data) || !IsFolder(FindIgnoringCase(folder, "Map")) ||
        !IsFolder(FindIgnoringCase(folder, "Wav")))
        return false;
    std::error_code ec;
    for (const char* library : {"Prguse.wil", "Prguse.wzl"})
        if (const auto file = FindIgnoringCase(*data, library);
            file && fs::is_regular_file(*file, ec))
            return true;
    return false;
}

bool HasDataAndMap(const fs::path& folder) {
    return IsFolder(FindIgnoringCase(folder, "data")) && IsFolder(FindIgnoringCase(folder, "Map"));
}

// With a home folder, one volume and both prefixes the result is ~/.wine/drive_c, the drive_c of
// WINEPREFIX, the volume, then home.
std::vector<fs::path> GameDrives() {
    std::vector<fs::path> drives;
    std::set<fs::path> seen;
    std::error_code ec;
    auto add = [&](const fs::path& p) {
        // Links are resolved before the comparison with seen, so a folder reached by two names is
        // listed once.
        const fs::path canonical = fs::weakly_canonical(p, ec);
        if (!ec && fs::is_directory(canonical, ec) && seen.insert(canonical).second)
            drives.push_back(canonical);
    };
    add(Home());
    std::ifstream mounts("/proc/mounts");
    for (std::string device, mountPoint, type, rest; mounts >> device >> mountPoint >> type;) {
        // Drops the remaining fields, so that the next read starts on a new line.
        std::getline(mounts, rest);
        if (device.rfind("/dev/", 0) == 0 &&
            (mountPoint.rfind("/media/", 0) == 0 || mountPoint.rfind("/mnt", 0) == 0 ||
             mountPoint.rfind("/run/media/", 0) == 0))
            add(mountPoint);
    }
    for (const fs::path& prefix : WinePrefixes())
        add(prefix / "drive_c");
    // the last first: wine's drive_c folders and mounted volumes, where games are installed,
    // before the home folder
    std::reverse(drives.begin(), drives.end());
    return drives;
}

std::optional<fs::path> RegistryGamePath() {
    for (const fs::path& prefix : WinePrefixes()) {
        std::ifstream reg(prefix / "system.reg");
        bool inKey = false;
        for (std::string line; std::getline(reg, line);) {
            if (!line.empty() && line.front() == '[') {
                // Whatever follows the bracket is cut off before comparing. Without a bracket npos
                // + 1 wraps to 0, and the empty text does not match. The file doubles its
                // backslashes, hence four in the literal.
                inKey = SameText(line.substr(0, line.find(']') + 1),
                                 "[Software\\\\Corvid\\\\Heronfall]");
                continue;
            }
            constexpr std::string_view key = "\"Path\"=\"";
            // The one extra character is the closing quote; without this check the length computed
            // below could wrap under zero.
            if (!inKey || line.rfind(key, 0) != 0 || line.size() < key.size() + 1)
                continue;
            std::string value = line.substr(key.size(), line.size() - key.size() - 1);
            std::string unescaped;
            for (std::size_t i = 0; i < value.size(); ++i)
                unescaped += (value[i] == '\\' && i + 1 < value.size()) ? value[++i] : value[i];
            // "C:\Games\Marrow" lives in the prefix's drive_c
            if (unescaped.size() >= 2 && AsciiLower(unescaped[0]) == 'c' && unescaped[1] == ':') {
                std::string rest = unescaped.substr(2);
                std::replace(rest.begin(), rest.end(), '\\', '/');
                // A leading slash would make rest absolute, and operator/ would then discard the
                // prefix and drive_c. "\Games\Marrow" thus ends as drive_c/Games/Marrow/ inside
                // the prefix.
                while (!rest.empty() && rest.front() == '/')
                    rest.erase(rest.begin());
                return WithSeparator(prefix / "drive_c" / rest);
            }
        }
    }
    return std::nullopt;
}

std::optional<fs::path> ProposeFolder(const std::vector<fs::path>& drives,
                                      const std::string& title) {
    std::optional<fs::path> best;
    std::uint64_t bestFree = 0;
    for (const fs::path& drive : drives) {
        if (::access(drive.c_str(), W_OK) != 0)
            continue;
        const std::uint64_t free = FreeBytes(drive);
        // The first writable drive is taken even when it reports 0 bytes, and a tie keeps the
        // earlier one: 10, 30 and 30 GB free picks the second.
        if (!best || free > bestFree) {
            best = drive;
            bestFree = free;
        }
    }
    if (!best)
        return std::nullopt;
    return WithSeparator(*best / title);
}

std::vector<fs::path> CandidateFolders(const std::vector<fs::path>& drives) {
    std::vector<fs::path> found;
    // Candidates form the outer loop, so results are ordered by candidate first and by drive
    // second.
    for (const char* candidate : kCandidates)
        for (const fs::path& drive : drives) {
            fs::path folder = drive;
            bool present = true;
            for (const auto& step : fs::path(candidate)) {
                const auto next = FindIgnoringCase(folder, step.string());
                if (!IsFolder(next)) {
                    present = false;
                    break;
                }
                folder = *next;
            }
            if (present && IsGameFolder(folder))
                found.push_back(WithSeparator(folder));
        }
    return found;
}

// Goes depth first. The root is reported to visiting but not tested itself; its subfolders are,
// and a game folder is still searched for others inside it.
void DeepSearch(const fs::path& root, const std::function<void(const fs::path&)>& visiting,
                const std::function<void(const fs::path&)>& found, const std::atomic_bool& stop) {
    if (stop)
        return;
    visiting(root);
    std::error_code ec;
    for (const auto& entry :
         fs::directory_iterator(root, fs::directory_options::skip_permission_denied, ec)) {
        if (stop)
            return;
        // is_directory follows links, so they are refused separately; a link to a parent folder
        // would otherwise send the recursion in circles.
        if (!entry.is_directory(ec) || entry.is_symlink(ec))
            continue;
        const std::string name = entry.path().filename().string();
        if (name == "Windows" || name == "Users")
            continue;
        if (IsGameFolder(entry.path()))
            found(WithSeparator(entry.path()));
        DeepSearch(entry.path(), visiting, found, stop);
    }
}

std::optional<ChosenFolder> ValidateGameFolder(const fs::path& chosen, const fs::path& launcher) {
    std::error_code ec;
    if (chosen.empty() || !fs::is_directory(chosen, ec))
        return std::nullopt;
    ChosenFolder result;
    result.gameFolder = WithSeparator(chosen);
    // An existing "DATA" is kept as it is; creating by exact name alone could put a second "data"
    // beside it.
    for (const char* sub : {"data", "Map", "Wav"})
        if (!IsFolder(FindIgnoringCase(chosen, sub)))
            fs::create_directories(chosen / sub, ec);
    const fs::path target = chosen / launcher.filename();
    // Canonical paths are compared so that a link cannot hide that both are the same folder. Going
    // on in that case would remove the launcher's own file below.
    if (fs::weakly_canonical(launcher.parent_path(), ec) == fs::weakly_canonical(chosen, ec))
        return result;
    // the copy is started by a script: refused now rather than after copying
    for (const fs::path& path : {launcher, target})
        if (!platform::ScriptCanName(path.string()))
            throw UnusableFolder("a script cannot name " + path.string());
    if (fs::exists(target, ec) && !fs::remove(target, ec))
        return result; // cannot replace it: run on from here
    // copy_file without options refuses an existing target, hence the removal above. Only a
    // finished copy asks for a relaunch; after a failure the folder is still returned.
    if (fs::copy_file(launcher, target, ec))
        result.relaunch = true;
    return result;
}

} // namespace kelp::launcher
