#pragma once

// Writing a launcher's embedded files into the game folder, as the launcher does after it has
// read the server list.

#include "base/game_path.h"
#include "format/launcher/launcher_file.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

struct ExtractedEntry {
    enum class Result { Written, Kept, Refused, Locked, Failed };
    std::string fileName; // as the entry names it
    std::string target;   // where it went or would have gone
    Result result = Result::Failed;
    std::string message; // escaped, as logged
};

std::string_view ResultName(ExtractedEntry::Result result);

struct ExtractionReport {
    std::vector<ExtractedEntry> entries;
    std::string problem; // why the entries ended before the trailer; empty when they did not
    // Every entry written or kept, and none lost to a damaged chain.
    bool Complete() const;
};

using LogLine = std::function<void(const std::string&)>;

// Every entry is dealt with on its own: an existing file is kept unless the entry says Replace,
// a target that cannot be replaced, a name that would leave the game folder or holds a control
// character, and a file that cannot be written are logged and skipped, and the entries after
// it still go in. A "$" at the start of an entry's folder stands for resourceFolder. Messages
// and log lines show names with their control characters escaped.
ExtractionReport ExtractEmbeddedFiles(const LauncherFile& launcher, const GamePathResolver& game,
                                      std::string_view resourceFolder, const LogLine& log = {});

} // namespace kelp
