/*
 * Turns a ReplacementPlan into the text of a script that puts new files in place of old ones,
 * clears up and starts a program. Sources and targets are paired by index. The shell form waits
 * for a process id to vanish, copies everything beside the targets and then renames; the batch
 * form repeats each delete and move until it has worked. StartReplacement builds the shell form
 * and hands it to RunScript.
 */
#include "platform/replacement_script.h"

#include "platform/scripts.h"

#include <algorithm>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kelp::platform {

namespace {

void CheckPlan(const ReplacementPlan& plan) {
    if (plan.targets.size() != plan.sources.size())
        throw std::invalid_argument("a replacement needs one source for each target");
}

// Lets OwnExtractFolder treat "/tmp" and "/tmp/" as the same folder.
std::string WithSeparator(std::string path, char separator) {
    if (path.empty() || path.back() != separator)
        path += separator;
    return path;
}

// Whether the extraction folder is a folder of its own, not the temporary folder.
bool OwnExtractFolder(const ReplacementPlan& plan, char separator) {
    // The scripts delete this folder with all it holds, so the shared temporary folder must not
    // pass, with or without a trailing separator.
    return !plan.extractFolder.empty() &&
           WithSeparator(plan.extractFolder.string(), separator) !=
               WithSeparator(plan.temporaryFolder.string(), separator);
}

} // namespace

std::string BatchQuote(const std::string& text) {
    // Quotes do not keep cmd from expanding '%', nor '!' under delayed expansion; a '"' would end
    // the quoting and a line break the command. Such text is refused rather than escaped, so a
    // caller must expect the exception for an unusual path.
    const bool bad = std::any_of(text.begin(), text.end(), [](unsigned char c) {
        return c < 0x20 || c == 0x7F || c == '"' || c == '%' || c == '!' || c == '^';
    });
    if (bad)
        throw std::invalid_argument("a batch script cannot name \"" + text + "\" safely");
    return "\"" + text + "\"";
}

std::string ShellReplacementScript(const ReplacementPlan& plan) {
    CheckPlan(plan);
    // "kill -0 0" would answer for the script's own process group: it would wait for ever
    if (plan.process <= 0)
        throw std::invalid_argument("a replacement waits for a launcher process");
    std::vector<std::string> targets, staged;
    for (const fs::path& target : plan.targets) {
        targets.push_back(ShellQuote(target.string()));
        // hidden beside its target, so the rename stays within one file system
        staged.push_back(ShellQuote(
            (target.parent_path() / ("." + target.filename().string() + ".kelp-new")).string()));
    }
    // Signal 0 is not delivered; it only tells whether the process exists. The script looks again
    // every 0.2 seconds.
    std::string text = "#!/bin/sh\n"
                       "while kill -0 " +
                       std::to_string(plan.process) +
                       " 2>/dev/null; do sleep 0.2; done\n"
                       "ok=1\n";
    // every file copied beside its target first: a copy that fails leaves every target as it was
    for (std::size_t i = 0; i < targets.size(); ++i)
        text += "[ $ok = 1 ] && [ ! -d " + targets[i] + " ] && mkdir -p -- " +
                ShellQuote(plan.targets[i].parent_path().string()) + " && rm -f -- " + staged[i] +
                " && cp -- " + ShellQuote(plan.sources[i].string()) + " " + staged[i] +
                " || ok=0\n";
    // A step that fails in a chain above sets ok to 0, and the test at the head of each later
    // chain then skips its copy. A target that is a folder counts as a failure, since mv would put
    // the file inside it. No target has been replaced yet, so removing the staged copies is
    // enough.
    text += "if [ $ok != 1 ]; then\n";
    for (const std::string& copy : staged)
        text += "  rm -f -- " + copy + "\n";
    text += "  rm -f -- \"$0\"\n"
            "  exit 1\n"
            "fi\n";
    for (std::size_t i = 0; i < targets.size(); ++i)
        text += "mv -f -- " + staged[i] + " " + targets[i] + "\n";
    // An old file that is also a target holds the new content by now, so deleting it would undo
    // the replacement.
    for (const fs::path& old : {plan.runningExecutable, plan.gameCopy})
        if (!old.empty() &&
            std::find(plan.targets.begin(), plan.targets.end(), old) == plan.targets.end())
            text += "rm -f -- " + ShellQuote(old.string()) + "\n";
    for (const fs::path& source : plan.sources)
        text += "rm -f -- " + ShellQuote(source.string()) + "\n";
    if (OwnExtractFolder(plan, '/'))
        text += "rm -rf -- " + ShellQuote(plan.extractFolder.string()) + "\n";
    // The '&' sends cd and the program to the background together, so the script can go on to
    // delete itself, and its own folder stays unchanged for a relative $0.
    text += "cd " + ShellQuote(plan.programToStart.parent_path().string()) + " && " +
            ShellQuote(plan.programToStart.string()) + " >/dev/null 2>&1 &\n" + "rm -f -- \"$0\"\n";
    return text;
}

std::string BatchReplacementScript(const ReplacementPlan& plan) {
    CheckPlan(plan);
    std::string text;
    const auto line = [&text](const std::string& command) { text += command + "\r\n"; };
    // Windows does not delete an executable that is running, so the loop goes round until the
    // launcher has ended. This is how the batch form waits, without a process id.
    const auto deleteLoop = [&](const std::string& label, const fs::path& file) {
        const std::string quoted = BatchQuote(file.string());
        line(":" + label);
        line("del " + quoted);
        line("if exist " + quoted + " goto " + label);
    };
    if (!plan.runningExecutable.empty())
        deleteLoop("DelMySelf", plan.runningExecutable);
    if (!plan.gameCopy.empty())
        deleteLoop("DelMyOldExe", plan.gameCopy);
    for (std::size_t i = 0; i < plan.targets.size(); ++i)
        deleteLoop("DeleteDest" + std::to_string(i), plan.targets[i]);
    for (std::size_t i = 0; i < plan.sources.size(); ++i) {
        const std::string label = "moveFile" + std::to_string(i);
        const std::string source = BatchQuote(plan.sources[i].string());
        line(":" + label);
        line("move " + source + " " + BatchQuote(plan.targets[i].string()));
        // A move that worked takes the source away, so a source still there means another try.
        line("if exist " + source + " goto " + label);
    }
    if (OwnExtractFolder(plan, '\\'))
        line("rd/s/q " + BatchQuote(plan.extractFolder.string()));
    line(BatchQuote(plan.programToStart.string()));
    // Comes last because cmd reads a batch file while running it; lines after this one could no
    // longer be read.
    line("del %0");
    return text;
}

fs::path StartReplacement(const ReplacementPlan& plan) {
    return RunScript(ShellReplacementScript(plan));
}

} // namespace kelp::platform
