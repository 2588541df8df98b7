/*
 * Turns the command line into one call of a command function and an exit code. Main looks the
 * first word up in a table, passes on the words after it and maps what the command throws: a help
 * request prints usage and gives 0, UsageError gives 2, other standard exceptions give 1. Help for
 * a single command is cut out of the joined usage texts, so their layout is input to this code: a
 * command line must start with two spaces and "kelp ".
 */
#include "tools/kelp_cli.h"

#include "tools/album_command.h"
#include "tools/arg_parser.h"
#include "tools/codec_command.h"
#include "tools/crypt_command.h"
#include "tools/launcher_command.h"
#include "tools/minipack_command.h"
#include "tools/serverlist_command.h"
#include "tools/skin_command.h"
#include "tools/startrecord_command.h"

#include <algorithm>
#include <clocale>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelp::cli {
namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;

using Command = void (*)(const std::vector<std::string>&);
// A new command needs a row here and its usage text in CommandsUsage; without the text it would
// run, but its help would be empty.
constexpr std::pair<std::string_view, Command> kCommands[] = {
    {"crypt", RunCrypt},           {"skin", RunSkin},
    {"generate", RunGenerate},     {"inspect", RunInspect},
    {"extract", RunExtract},       {"codec", RunCodec},
    {"serverlist", RunServerList}, {"minipack", RunMinipack},
    {"imagelib", RunImagelib},     {"startrecord", RunStartRecord},
    {"album", RunAlbum},
};

std::string CommandsUsage() {
    // Each text must end with a newline, or the first line of the next would be glued to it and
    // UsageOf would not see a command there.
    return std::string(kCryptUsage) + kSkinUsage + kLauncherUsage + kCodecUsage + kServerListUsage +
           kMinipackUsage + kStartRecordUsage + kAlbumUsage;
}

void PrintHelp() {
    std::cout << "kelp " KELP_VERSION " - tools for Kelp launchers and their documents\n"
                 "\n"
                 "Usage:\n"
                 "  kelp --help\n"
                 "  kelp --version\n"
              << CommandsUsage()
              << "\n"
                 "Texts on the command line and on the terminal are UTF-8.\n"
                 "Exit status: 0 success, 1 error, 2 wrong usage.\n";
}

// The entries of the usage for the command that words name ("crypt", "crypt encrypt"). An entry
// is one or more "  kelp ..." lines, the lines continuing them and the lines explaining them;
// it is kept whole, as the commands of one entry share the explanation.
std::string UsageOf(const std::string& words) {
    // Lines are gathered in entry, which moves to found once the entry is over and one of its
    // command lines matched. For "crypt encrypt" the result also holds the "crypt decrypt" line,
    // as both share an entry, but not "crypt encrypt-text": the character after the match must be
    // a space or a line end.
    const std::string usage = CommandsUsage();
    const std::string command = "  kelp " + words;
    std::string found, entry;
    bool matches = false;
    bool explained = false;
    for (std::size_t at = 0; at < usage.size();) {
        // One past the newline. If the last line has none, find gives npos and min clips it to the
        // end of the text.
        const std::size_t end = std::min(usage.find('\n', at), usage.size() - 1) + 1;
        const std::string_view line(usage.data() + at, end - at);
        at = end;
        const bool commandLine = line.starts_with("  kelp ");
        // A command line starts a new entry only after some other kind of line; directly after
        // another command line it joins the same entry.
        if (commandLine && explained) {
            if (matches)
                found += entry;
            entry.clear();
            matches = explained = false;
        }
        if (!commandLine)
            explained = true;
        else if (line.starts_with(command) && line.size() > command.size() &&
                 (line[command.size()] == ' ' || line[command.size()] == '\n'))
            matches = true;
        entry += line;
    }
    // No command line follows the last entry to move it into found, so that is done here.
    return matches ? found + entry : found;
}

// The usage of the longest run of leading words of args that names a command.
std::string UsageFor(const std::vector<std::string>& args) {
    // Grows the name word by word and keeps the last usage found. "crypt encrypt foo" finds
    // "crypt", then "crypt encrypt", and stops at "foo" with the usage of "crypt encrypt".
    std::string words, usage;
    for (const std::string& arg : args) {
        if (arg.starts_with('-'))
            break;
        const std::string longer = words.empty() ? arg : words + " " + arg;
        std::string found = UsageOf(longer);
        if (found.empty())
            break;
        words = longer;
        usage = std::move(found);
    }
    return usage;
}

} // namespace

int Main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Has to come before the first input or output on the standard streams to take effect
    // reliably.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty())
            throw UsageError("no command given");
        const std::string& command = args.front();
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (command == "--help" || command == "-h" || command == "help") {
            PrintHelp();
        } else if (command == "--version") {
            std::cout << "kelp " KELP_VERSION "\n";
        } else {
            const auto* known = std::find_if(std::begin(kCommands), std::end(kCommands),
                                             [&](const auto& c) { return c.first == command; });
            if (known == std::end(kCommands))
                throw UsageError("unknown command " + command);
            // the subcommand's place: "kelp crypt --help"
            if (!rest.empty() && IsHelp(rest.front()))
                throw HelpRequested();
            known->second(rest);
        }
        // Flushed before the test, so that output lost to a full disk or closed pipe gives exit
        // code 1 instead of 0.
        std::cout.flush();
        return std::cout ? 0 : kFailure;
    } catch (const HelpRequested&) {
        // HelpRequested is no std::exception and needs its own handler. It may also come from a
        // command's ArgParser, so the usage is looked up from the full args, command name
        // included.
        std::cout << "Usage:\n" << UsageFor(args);
        std::cout.flush();
        return std::cout ? 0 : kFailure;
    } catch (const UsageError& e) {
        // This handler must stay ahead of the one for std::exception: handlers are tried in order,
        // and UsageError derives from it.
        std::cerr << "kelp: " << e.what() << " (see kelp --help)\n";
        return kUsage;
    } catch (const std::exception& e) {
        std::cerr << "kelp: " << e.what() << "\n";
        return kFailure;
    }
}

} // namespace kelp::cli
