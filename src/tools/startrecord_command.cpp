/*
 * Turns the single start record argument into indented JSON on the output. RunStartRecord checks
 * the subcommand, passes the remaining arguments through ArgParser, decodes the record and writes
 * its fields. Output is created only after decoding, so an argument that makes the decoder throw
 * leaves nothing written.
 */
#include "tools/startrecord_command.h"

#include "format/launcher/start_record.h"
#include "tools/arg_parser.h"
#include "tools/cli_io.h"

#include <nlohmann/json.hpp>

namespace kelp::cli {

const char* const kStartRecordUsage =
    "  kelp startrecord decode ARGUMENT\n"
    "      the start record a launcher passed to the game client, as JSON\n";

void RunStartRecord(const std::vector<std::string>& args) {
    // Emptiness is tested first because front() needs an element; past this check begin() + 1 is
    // valid too.
    if (args.empty() || args.front() != "decode")
        throw UsageError(args.empty() ? "kelp startrecord needs a subcommand"
                                      : "unknown startrecord subcommand " + args.front());
    const ArgParser parser(std::vector<std::string>(args.begin() + 1, args.end()), {}, {});
    const StartRecord r = DecodeStartRecord(parser.Positionals(1, "one start record")[0]);
    // ordered_json prints the keys in the order listed here, where plain json would sort them by
    // name.
    const nlohmann::ordered_json json = {
        {"displayName", r.displayName},
        {"serverName", r.serverName},
        {"address", r.address},
        {"port", r.port},
        {"key", r.key},
        {"resFolder", r.resFolder},
        {"fullScreen", r.fullScreen},
        {"verticalSync", r.verticalSync},
        {"acceleration3D", r.acceleration3D},
        {"microClient", r.microClient},
        {"resourcePort", r.resourcePort},
        {"width", r.width},
        {"height", r.height},
        {"homeURL", r.homeURL},
        {"payURL", r.payURL},
        {"protectedFileList", r.protectedFileList},
    };
    Output output(std::nullopt);
    output.Write(json.dump(2));
    output.Write("\n");
    output.Commit();
}

} // namespace kelp::cli
