/*
 * Holds two commands, minipack for resource sites and packages and imagelib for single image
 * libraries, each with its own dispatcher at the end. Build and strip share Inputs, which pairs
 * each file on disk with its Windows-style name below a root folder; that name is what the site or
 * game folder knows the file by. The inspect subcommands gather an ordered JSON object and print
 * it in one go, so an error on the way leaves no half-printed document. The formats themselves are
 * handled by the library classes called here.
 */
#include "tools/minipack_command.h"

#include "base/ansi_text.h"
#include "base/file_name.h"
#include "base/game_path.h"
#include "format/resources/image_library_reader.h"
#include "format/resources/image_merge.h"
#include "format/resources/mini_res_package.h"
#include "format/resources/mini_site_builder.h"
#include "tools/arg_parser.h"
#include "tools/cli_io.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <set>

namespace fs = std::filesystem;

namespace kelp::cli {

const char* const kMinipackUsage =
    "  kelp minipack build --password P --out SITE_DIR [--images-per-part N] [--root DIR]\n"
    "                      LIB_OR_FILE...\n"
    "      a resource site for micro clients: MiniVer.db, the parts of each complete library\n"
    "      (.wzl with its .wzx, or .data), the other files as .z files, Resources/Ping;\n"
    "      names are the files' paths below --root (default: the current folder)\n"
    "  kelp minipack strip LIB... --out GAME_DIR [--root DIR]\n"
    "      the libraries as a micro client's game folder starts with them: no records\n"
    "  kelp minipack inspect MiniVer.db [--password P]\n"
    "      what a resource package holds, and whether it accepts the password, as JSON\n"
    "  kelp imagelib inspect LIB\n"
    "      a library's header and how many images are present, missing and empty, as JSON\n"
    "  kelp imagelib merge LIB --part FILE --range S:E --count N --format wzl|data\n"
    "                      [--header FILE]\n"
    "      merges one part file (images S..E of N) into a library, as the launcher does\n";

namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& json) {
    // Names and titles come from the inspected files and may not be valid UTF-8; replace keeps
    // dump from throwing on them.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The switch has no default, so compilers can warn when a new format is not handled. Wzl and data
// give the same words that --format of imagelib merge takes.
std::string FormatName(TWZLDATAFormat format) {
    switch (format) {
    case TWZLDATAFormat::wWZL:
        return "wzl";
    case TWZLDATAFormat::wDATA:
        return "data";
    case TWZLDATAFormat::wNone:
        break;
    }
    return "none";
}

// The whole text must be a number that fits 32 bits: "", "12x", "+5" and 3000000000 are refused.
// Negative numbers pass, so a caller that needs a lower bound has to check it itself. what names
// the option in the message.
std::int32_t Number(const std::string& text, const std::string& what) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw UsageError(what + " must be a whole number, not \"" + text + "\"");
    return value;
}

// The Windows-style name of path below root.
std::string NameBelow(const fs::path& root, const std::string& path) {
    // Both paths are made absolute and freed of links and ".." first, as lexically_relative
    // compares only their text. With the root /game, the path /game/Data/../Data/a.wzl becomes
    // Data/a.wzl and finally Data\a.wzl.
    const fs::path base = fs::weakly_canonical(fs::absolute(root));
    const fs::path file = fs::weakly_canonical(fs::absolute(path));
    const fs::path relative = file.lexically_relative(base);
    // A leading ".." means the file lies outside the root, "." means it is the root itself, and an
    // empty result means no relative path exists, as between two Windows drives.
    if (relative.empty() || *relative.begin() == ".." || relative == ".")
        throw UsageError(path + " is not inside " + root.string() + " (see --root)");
    std::string name = relative.generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::vector<MiniSiteInput> Inputs(const ArgParser& parser) {
    if (parser.Positionals().empty())
        throw UsageError("name at least one library or file");
    // Without --root, names are relative to the current folder, so the same files give other names
    // when the command runs elsewhere.
    const fs::path root = parser.Value("root").value_or(".");
    std::vector<MiniSiteInput> inputs;
    for (const std::string& path : parser.Positionals())
        inputs.push_back({NameBelow(root, path), fs::path(path)});
    return inputs;
}

void RunBuild(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"password", "out", "images-per-part", "root"}, {});
    const std::string password = parser.Required("password");
    const std::string out = parser.Required("out");
    const std::int32_t perPart =
        Number(parser.Value("images-per-part").value_or("100"), "--images-per-part");
    // Number accepts zero and negative values, which make no sense as a part size.
    if (perPart < 1)
        throw UsageError("--images-per-part must be at least 1");
    // Inputs runs before BuildMiniSite starts, so an empty list or a path outside the root is
    // refused before the build begins.
    const MiniSiteSummary summary = BuildMiniSite(Inputs(parser), out, password, perPart);
    for (const MiniSiteLibrary& library : summary.libraries)
        std::cout << "library " << library.name << ": " << FormatName(library.format) << ", "
                  << library.imageCount << " images in " << library.partCount
                  << (library.partCount == 1 ? " part" : " parts") << ", md5 " << library.md5
                  << "\n";
    for (const MiniSiteFile& file : summary.files)
        std::cout << "file " << file.name << " -> " << file.sitePath << ", md5 " << file.md5
                  << "\n";
    std::cout << "package " << (fs::path(out) / "MiniVer.db").string() << " ("
              << summary.packageSize << " bytes): " << summary.libraries.size() << " libraries, "
              << summary.files.size() << " files\n";
}

void RunStrip(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"out", "root"}, {});
    const GamePathResolver game(parser.Required("out"));
    // The output folder and its missing parents are created here; an existing folder is no error.
    fs::create_directories(game.GameFolder());
    std::vector<MiniSiteInput> inputs = Inputs(parser);
    // a .wzx goes with its .wzl
    std::set<std::string> wzl;
    // Holds the names of all inputs in upper case, so that the lookup below ignores case as
    // Windows file names do.
    for (const MiniSiteInput& input : inputs)
        wzl.insert(AsciiUpperCase(input.name));
    // Data\a.wzx is dropped when DATA\A.WZL is in the set. A .wzx given without its .wzl stays in
    // the list and is refused in the loop below.
    std::erase_if(inputs, [&](const MiniSiteInput& input) {
        return AsciiUpperCase(ExtractFileExt(input.name)) == ".WZX" &&
               wzl.contains(AsciiUpperCase(ChangeFileExt(input.name, ".wzl")));
    });
    for (const MiniSiteInput& input : inputs) {
        const std::string extension = AsciiUpperCase(ExtractFileExt(input.name));
        // Checked for one input at a time, so the libraries named before a refused one have
        // already been stripped.
        if (extension != ".WZL" && extension != ".DATA")
            throw FormatError(input.name + " is not an image library (.wzl or .data)");
        // Resolved from the name below the root, so the folders under --root are repeated under
        // --out.
        const fs::path target = game.Resolve(input.name);
        StripImageLibrary(input.file, target);
        std::cout << "stripped " << input.name << " -> " << target.string() << "\n";
    }
}

void RunPackageInspect(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"password"}, {});
    const Bytes data = Input(parser.Positionals(1, "one MiniVer.db")[0]).ReadAll();
    // The package is loaded twice. This copy has the password check switched off before loading,
    // so the contents can be listed under any password; the second keeps the check, and its Inited
    // gives passwordAccepted.
    TMiniResFilePackage contents;
    contents.SetCheckPassword(false);
    contents.LoadPackageFromStream(data, "");
    TMiniResFilePackage checked;
    const std::optional<std::string> password = parser.Value("password");
    // Without --password the load is tried with an empty one; passwordGiven in the output tells
    // that case from a password that was refused.
    checked.LoadPackageFromStream(data, password.value_or(""));

    Json out;
    Json libraries = Json::array();
    // Filled while the libraries are listed and used as a filter for the files below, so no name
    // appears in both arrays. EachImage therefore has to run before the loop over Files.
    std::set<std::string> libraryNames;
    contents.EachImage([&](const std::string& name, TImageFilePartInfo& info) {
        libraryNames.insert(name);
        libraries.push_back({{"name", name},
                             {"format", FormatName(info.Format())},
                             {"imageCount", info.ImageCount()},
                             {"partCount", info.PartCount()},
                             {"md5", info.MD5()}});
    });
    Json files = Json::array();
    for (const auto& [name, md5] : contents.Files())
        if (!libraryNames.contains(name))
            files.push_back({{"name", name}, {"md5", md5}});
    out["libraries"] = std::move(libraries);
    out["files"] = std::move(files);
    out["passwordGiven"] = password.has_value();
    out["passwordAccepted"] = checked.Inited();
    std::cout << Dump(out);
}

void RunLibraryInspect(const std::vector<std::string>& args) {
    const ArgParser parser(args, {}, {});
    const ImageLibraryReader library(parser.Positionals(1, "one library")[0]);
    Json out;
    out["library"] = library.LibraryPath().string();
    out["format"] = FormatName(library.Format());
    out["size"] = library.LibrarySize();
    // The two kinds of library fill the same "header" key with different fields, so readers should
    // look at "format" first. Only the wzl kind has a separate index file, hence "index" appears
    // only here.
    if (const auto& wzl = library.WzlHeader()) {
        out["index"] = library.IndexPath().string();
        out["header"] = {{"title", ReadShortString(wzl->Title)},
                         {"indexCount", wzl->IndexCount},
                         {"colorCount", wzl->ColorCount},
                         {"paletteSize", wzl->PaletteSize},
                         {"verFlag", wzl->VerFlag},
                         {"verFlag1", wzl->VerFlag1}};
    }
    if (const auto& data = library.DataHeader())
        out["header"] = {{"title", ReadShortString(data->Title)},
                         {"imageCount", data->ImageCount},
                         {"indexOffSet", data->IndexOffSet},
                         {"xVersion", data->XVersion},
                         {"password", ReadShortString(data->Password)}};
    // The count of images and the number of entries read are printed separately, so a script can
    // compare them.
    out["imageCount"] = library.ImageCount();
    out["entriesInFile"] = library.Entries().size();
    out["indexFits"] = library.IndexFits();
    const ImageLibraryCounts counts = library.Counts();
    out["present"] = counts.present;
    out["missing"] = counts.missing;
    out["empty"] = counts.empty;
    std::cout << Dump(out);
}

void RunLibraryMerge(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"part", "range", "count", "format", "header"}, {});
    // Exactly one library per call; the part's place in it comes from --range and --count, not
    // from the part file's name.
    const fs::path library = parser.Positionals(1, "one library")[0];
    const std::string range = parser.Required("range");
    // Splits at the first colon: "0:99" gives 0 and 99. In "1:2:3" the second half is "2:3", which
    // Number refuses.
    const std::size_t colon = range.find(':');
    if (colon == std::string::npos)
        throw UsageError("--range is START:END");
    const std::int32_t first = Number(range.substr(0, colon), "--range");
    const std::int32_t last = Number(range.substr(colon + 1), "--range");
    const std::int32_t count = Number(parser.Required("count"), "--count");
    const std::string formatName = parser.Required("format");
    // Refused here, because the choice below would take every word other than "wzl" as data.
    if (formatName != "wzl" && formatName != "data")
        throw UsageError("--format is wzl or data");
    const TWZLDATAFormat format =
        formatName == "wzl" ? TWZLDATAFormat::wWZL : TWZLDATAFormat::wDATA;
    const Bytes part = Input(parser.Required("part")).ReadAll();
    // Stays empty when --header is not given, and is passed on that way.
    Bytes header;
    if (const auto headerFile = parser.Value("header"))
        header = Input(*headerFile).ReadAll();
    // MergeImagePart takes a folder and a file name apart: Data/a.wzl is split into Data and
    // a.wzl. A bare a.wzl has an empty parent path, so the current folder stands in for it.
    const fs::path folder = library.parent_path().empty() ? fs::path(".") : library.parent_path();
    const bool merged = MergeImagePart(GamePathResolver(folder), library.filename().string(), first,
                                       last, count, format, part, header);
    // A false result is not an error: it is reported as "already present" and the exit code stays
    // 0, so repeating a merge does not break a script.
    std::cout << (merged ? "merged" : "already present") << ": images " << first << ".." << last
              << " of " << library.string() << "\n";
}

} // namespace

void RunMinipack(const std::vector<std::string>& args) {
    if (args.empty())
        throw UsageError("kelp minipack needs a subcommand");
    // Drops the subcommand, so the functions below see only their own options and positionals.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args.front() == "build")
        RunBuild(rest);
    else if (args.front() == "strip")
        RunStrip(rest);
    else if (args.front() == "inspect")
        RunPackageInspect(rest);
    else
        throw UsageError("unknown minipack subcommand " + args.front());
}

// Works like RunMinipack but is a top-level command of its own; "inspect" here reads an image
// library, there a resource package.
void RunImagelib(const std::vector<std::string>& args) {
    if (args.empty())
        throw UsageError("kelp imagelib needs a subcommand");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args.front() == "inspect")
        RunLibraryInspect(rest);
    else if (args.front() == "merge")
        RunLibraryMerge(rest);
    else
        throw UsageError("unknown imagelib subcommand " + args.front());
}

} // namespace kelp::cli
