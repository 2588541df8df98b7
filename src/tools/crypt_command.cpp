/*
 * Runs the crypt subcommands, each a thin layer between command-line options and one cipher
 * function. The encrypt and decrypt pair works on files or standard streams, the text subcommands
 * on a single argument, and buffer-text on a whole input. Results go through Output, so a command
 * succeeds only once its Commit has passed.
 */
#include "tools/crypt_command.h"

#include "format/cipher/base64.h"
#include "format/cipher/edcode.h"
#include "tools/arg_parser.h"
#include "tools/cli_io.h"

#include <sstream>

namespace kelp::cli {

const char* const kCryptUsage =
    "  kelp crypt encrypt --password P [--in FILE] [--out FILE] [--base64]\n"
    "  kelp crypt decrypt --password P [--in FILE] [--out FILE] [--base64]\n"
    "      envelope of the input bytes, or the bytes inside an envelope\n"
    "      (standard input and output by default; --base64 for the text form)\n"
    "  kelp crypt encrypt-text --password P TEXT\n"
    "  kelp crypt decrypt-text --password P BASE64\n"
    "      a text enciphered to Base64, and back\n"
    "  kelp crypt literal TEXT\n"
    "  kelp crypt unliteral BASE64\n"
    "      a fixed text enciphered under the literal key, and back\n"
    "  kelp crypt buffer-text [--in FILE]\n"
    "      the input bytes enciphered under the buffer text key, as Base64\n";

namespace {

void EncryptOrDecrypt(const std::vector<std::string>& args, bool encrypt) {
    const ArgParser parser(args, {"password", "in", "out"}, {"base64"});
    // Usage is checked before any file is opened, because opening the output empties an existing
    // file.
    parser.Positionals(0, "no arguments besides the options");
    const std::string password = parser.Required("password");
    // Opened before the output for the same reason: a missing input file then leaves the old
    // output untouched.
    Input input(parser.Value("in"));
    Output output(parser.Value("out"));
    // The plain form hands both streams to the cipher, while the Base64 form first reads the whole
    // input into memory.
    if (!parser.Flag("base64")) {
        if (encrypt)
            EncryptStream(input.Stream(), output.Stream(), password);
        else
            DecryptStream(input.Stream(), output.Stream(), password);
    } else if (encrypt) {
        output.Write(EncryptBufferToBase64(input.ReadAll(), password));
        output.Write("\n");
    } else {
        const Bytes text = input.ReadAll();
        output.Write(DecryptBuffer(DecodeBase64(AsChars(text)), password));
    }
    // Reached only when the cipher call did not throw; otherwise the unfinished output file is
    // removed as output goes out of scope.
    output.Commit();
}

void PrintLine(const std::string& text) {
    Output output(std::nullopt);
    output.Write(text);
    output.Write("\n");
    output.Commit();
}

} // namespace

void RunCrypt(const std::vector<std::string>& args) {
    if (args.empty())
        throw UsageError("kelp crypt needs a subcommand");
    const std::string& sub = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());

    if (sub == "encrypt" || sub == "decrypt") {
        EncryptOrDecrypt(rest, sub == "encrypt");
    } else if (sub == "encrypt-text" || sub == "decrypt-text") {
        const ArgParser parser(rest, {"password"}, {});
        const std::string password = parser.Required("password");
        // A reference into parser, which lives to the end of this branch. The count check makes
        // [0] valid.
        const std::string& text = parser.Positionals(1, "one text")[0];
        PrintLine(sub == "encrypt-text" ? EncryptString(text, password)
                                        : DecryptString(text, password));
    } else if (sub == "literal" || sub == "unliteral") {
        // No options are accepted, so a text that starts with "--" must follow a separate "--", as
        // in: kelp crypt literal -- --text.
        const ArgParser parser(rest, {}, {});
        const std::string& text = parser.Positionals(1, "one text")[0];
        PrintLine(sub == "literal" ? EncryptLiteral(text) : DecryptLiteral(text));
    } else if (sub == "buffer-text") {
        // The key is built in, so there is no --password here, and the result is printed as one
        // line rather than written to a chosen file.
        const ArgParser parser(rest, {"in"}, {});
        parser.Positionals(0, "no arguments besides --in");
        Input input(parser.Value("in"));
        PrintLine(EncryptBufferToText(input.ReadAll()));
    } else {
        throw UsageError("unknown crypt subcommand " + sub);
    }
}

} // namespace kelp::cli
