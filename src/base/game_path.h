#pragma once

// Windows-style relative names from payloads, server lists, archives and micro clients
// ("Data\Prguse.wzl", ".\Map") turned into real paths below the game folder.

#include "base/format_error.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace kelp {

// A name that would leave the game folder; the entry that carries it is skipped.
class UnsafePathError : public FormatError {
public:
    using FormatError::FormatError;
};

class GamePathResolver {
public:
    explicit GamePathResolver(std::filesystem::path gameFolder);

    const std::filesystem::path& GameFolder() const { return gameFolder_; }

    // Backslashes and slashes both separate; "." steps are dropped; each step matches an existing
    // name regardless of ASCII case, as Windows would, and keeps its own spelling otherwise.
    // Absolute names, drive letters, ".." steps, control characters, and names that reach
    // outside the game folder through a symbolic link raise UnsafePathError; a name the system
    // cannot look up (too long, a loop of links) raises FileError with the system's reason.
    // An empty name is the game folder itself.
    std::filesystem::path Resolve(std::string_view relative) const;

private:
    std::filesystem::path gameFolder_; // absolute, symbolic links resolved
};

// The entry of folder called name: that spelling when it exists, else the first entry equal to
// it regardless of ASCII case, as Windows would find it; nullopt when there is neither.
std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& folder,
                                                      std::string_view name);

// The last step of a Windows-style name ("Data\a.wzl" -> "a.wzl").
std::string_view WindowsFileName(std::string_view name);

} // namespace kelp
