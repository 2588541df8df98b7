// kelp-microclient: simulated micro clients against a launcher's resource service. Prints one
// summary line; exits 0 when everything asked for arrived complete and equal.

#include "micro_client.h"
#include "tools/arg_parser.h"

#include <charconv>
#include <exception>
#include <iostream>

namespace {

// Reads the options of a simulated client run, hands them to RunMicroClients and prints its
// summary line. Numbers pass through this parser, which falls back to the given default when the
// option is absent and throws UsageError for text that is not wholly a number. The exit status is
// 0 for a complete run, 1 for an incomplete or failed one and 2 for a bad command line.
template <class Number>
Number Parse(const kelp::cli::ArgParser& AParser, const std::string& AOption, Number ADefault) {
    const std::optional<std::string> text = AParser.Value(AOption);
    if (!text)
        return ADefault;
    Number value{};
    // The target type sets the range: for std::uint16_t, from_chars reports 65536 as out of range,
    // and the unsigned types accept no minus sign. The end pointer must reach the end of the text,
    // so "12x" is refused instead of being read as 12.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (text->empty() || error != std::errc() || end != text->data() + text->size())
        throw kelp::cli::UsageError("--" + AOption + " takes a number");
    return value;
}

constexpr const char* kUsage =
    "usage: kelp-microclient --port P --package MiniVer.db --password PW --game DIR\n"
    "                        --original DIR [options]\n"
    "  --port P          the launcher's resource service port (it listens from 10000 up)\n"
    "  --address A       its address (default 127.0.0.128)\n"
    "  --package FILE    the site's MiniVer.db: what the clients ask for\n"
    "  --password PW     the package's password (the server list's micro-client password)\n"
    "  --game DIR        the game folder the launcher fills\n"
    "  --original DIR    the complete game folder the site was built from\n"
    "  --clients N       simulated game clients (default 1, at most 32)\n"
    "  --rate R          requests per second of each client (default: as fast as possible)\n"
    "  --random          each client asks in its own random order\n"
    "  --seed S          seed of that order (default 1)\n"
    "  --requests N      requests per client, going round again (default: everything once)\n"
    "  --important-every K  every K-th request is important (default 7; 0 for none)\n"
    "  --only NAMES      only these libraries and files, comma-separated\n"
    "  --duration S      seconds everything may take (default 60)\n"
    "  --idle S          only connect, stay S seconds without asking, and leave\n";

} // namespace

int main(int argc, char** argv) {
    using namespace kelp;
    try {
        const cli::ArgParser parser(std::vector<std::string>(argv + 1, argv + argc),
                                    {"port", "address", "package", "password", "game", "original",
                                     "clients", "rate", "seed", "requests", "important-every",
                                     "only", "duration", "idle"},
                                    {"random"});
        parser.Positionals(0, "no arguments besides the options");
        test::MicroClientOptions options;
        // 0 serves as "not given", so a missing --port and an explicit --port 0 end in the same
        // usage error.
        options.port = Parse<std::uint16_t>(parser, "port", 0);
        if (options.port == 0)
            throw cli::UsageError("--port is required");
        // The default address comes from MicroClientOptions itself, whereas the numeric defaults
        // are repeated here and must be kept equal to those in the struct and in the usage text.
        options.address = parser.Value("address").value_or(options.address);
        options.package = parser.Required("package");
        options.password = parser.Required("password");
        options.game = parser.Required("game");
        options.original = parser.Required("original");
        options.clients = Parse<int>(parser, "clients", 1);
        if (options.clients < 1 || options.clients > 32)
            throw cli::UsageError("--clients takes 1 to 32");
        options.rate = Parse<double>(parser, "rate", 0);
        options.randomOrder = parser.Flag("random");
        options.seed = Parse<std::uint32_t>(parser, "seed", 1);
        options.requests = Parse<std::size_t>(parser, "requests", 0);
        options.importantEvery = Parse<std::size_t>(parser, "important-every", 7);
        options.only = parser.Value("only").value_or("");
        // Seconds are parsed as a double and scaled before the cast, so fractions survive to the
        // millisecond: "2.5" becomes 2500 ms.
        options.duration = std::chrono::milliseconds(
            static_cast<long long>(Parse<double>(parser, "duration", 60) * 1000));
        // Zero, the default, means a normal run with requests; a positive value makes the clients
        // only connect and wait.
        options.idle = std::chrono::milliseconds(
            static_cast<long long>(Parse<double>(parser, "idle", 0) * 1000));
        const test::MicroClientResult result = test::RunMicroClients(options);
        std::cout << result.Summary(options) << std::endl;
        // An incomplete run shares status 1 with an exception; the difference is that here the
        // summary has already been printed to standard output.
        return result.complete ? 0 : 1;
    } catch (const cli::HelpRequested&) {
        std::cout << kUsage;
        return 0;
    } catch (const cli::UsageError& e) {
        std::cerr << "kelp-microclient: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kelp-microclient: " << e.what() << "\n";
        return 1;
    }
}
