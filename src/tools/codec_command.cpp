/*
 * Runs the codec subcommands: RunCodec picks Encode or Decode by the first word, and each builds a
 * TMsgCodec from the 16-bit key given by --key. Encoding takes raw bytes from hexadecimal, a file
 * or standard input and prints text; decoding takes one text and prints hexadecimal. Malformed
 * keys raise UsageError, malformed data FormatError, which Main turns into different exit codes.
 */
#include "tools/codec_command.h"

#include "base/format_error.h"
#include "format/account/msg_codec.h"
#include "tools/arg_parser.h"
#include "tools/cli_io.h"

#include <charconv>
#include <limits>

namespace kelp::cli {

const char* const kCodecUsage =
    "  kelp codec encode --key K [--hex HEX | --in FILE]\n"
    "      the bytes (hexadecimal, a file, or standard input) as codec text under key K\n"
    "  kelp codec decode --key K TEXT\n"
    "      the bytes of a codec text, in hexadecimal\n"
    "      (K: the 16-bit session key, decimal or 0x hexadecimal)\n";

namespace {

// from_chars knows no "0x" prefix, so it is skipped by hand: "0x1F" is read as "1F" in base 16 and
// gives 31. Text left over after the number is refused, as are an empty number ("0x" alone), a
// minus sign and a value such as 70000, which fits unsigned but not 16 bits.
std::uint16_t ParseKey(const std::string& text) {
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    unsigned value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (first == last || error != std::errc() || end != last ||
        value > std::numeric_limits<std::uint16_t>::max())
        throw UsageError("--key takes a number from 0 to 65535, not " + text);
    return static_cast<std::uint16_t>(value);
}

Bytes ParseHex(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // The even length also keeps text[i + 1] below within the text.
    if (text.size() % 2 != 0)
        throw FormatError("--hex needs an even number of hexadecimal digits");
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            throw FormatError("--hex: not a hexadecimal digit in " + std::string(text));
        // Two digits make one byte, the high half first: "1f" gives 1 << 4 | 15 = 31.
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

// The reverse of ParseHex, in lower case. Each byte takes exactly two digits, so 10 becomes "0a"
// and the result can be read back.
std::string ToHex(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const auto b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

void PrintLine(std::string_view text) {
    Output output(std::nullopt);
    output.Write(text);
    output.Write("\n");
    // Without Commit a failed write to standard output would go unnoticed and the command would
    // report success.
    output.Commit();
}

void Encode(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"key", "hex", "in"}, {});
    parser.Positionals(0, "no arguments besides the options");
    const TMsgCodec codec(ParseKey(parser.Required("key")));
    const auto hex = parser.Value("hex");
    if (hex && parser.Value("in"))
        throw UsageError("give --hex or --in, not both");
    Bytes data;
    // Decided by whether the option was given, not by its content: an empty --hex encodes zero
    // bytes instead of waiting for standard input.
    if (hex) {
        data = ParseHex(*hex);
    } else {
        Input input(parser.Value("in"));
        data = input.ReadAll();
    }
    PrintLine(codec.Encode6(data, Encoded6Size(data.size()) + 1));
}

void Decode(const std::vector<std::string>& args) {
    const ArgParser parser(args, {"key"}, {});
    const TMsgCodec codec(ParseKey(parser.Required("key")));
    const std::string& text = parser.Positionals(1, "one codec text")[0];
    // The whole text is checked before any of it is decoded. Positions are counted in bytes from
    // 1.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsCodecChar(text[i]))
            throw FormatError("character " + std::to_string(i + 1) +
                              " of the text is outside the codec's alphabet \"<\" to \"|\"");
    }
    PrintLine(ToHex(codec.Decode6(text, Decoded6Size(text.size()))));
}

} // namespace

void RunCodec(const std::vector<std::string>& args) {
    if (args.empty())
        throw UsageError("kelp codec needs a subcommand");
    const std::string& sub = args.front();
    // The subcommand is left out, or the parser would count it as a positional and Decode would
    // see two.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (sub == "encode")
        Encode(rest);
    else if (sub == "decode")
        Decode(rest);
    else
        throw UsageError("unknown codec subcommand " + sub);
}

} // namespace kelp::cli
