// kelp-loginserver: the test login server. Prints the port it listens on as the first line of
// standard output; logs to standard error.

#include "login_server.h"
#include "tools/arg_parser.h"

#include <charconv>
#include <csignal>
#include <exception>
#include <iostream>

namespace {

// Turns the command line into server options, prints the port and serves until SIGINT or SIGTERM.
// The handler does nothing but set this flag, which main passes to Run by reference, so a signal
// ends the serving loop and main still returns through its normal path. volatile sig_atomic_t is
// the type a handler may write while the interrupted code reads it.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

// Hex needs its prefix skipped first, because from_chars does not accept "0x": "0x3039" is read as
// "3039" in base 16 and gives 12345, while "0x" alone leaves no digits and is refused. Parsing
// into a wider unsigned lets 65536 be rejected instead of wrapping to 0.
std::uint16_t Number16(const std::string& option, const std::string& text) {
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    unsigned value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (first == last || error != std::errc() || end != last || value > 0xFFFF)
        throw kelp::cli::UsageError("--" + option + " takes a number from 0 to 65535");
    return static_cast<std::uint16_t>(value);
}

constexpr const char* kUsage =
    "usage: kelp-loginserver --port P --accounts FILE [--key K] [--push-key K]\n"
    "  --port P        port on 127.0.0.1; 0 picks a free one (printed on standard output)\n"
    "  --accounts FILE accounts JSON file, created when missing\n"
    "  --key K         session key of new connections (default the codec's default key)\n"
    "  --push-key K    send every new connection a 536 that switches it to key K\n";

} // namespace

int main(int argc, char** argv) {
    using namespace kelp;
    try {
        const cli::ArgParser parser(std::vector<std::string>(argv + 1, argv + argc),
                                    {"port", "accounts", "key", "push-key"}, {});
        parser.Positionals(0, "no arguments besides the options");
        peers::TLoginServerOptions options;
        options.Port = Number16("port", parser.Required("port"));
        options.Accounts = parser.Required("accounts");
        if (const auto key = parser.Value("key"))
            options.Key = Number16("key", *key);
        if (const auto key = parser.Value("push-key"))
            options.PushKey = Number16("push-key", *key);

        // The handlers go in before the port is printed, so a parent process that has read the
        // port can already end the server with SIGTERM.
        struct sigaction action {};
        action.sa_handler = RequestStop;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);

        peers::TLoginServer server(options, std::cerr);
        // endl flushes, so a parent reading through a pipe gets the port before Run blocks.
        std::cout << server.Listen() << std::endl;
        server.Run(stopRequested);
        return 0;
    } catch (const cli::HelpRequested&) {
        std::cout << kUsage;
        return 0;
    } catch (const cli::UsageError& e) {
        std::cerr << "kelp-loginserver: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kelp-loginserver: " << e.what() << "\n";
        return 1;
    }
}
