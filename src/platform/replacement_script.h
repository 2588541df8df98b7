#pragma once

// The script that puts a downloaded launcher version in place of the running one once the
// running launcher has ended, and starts it. Every path is quoted for the shell that runs the
// script; a name that shell could not take as plain text is refused (std::invalid_argument).

#include <filesystem>
#include <string>
#include <vector>

namespace kelp::platform {

struct ReplacementPlan {
    // The launcher that is ending, and its copy in the game folder; either may be empty.
    std::filesystem::path runningExecutable;
    std::filesystem::path gameCopy;
    // The new launcher, started when everything is in place.
    std::filesystem::path programToStart;
    // sources[i] takes the place of targets[i].
    std::vector<std::filesystem::path> targets;
    std::vector<std::filesystem::path> sources;
    // Where the sources were unpacked; removed unless it is the temporary folder itself.
    std::filesystem::path extractFolder;
    std::filesystem::path temporaryFolder;
    // The ending launcher's process: nothing is touched while it runs.
    long long process = 0;
};

// For sh, on Linux. It waits for the process to end, copies every source beside its target,
// and only when all copies are made renames each over its target, so a target is always whole
// and a failed copy changes no target. Then it removes the old launcher files that no target
// replaced, the sources and the extraction folder, starts the new launcher in its folder, and
// deletes itself. When a copy fails it removes the copies and itself and starts nothing: the
// old launcher is still there and the player starts it again.
std::string ShellReplacementScript(const ReplacementPlan& plan);

// The same as the Windows launcher writes it: a ".bat" whose delete loops wait until the
// ending launcher has released its file. CRLF lines, in UTF-8 here; the caller converts the
// text to the system code page.
std::string BatchReplacementScript(const ReplacementPlan& plan);

// Writes this system's script to a fresh temporary file and starts it detached; its name.
std::filesystem::path StartReplacement(const ReplacementPlan& plan);

// "text" for cmd, or std::invalid_argument for a quote, "%", "!", "^" or a control character.
std::string BatchQuote(const std::string& text);

} // namespace kelp::platform
