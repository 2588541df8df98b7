#include "base/game_path.h"

#include "base/text_compare.h"
#include "base/utf.h"

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace kelp {
namespace {

// The name goes into logs and onto terminals: escaped, so it cannot command them.
[[noreturn]] void Refuse(std::string_view name, std::string_view why) {
    throw UnsafePathError("refused path \"" + EscapeControls(name) + "\": " + std::string(why));
}

std::vector<std::string_view> Steps(std::string_view name) {
    // Windows allows none of C0 in a file name; DEL and C1 are a terminal's commands too
    if (HasControlCharacter(name))
        Refuse(name, "contains a control character");
    if (!name.empty() && (name.front() == '\\' || name.front() == '/'))
        Refuse(name, "absolute path");
    if (name.size() >= 2 && name[1] == ':')
        Refuse(name, "drive letter");
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("\\/", start);
        const std::string_view step = name.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (step == "..")
            Refuse(name, "steps out of its folder");
        if (step.find(':') != std::string_view::npos)
            Refuse(name, "contains a colon");
        if (!step.empty() && step != ".")
            steps.push_back(step);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return steps;
}

bool Within(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return true;
}

} // namespace

GamePathResolver::GamePathResolver(fs::path gameFolder)
    : gameFolder_(fs::weakly_canonical(fs::absolute(gameFolder))) {}

fs::path GamePathResolver::Resolve(std::string_view relative) const {
    fs::path result = gameFolder_;
    // a step that names nothing yet keeps its own spelling
    for (const std::string_view step : Steps(relative))
        result = FindIgnoringCase(result, step).value_or(result / fs::path(step));
    // the steps are plain names, but an existing step may be a link to elsewhere
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(result, ec);
    // where it leads is unknown, but the system's reason (a name too long, a loop of links) is
    // the one to report
    if (ec)
        throw FileError("cannot use path \"" + EscapeControls(relative) + "\": " + ec.message(),
                        ec);
    if (!Within(real, gameFolder_))
        Refuse(relative, "leads outside the game folder");
    return result;
}

std::optional<fs::path> FindIgnoringCase(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    if (fs::exists(folder / fs::path(name), ec))
        return folder / fs::path(name);
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (SameText(entry.path().filename().string(), name))
            return entry.path();
    return std::nullopt;
}

std::string_view WindowsFileName(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

} // namespace kelp
