#include "tools/launcher_command.h"

#include "base/format_error.h"
#include "base/utf.h"
#include "format/launcher/embedded_extract.h"
#include "format/launcher/launcher_file.h"
#include "format/launcher/launcher_writer.h"
#include "format/launcher/skin_manifest.h"
#include "tools/arg_parser.h"
#include "tools/cli_io.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace kelp::cli {

const char* const kLauncherUsage =
    "  kelp generate --template FILE --skin SKIN --out LAUNCHER [--list URL]... [--name NAME]\n"
    "                [--allow-source PATH]... [--allow-all-sources]\n"
    "      a launcher: the template program, the skin, its embedded files and up to three\n"
    "      server-list addresses (main, then backups). Every embedded file is listed with its\n"
    "      size; one outside the skin file's folder or not of a resource kind the editor\n"
    "      allows (.rar .data .wzl .wzx .wil .wix .mp3 .wav .map .lst .dat .txt .html) is\n"
    "      refused, and no launcher made, unless named by --allow-source or all are allowed\n"
    "      by --allow-all-sources: every player receives what the launcher carries\n"
    "  kelp inspect LAUNCHER\n"
    "      what a launcher carries, as JSON\n"
    "  kelp extract LAUNCHER --game-dir DIR [--res-folder TEXT]\n"
    "      writes the embedded files into a game folder as the launcher would; every entry is\n"
    "      tried, and the exit status is 1 when any was refused or failed\n";

namespace {

// The parser keeps one value per option: the values of one that may be repeated are taken out
// of args first.
std::vector<std::string> Repeated(const std::string& option, std::vector<std::string>& args) {
    const std::string flag = "--" + option, joined = flag + "=";
    std::vector<std::string> values, rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") { // what follows is positional
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (args[i] == flag && i + 1 < args.size())
            values.push_back(args[++i]);
        else if (args[i].rfind(joined, 0) == 0)
            values.push_back(args[i].substr(joined.size()));
        else
            rest.push_back(args[i]);
    }
    args = std::move(rest);
    return values;
}

// --list may be given up to three times.
std::vector<std::string> Lists(std::vector<std::string>& args) {
    std::vector<std::string> lists = Repeated("list", args);
    if (lists.size() > 3)
        throw UsageError("at most three --list addresses");
    for (const std::string& list : lists)
        if (list.find('\n') != std::string::npos)
            throw UsageError("a --list address must be one line");
    return lists;
}

} // namespace

// Every source with its size, and what the operator still has to allow, before anything is
// read; the names are the skin's, so a terminal must not take them as commands.
void ListSources(const std::vector<ReviewedSource>& reviewed, const SourceConsent& consent) {
    std::cout << "sources: " << reviewed.size() << "\n";
    for (const ReviewedSource& source : reviewed) {
        std::cout << "  " << EscapeControls(source.fileName) << " ("
                  << (source.size ? std::to_string(*source.size) + " bytes" : "missing") << ")";
        if (source.outsideFolder)
            std::cout << ", outside the skin's folder";
        if (source.otherKind)
            std::cout << ", not a resource kind";
        if (source.NeedsConsent())
            std::cout << (consent.Allows(source) ? ": allowed" : ": refused");
        std::cout << "\n";
    }
}

void RunGenerate(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    const std::vector<std::string> lists = Lists(rest);
    const std::vector<std::string> allowed = Repeated("allow-source", rest);
    const ArgParser parser(rest, {"template", "skin", "out", "name"}, {"allow-all-sources"});
    parser.Positionals(0, "only options");
    const Bytes launcherTemplate = Input(parser.Required("template")).ReadAll();
    const std::string skinFile = parser.Required("skin");
    const Bytes skin = Input(skinFile).ReadAll();
    const std::string out = parser.Required("out");

    SourceConsent consent;
    consent.skinFolder = std::filesystem::absolute(skinFile).parent_path();
    consent.allowed.assign(allowed.begin(), allowed.end());
    consent.allowAll = parser.Flag("allow-all-sources");
    ListSources(ReviewSources(ReadSkinDocumentManifest(skin).embedded, consent.skinFolder),
                consent);

    std::string listText;
    for (const std::string& list : lists)
        listText += list + "\n";
    const GeneratedLauncher made =
        GenerateSkinLauncher(launcherTemplate, skin, listText, out, consent, parser.Value("name"));

    std::cout << "launcher " << out << " (" << made.fileSize << " bytes): name \"" << made.name
              << "\", template " << made.templateSize << " bytes, skin " << made.skinSize
              << " bytes, " << lists.size() << " list address(es)\n";
    std::cout << "embedded: " << made.written.size() << " written, " << made.skipped.size()
              << " skipped\n";
    for (const std::string& line : made.written)
        std::cout << "  written " << line << "\n";
    for (const std::string& line : made.skipped)
        std::cout << "  skipped " << line << "\n";
}

void RunInspect(const std::vector<std::string>& args) {
    const ArgParser parser(args, {}, {});
    const LauncherFile launcher(parser.Positionals(1, "one launcher")[0]);
    const PayloadRecord& record = launcher.Record();
    nlohmann::ordered_json out;
    out["name"] = record.name;
    out["lists"] = record.lists;
    // The template fills the file from its start up to the skin, so its size and the skin's offset
    // are the same number.
    out["templateSize"] = record.skinOffset;
    out["skinOffset"] = record.skinOffset;
    out["skinSize"] = record.skinSize;
    out["fileSize"] = launcher.Size();
    const LauncherFile::Walk walk = launcher.Entries();
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const auto& entry : walk.entries)
        entries.push_back({{"path", entry.header.path},
                           {"fileName", entry.header.fileName},
                           {"zlib", entry.header.zlib},
                           {"replace", entry.header.replace},
                           {"storedSize", entry.header.dataSize},
                           {"offset", entry.dataOffset}});
    out["embedded"] = std::move(entries);
    // The key is present only when the walk over the entries met a problem. The entries found are
    // printed all the same and the exit code stays 0, so scripts have to look for this key.
    if (!walk.problem.empty())
        out["problem"] = walk.problem;
    // Names in the launcher may not be valid UTF-8, on which dump would throw by default; replace
    // puts a substitute character there instead.
    std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

void RunExtract(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"game-dir", "res-folder"}, {});
    const LauncherFile launcher(parser.Positionals(1, "one launcher")[0]);
    const GamePathResolver game(parser.Required("game-dir"));
    const std::string resFolder = parser.Value("res-folder").value_or("Resource\\");
    // Log lines go to standard error, which keeps standard output to the results that scripts
    // read.
    const ExtractionReport report =
        ExtractEmbeddedFiles(launcher, game, resFolder,
                             [](const std::string& line) { std::cerr << "log: " << line << "\n"; });
    std::size_t failed = 0;
    for (const ExtractedEntry& e : report.entries) {
        // the names are the launcher's: a terminal must not take them as commands
        std::cout << ResultName(e.result) << " " << EscapeControls(e.fileName)
                  << (e.target.empty() ? "" : " -> " + EscapeControls(e.target))
                  << (e.message.empty() ? "" : ": " + e.message) << "\n";
        // Kept counts as success next to Written; every other result makes the command fail.
        if (e.result != ExtractedEntry::Result::Written && e.result != ExtractedEntry::Result::Kept)
            ++failed;
    }
    std::cout << report.entries.size() << " entries\n";
    if (report.Complete())
        return;
    // Reached after the full report is printed; the exception is what makes the exit code 1. With
    // both causes the message reads like "2 of 5 entries not written; the entries end early: ...".
    std::string why;
    if (failed > 0)
        why = std::to_string(failed) + " of " + std::to_string(report.entries.size()) +
              " entries not written";
    if (!report.problem.empty())
        why += (why.empty() ? "" : "; ") + std::string("the entries end early: ") + report.problem;
    throw FormatError(why);
}

} // namespace kelp::cli
