// kelp-resource-service: the launcher's resource service on its own, as a micro client finds it
// while the launcher runs. Prints "port N" once it listens and "package ready" (or "package
// refused") once the site's package has arrived; runs until interrupted. Diagnostics go to
// standard error.

#include "launcher/resources/download_manager.h"
#include "tools/arg_parser.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <charconv>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

// Runs the resource service in a Qt event loop and reports the port and the state of the package
// on standard output. Stopping goes through this pipe: the signal handler writes one byte to the
// second descriptor, a socket notifier on the first one wakes the event loop, and the loop then
// quits in ordinary code. The pipe has to exist before the handlers are installed, since they
// write to whatever descriptor stands here.
int stopPipe[2] = {-1, -1};

// write may be called from a signal handler, while Qt's quit may not, so the handler only wakes
// the loop. The result is taken and ignored because a handler has no way to act on a failure.
void RequestStop(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

constexpr const char* kUsage =
    "usage: kelp-resource-service --site URL --password PW --game DIR [options]\n"
    "  --site URL        the resource site (where MiniVer.db lies)\n"
    "  --password PW     the package's password\n"
    "  --game DIR        the game folder to fill\n"
    "  --res-folder D    the game's resource folder, where MiniVer.db is kept (default Resource)\n"
    "  --workers N       normal download workers (default 12)\n"
    "  --important N     workers for important requests (default 4)\n"
    "  --quiet           no diagnostics\n";

// Reads a worker count from 0 to 256 and requires the whole text to be a number. Parsing as a
// signed int lets "-1" reach the range check, where it is refused like 257.
int Count(const kelp::cli::ArgParser& AParser, const std::string& AOption, int ADefault) {
    const std::optional<std::string> text = AParser.Value(AOption);
    if (!text)
        return ADefault;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 0 || value > 256)
        throw kelp::cli::UsageError("--" + AOption + " takes a number from 0 to 256");
    return value;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelp;
    // The application object comes first because the socket notifier and app.exec below depend on
    // it.
    QCoreApplication app(argc, argv);
    try {
        const cli::ArgParser parser(
            std::vector<std::string>(argv + 1, argv + argc),
            {"site", "password", "game", "res-folder", "workers", "important"}, {"quiet"});
        parser.Positionals(0, "no arguments besides the options");
        const std::string site = parser.Required("site");
        const std::filesystem::path game = parser.Required("game");
        const int workers = Count(parser, "workers", 12);
        const int important = Count(parser, "important", 4);
        const bool quiet = parser.Flag("quiet");

        launcher::TDownLoaderManager service({}, [quiet](const std::string& line, bool) {
            if (!quiet)
                std::cerr << line << std::endl;
        });
        service.SetGameFolder(game);
        service.SetResSite(site);
        service.SetPassword(parser.Required("password"));
        // Connected before the download is requested, so the result cannot be announced before
        // anyone listens. Each line is flushed for a parent process that waits for it.
        QObject::connect(
            &service, &launcher::TDownLoaderManager::ResVerPackFetched, [](bool inited) {
                std::cout << (inited ? "package ready" : "package refused") << std::endl;
            });
        // The package goes into the resource folder below the game folder, for example
        // DIR/Resource when --res-folder is not given.
        service.DownLoadMiniClientVerFile(site,
                                          game / parser.Value("res-folder").value_or("Resource"));
        service.StartWork(workers, important);
        if (!service.StartSocekt())
            return 1;
        // Printed only after StartSocekt has succeeded, so whoever reads this line can connect to
        // the port.
        std::cout << "port " << service.GetPort() << std::endl;

        if (::pipe(stopPipe) != 0)
            return 1;
        struct sigaction action {};
        action.sa_handler = RequestStop;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        // The notifier watches the read end and is created after the pipe. A signal that arrives
        // before exec starts is not lost, because its byte stays in the pipe until the loop looks
        // at it.
        QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        return app.exec();
    } catch (const cli::HelpRequested&) {
        std::cout << kUsage;
        return 0;
    } catch (const cli::UsageError& e) {
        std::cerr << "kelp-resource-service: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kelp-resource-service: " << e.what() << "\n";
        return 1;
    }
}
