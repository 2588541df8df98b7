#include "tools/kelp_cli.h"

#include "tools/arg_parser.h"
#include "tools/codec_command.h"
#include "tools/crypt_command.h"
#include "tools/launcher_command.h"
#include "tools/minipack_command.h"
#include "tools/serverlist_command.h"
#include "tools/skin_command.h"
#include "tools/startrecord_command.h"

#include <clocale>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace kelp::cli {
namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;

void PrintHelp() {
    std::cout << "kelp " KELP_VERSION " - tools for Kelp launchers and their documents\n"
                 "\n"
                 "Usage:\n"
                 "  kelp --help\n"
                 "  kelp --version\n"
              << kCryptUsage << kSkinUsage << kLauncherUsage << kCodecUsage << kServerListUsage
              << kMinipackUsage << kStartRecordUsage
              << "\n"
                 "Texts on the command line and on the terminal are UTF-8.\n"
                 "Exit status: 0 success, 1 error, 2 wrong usage.\n";
}

} // namespace

int Main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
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
        } else if (command == "crypt") {
            RunCrypt(rest);
        } else if (command == "skin") {
            RunSkin(rest);
        } else if (command == "generate") {
            RunGenerate(rest);
        } else if (command == "inspect") {
            RunInspect(rest);
        } else if (command == "extract") {
            RunExtract(rest);
        } else if (command == "codec") {
            RunCodec(rest);
        } else if (command == "serverlist") {
            RunServerList(rest);
        } else if (command == "minipack") {
            RunMinipack(rest);
        } else if (command == "imagelib") {
            RunImagelib(rest);
        } else if (command == "startrecord") {
            RunStartRecord(rest);
        } else {
            throw UsageError("unknown command " + command);
        }
        std::cout.flush();
        return std::cout ? 0 : kFailure;
    } catch (const UsageError& e) {
        std::cerr << "kelp: " << e.what() << " (see kelp --help)\n";
        return kUsage;
    } catch (const std::exception& e) {
        std::cerr << "kelp: " << e.what() << "\n";
        return kFailure;
    }
}

} // namespace kelp::cli
