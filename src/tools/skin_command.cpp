#include "tools/skin_command.h"

#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"
#include "tools/arg_parser.h"
#include "tools/cli_io.h"
#include "tools/skin_json.h"

namespace kelp::cli {

const char* const kSkinUsage = "  kelp skin dump SKIN\n"
                               "      the component stream of a skin document as JSON\n"
                               "  kelp skin pack JSON OUT\n"
                               "      a skin document made from such JSON\n";

void RunSkin(const std::vector<std::string>& args) {
    if (args.empty())
        throw UsageError("kelp skin needs a subcommand");
    const std::string& sub = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (sub == "dump") {
        const ArgParser parser(rest, {}, {"raw"});
        Input input(parser.Positionals(1, "one skin document")[0]);
        const Bytes bytes = input.ReadAll();
        const StreamObject root =
            ReadComponentStream(parser.Flag("raw") ? bytes : DecodeSkinDocument(bytes));
        Output output(std::nullopt);
        output.Write(StreamToJson(root));
        output.Commit();
    } else if (sub == "pack") {
        const ArgParser parser(rest, {}, {"raw"});
        const auto& paths = parser.Positionals(2, "a JSON file and an output file");
        Input input(paths[0]);
        const Bytes json = input.ReadAll();
        const Bytes stream = WriteComponentStream(StreamFromJson(AsChars(json)));
        const Bytes document = parser.Flag("raw") ? stream : EncodeSkinDocument(stream);
        Output output(paths[1]);
        output.Write(document);
        output.Commit();
    } else {
        throw UsageError("unknown skin subcommand " + sub);
    }
}

} // namespace kelp::cli
