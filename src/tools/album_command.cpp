/*
 * Packs a file into numbered bitmaps and joins such pictures into a file again. RunAlbum takes off
 * the subcommand and hands the remaining arguments to Make or Read. The pixel format is left to
 * MakeAlbumPictures and ReadAlbumPayload; this code settles options, names and order. Wrong
 * arguments leave as UsageError, while too many pictures or one that cannot be opened leave as
 * FormatError.
 */
#include "tools/album_command.h"

#include "base/exclusive_file.h"
#include "base/format_error.h"
#include "tools/arg_parser.h"
#include "tools/cli_io.h"
#include "update/album_picture.h"

#include <charconv>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace kelp::cli {

const char* const kAlbumUsage =
    "  kelp album make FILE --out DIR [--width PIXELS] [--per-picture BYTES]\n"
    "      FILE as 24-bit bitmaps DIR/001.bmp, 002.bmp, ... whose pixels carry it, to be\n"
    "      uploaded to an album under those names (the launcher joins them in name order);\n"
    "      width 1024 and 3 MiB per picture unless given; prints the pictures' names\n"
    "  kelp album read PICTURE... [--out FILE]\n"
    "      the file the pictures carry, joined in the order given\n";

namespace {

std::size_t ParseSize(const std::string& AOption, const std::string& AText, std::size_t AMin,
                      std::size_t AMax) {
    std::size_t value = 0;
    const char* last = AText.data() + AText.size();
    // from_chars takes no sign or leading space and reports overflow instead of wrapping. It stops
    // at the first character that is not a digit, so "12k" yields 12 and is refused because end is
    // not last.
    const auto [end, error] = std::from_chars(AText.data(), last, value);
    if (AText.empty() || error != std::errc() || end != last || value < AMin || value > AMax)
        throw UsageError("--" + AOption + " takes a number from " + std::to_string(AMin) + " to " +
                         std::to_string(AMax) + ", not " + AText);
    return value;
}

void Make(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"out", "width", "per-picture"}, {});
    const std::string& file = parser.Positionals(1, "one file")[0];
    const fs::path out = parser.Required("out");
    const int width = static_cast<int>(
        ParseSize("width", parser.Value("width").value_or("1024"), 2, kMaxAlbumPictureSide));
    // The default 3145728 is 3 * 1024 * 1024, the 3 MiB of the usage text; the upper limit is 1
    // GiB.
    const std::size_t perPicture = ParseSize(
        "per-picture", parser.Value("per-picture").value_or("3145728"), 1, std::size_t{1} << 30);
    Input input(file);
    const Bytes data = input.ReadAll();
    const std::vector<std::string> pictures =
        MakeAlbumPictures(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                          width, perPicture);
    // Checked before the folder is created, so a refused run writes nothing. At 1000 pictures the
    // unsigned 3 - name.size() below would wrap, and "1000.bmp" would sort before "101.bmp".
    if (pictures.size() > 999)
        throw FormatError(std::to_string(pictures.size()) +
                          " pictures are too many; give a larger --per-picture or --width");
    fs::create_directories(out);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // three digits, so that name order is picture order
        std::string name = std::to_string(i + 1);
        // The picture at i = 6 is "7", gets two zeros and becomes "007.bmp".
        name = std::string(3 - name.size(), '0') + name + ".bmp";
        const ByteView bytes = AsBytes(std::string_view(pictures[i]));
        WriteFileWhole(out / name, std::span(&bytes, 1));
        // Printed after the write has returned, so a write that throws does not get its name
        // listed.
        std::cout << name << "\n";
    }
}

void Read(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"out"}, {});
    if (parser.Positionals().empty())
        throw UsageError("kelp album read needs at least one picture");
    Output output(parser.Value("out"));
    // The arguments are not sorted: the caller's order decides the result. A shell pattern expands
    // in name order, which the three digits make the picture order.
    for (const std::string& picture : parser.Positionals()) {
        std::ifstream in(picture, std::ios::binary);
        if (!in)
            throw FormatError("cannot open " + picture);
        // The payload goes to the output piece by piece, so the joined file is not gathered in
        // memory here.
        ReadAlbumPayload(in, [&output](std::string_view ABytes) { output.Write(ABytes); });
    }
    // Reached only after the last picture has been read; an exception from any of them leaves the
    // function without a Commit.
    output.Commit();
}

} // namespace

void RunAlbum(const std::vector<std::string>& args) {
    // front() on an empty vector is undefined, so this test has to come first.
    if (args.empty())
        throw UsageError("kelp album needs a subcommand");
    const std::string& sub = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (sub == "make")
        Make(rest);
    else if (sub == "read")
        Read(rest);
    else
        throw UsageError("unknown album subcommand " + sub);
}

} // namespace kelp::cli
