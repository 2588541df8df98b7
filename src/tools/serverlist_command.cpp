#include "tools/serverlist_command.h"

#include "base/format_error.h"
#include "base/text_compare.h"
#include "format/serverlist/server_info.h"
#include "format/serverlist/server_list_text.h"
#include "tools/arg_parser.h"
#include "tools/cli_io.h"
#include "tools/serverlist_json.h"

#include <filesystem>

namespace kelp::cli {

const char* const kServerListUsage =
    "  kelp serverlist encode IN --out FILE [--password P] [--html]\n"
    "      a server-list document from JSON or XML (IN ending in .json or .xml); --html wraps it\n"
    "      between #ServerInfo# markers in a small web page\n"
    "  kelp serverlist decode FILE [--password P]\n"
    "      a server-list document, bare or inside a page, as JSON\n"
    "  kelp serverlist template\n"
    "      a commented example JSON to start from\n";

namespace {

bool IsXml(const std::string& path, std::string_view text) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (SameText(extension, ".xml"))
        return true;
    if (SameText(extension, ".json"))
        return false;
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

// Login turns a server's Key into the 16-bit message key when the player picks the server; any
// other text makes the server impossible to choose, so refuse it before it is published.
void CheckKeys(const TServerInfo& info) {
    for (int i = 0; i < info.ServerList().Count(); ++i) {
        const std::string& key = info.ServerList()[i].Key();
        const bool digits = key.find_first_not_of("0123456789") == std::string::npos;
        if (!key.empty() && (!digits || key.size() > 5 || std::stoul(key) > 65535))
            throw FormatError("ServerList[" + std::to_string(i) + "].Key: '" + key +
                              "' is not a decimal number from 0 to 65535");
    }
}

std::string Password(const ArgParser& parser) {
    std::string password = parser.Value("password").value_or(std::string(keys::kDocumentPassword));
    if (password.empty())
        throw UsageError("the password must not be empty");
    return password;
}

void Encode(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"out", "password"}, {"html"});
    const std::string& in = parser.Positionals(1, "one JSON or XML file")[0];
    const std::string out = parser.Required("out");
    const std::string password = Password(parser);
    Input input(in);
    const Bytes bytes = input.ReadAll();
    const std::string_view text = AsChars(bytes);
    TServerInfo info;
    try {
        if (IsXml(in, text))
            info.LoadFromXml(text);
        else
            ServerInfoFromJson(text, info);
        CheckKeys(info);
    } catch (const FormatError& e) {
        throw FormatError(in + ": " + e.what());
    }
    const std::string payload = EncodeServerList(info, password);
    Output output(out);
    output.Write(parser.Flag("html") ? ServerListPage(payload) : payload + "\n");
    output.Commit();
}

void Decode(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"password"}, {});
    const std::string& in = parser.Positionals(1, "one server-list file")[0];
    const std::string password = Password(parser);
    Input input(in);
    const Bytes bytes = input.ReadAll();
    const std::string_view text = AsChars(bytes);
    if (FindServerListPayload(text).empty())
        throw FormatError(in + ": no server list in it");
    TServerInfo info;
    try {
        info.LoadFromString(text, password);
    } catch (const FormatError& e) {
        // A wrong password shows up only as data that will not inflate.
        const std::string what = e.what();
        if (what.rfind("zlib:", 0) == 0)
            throw FormatError(in + ": wrong password or damaged document (" + what + ")");
        throw FormatError(in + ": " + what);
    }
    Output output(std::nullopt);
    WriteServerInfoJson(info, output.Stream());
    output.Commit();
}

} // namespace

void RunServerList(const std::vector<std::string>& args) {
    if (args.empty())
        throw UsageError("kelp serverlist needs a subcommand");
    const std::string& sub = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (sub == "encode") {
        Encode(rest);
    } else if (sub == "decode") {
        Decode(rest);
    } else if (sub == "template") {
        ArgParser(rest, {}, {}).Positionals(0, "no arguments");
        Output output(std::nullopt);
        output.Write(kServerListTemplate);
        output.Commit();
    } else {
        throw UsageError("unknown serverlist subcommand " + sub);
    }
}

} // namespace kelp::cli
