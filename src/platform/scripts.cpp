#include "platform/scripts.h"

#include "platform/process.h"

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kelp::platform {

std::string ShellQuote(const std::string& text) {
    for (const unsigned char c : text)
        if (c == '\'' || c == '"' || c == '%' || c < 0x20 || c == 0x7F)
            throw std::invalid_argument("a script cannot name \"" + text + "\" safely");
    return "'" + text + "'";
}

std::string RelocationScript(const fs::path& oldFile, const fs::path& newFile, long long process) {
    const std::string oldQuoted = ShellQuote(oldFile.string());
    const std::string newQuoted = ShellQuote(newFile.string());
    const std::string folder = ShellQuote(newFile.parent_path().string());
    // the copy must not start while this launcher still holds the title's instance lock
    return "#!/bin/sh\n"
           "while kill -0 " +
           std::to_string(process) + " 2>/dev/null; do sleep 0.2; done\n" + "cd " + folder +
           " && " + newQuoted + " >/dev/null 2>&1 &\n" + "while [ -e " + oldQuoted +
           " ]; do rm -f -- " + oldQuoted + " || sleep 1; done\n" + "rm -f -- \"$0\"\n";
}

void RunScript(const std::string& text) {
    const fs::path script = TemporaryName(".sh");
    {
        std::ofstream out(script, std::ios::binary);
        out << text;
        if (!out)
            return;
    }
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::replace);
    StartDetachedScript(script);
}

} // namespace kelp::platform
