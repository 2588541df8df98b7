/*
 * Carries the game settings between GameSettings and one section of an INI file, and turns screen
 * modes into the "WxH" texts used as choices. SettingsFile names the file, ReadSettingsFile lays
 * its values over the settings passed in, and WriteSettingsFile stores them. Both check with
 * OwnPrivateFile before they open the file. The resolution is kept as a single text, built by
 * Resolution and taken apart by ParseResolution.
 */
#include "launcher/util/game_settings.h"

#include "base/fast_ini_file.h"
#include "platform/process.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace kelp::launcher {
namespace {

constexpr std::string_view kSection = "客户端";
constexpr std::string_view kResolution = "分辨率";
constexpr std::string_view kFullScreen = "窗口化"; // holds the full-screen flag, as it always has
constexpr std::string_view kVerticalSync = "垂直同步";
constexpr std::string_view kAcceleration = "3D加速";
constexpr std::string_view kRunner = "客户端运行程序";

} // namespace

std::string GameSettings::Resolution() const {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::filesystem::path SettingsFile(const std::string& title) {
    return std::filesystem::temp_directory_path() / (platform::SafeFileName(title) + ".ini");
}

bool ParseResolution(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    // Parsed into locals, so width and height keep their values when the text is refused.
    int w = 0, h = 0;
    const auto first = std::from_chars(text.data(), text.data() + x, w);
    const auto second = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    // Each half must be used up to its end: "1024x768" passes, while "1024x768x2" fails because
    // the second number stops at the next x. A number too large for int fails through ec.
    if (first.ec != std::errc() || first.ptr != text.data() + x || second.ec != std::errc() ||
        second.ptr != text.data() + text.size() || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

void ReadSettingsFile(GameSettings& settings, const std::filesystem::path& file,
                      const std::vector<std::string>& modes) {
    // the temporary folder is shared: a file someone else put there decides nothing, least of
    // all which program runs the game
    if (!platform::OwnPrivateFile(file))
        return;
    // Values gather in a copy that replaces settings only at the end, so an exception halfway
    // leaves no mixture of old and new.
    GameSettings read = settings;
    try {
        TFastIniFile ini(file);
        if (ini.ValueExist(kSection, kResolution)) {
            const std::string resolution = ini.ReadString(kSection, kResolution, "");
            // The whole text must equal an entry of modes, which SortModes writes in the same
            // "WxH" form as Resolution.
            if (std::find(modes.begin(), modes.end(), resolution) != modes.end())
                ParseResolution(resolution, read.width, read.height);
        }
        if (ini.ValueExist(kSection, kFullScreen))
            read.fullScreen = ini.ReadBoolean(kSection, kFullScreen, read.fullScreen);
        if (ini.ValueExist(kSection, kVerticalSync))
            read.verticalSync = ini.ReadBoolean(kSection, kVerticalSync, read.verticalSync);
        if (ini.ValueExist(kSection, kAcceleration))
            read.acceleration3D = ini.ReadBoolean(kSection, kAcceleration, read.acceleration3D);
        if (const std::string runner = ini.ReadString(kSection, kRunner, ""); !runner.empty())
            read.runner = runner;
    } catch (const std::exception&) {
        return; // unreadable: the defaults stay
    }
    settings = read;
}

void WriteSettingsFile(const GameSettings& settings, const std::filesystem::path& file) {
    // ours alone from the start, whatever the umask
    platform::CreatePrivateFile(file);
    // Checked after the creation step, since a file may already have stood at this path.
    if (!platform::OwnPrivateFile(file))
        throw std::runtime_error("the settings file " + file.string() +
                                 " belongs to someone else or is not a plain file");
    TFastIniFile ini(file);
    // The runner is not among the values written here.
    ini.WriteString(kSection, kResolution, settings.Resolution());
    ini.WriteBoolean(kSection, kFullScreen, settings.fullScreen);
    ini.WriteBoolean(kSection, kVerticalSync, settings.verticalSync);
    ini.WriteBoolean(kSection, kAcceleration, settings.acceleration3D);
    ini.UpdateFile();
}

std::vector<std::string> SortModes(std::vector<std::pair<int, int>> modes) {
    // Sorting puts equal pairs side by side, as unique needs, and compares numbers, not text:
    // 800x600 comes before 1024x768. Given 1024x768, 640x480 and 800x600 twice, the result is
    // "800x600", "1024x768".
    std::sort(modes.begin(), modes.end());
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    std::vector<std::string> out;
    for (const auto& [w, h] : modes)
        if (w > 640)
            out.push_back(std::to_string(w) + "x" + std::to_string(h));
    return out;
}

} // namespace kelp::launcher
