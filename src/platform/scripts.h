#pragma once

// The launcher's own shell scripts. Every path is single-quoted, its own single quotes
// spelt '\''; names with line breaks or other control characters are refused.

#include <filesystem>
#include <string>

namespace kelp::platform {

// Starts the copy in the game folder once this launcher (process) has ended, removes the old
// file, then the script itself. Raises std::invalid_argument for a path it will not quote.
std::string RelocationScript(const std::filesystem::path& oldFile,
                             const std::filesystem::path& newFile, long long process);

// Writes text to a fresh temporary ".sh", made for us alone and written through the handle
// that made it, and starts it detached. Returns the script's name.
std::filesystem::path RunScript(const std::string& text);

// 'text' for sh, or std::invalid_argument.
std::string ShellQuote(const std::string& text);
// Whether ShellQuote takes text.
bool ScriptCanName(const std::string& text);

} // namespace kelp::platform
