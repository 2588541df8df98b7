/*
 * Builds the sh script that starts the launcher's copy and removes the old file, and runs script
 * text from a temporary file. RelocationScript puts each path through ShellQuote, which throws for
 * what ScriptCanName rejects, so a refused path never yields a script. RunScript creates, fills,
 * closes and starts the file in that order, and unlinks it when a later step fails.
 */
#include "platform/scripts.h"

#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp::platform {

bool ScriptCanName(const std::string& text) {
    // sh would take them quoted, but a path with a line break is no path a player chose
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

std::string ShellQuote(const std::string& text) {
    if (!ScriptCanName(text))
        throw std::invalid_argument("a script cannot name \"" + text + "\" safely");
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The cd and the start form one background list: a failed cd starts nothing, and the script goes
// straight on to delete the old file, trying again until it is gone.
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

fs::path RunScript(const std::string& text) {
    constexpr std::string_view kExtension = ".sh";
    // mkstemps overwrites the six X's in this buffer, so name holds the real path afterwards.
    std::string name = (fs::temp_directory_path() / "tmpXXXXXX").string() + std::string(kExtension);
    const int fd = ::mkstemps(name.data(), static_cast<int>(kExtension.size()));
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "no temporary script");
    int error = ::fchmod(fd, S_IRWXU) == 0 ? 0 : errno;
    // A write may take only part of the text, so the loop goes on from done. EINTR leaves error at
    // 0 and tries again; a result of 0 counts as an error, or the loop could spin forever.
    for (std::size_t done = 0; error == 0 && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    // Closing can report a late write failure; an earlier error is kept.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(name.c_str());
        throw std::system_error(error, std::generic_category(), "cannot write " + name);
    }
    // A script that never started cannot delete itself.
    try {
        StartDetachedScript(name);
    } catch (...) {
        ::unlink(name.c_str());
        throw;
    }
    return name;
}

} // namespace kelp::platform
