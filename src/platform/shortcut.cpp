#include "platform/shortcut.h"

#include "platform/process.h"

#include <fstream>
#include <stdexcept>

namespace kelp::platform {
namespace {

namespace fs = std::filesystem;

// Exec takes a quoted argument with ", `, $ and \ escaped and % doubled, and the file as a
// whole escapes \. A line break cannot be written at all.
std::string ExecArgument(const std::string& path) {
    if (path.find_first_of("\n\r") != std::string::npos)
        throw std::runtime_error("a launcher path with a line break cannot be a shortcut");
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Values end at a line break; other text is taken as it is.
std::string OneLine(const std::string& text) {
    std::string out;
    for (const char c : text)
        out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

} // namespace

bool CreateDesktopShortcut(const fs::path& desktop, const std::string& title,
                           const fs::path& executable) {
    const fs::path file = desktop / (SafeFileName(title) + ".desktop");
    const std::string exec = ExecArgument(executable.string());
    std::error_code ec;
    if (fs::exists(file, ec))
        return false;
    fs::create_directories(desktop, ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << OneLine(title) << "\n"
        << "Exec=" << exec << "\n"
        << "Path=" << OneLine(executable.parent_path().string()) << "\n"
        << "Terminal=false\n";
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the shortcut " + file.string());
    fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add, ec);
    return true;
}

} // namespace kelp::platform
