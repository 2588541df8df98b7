/*
 * Sorts a command's words into option values, flags and positionals in a single pass in the
 * constructor; the accessors then only look things up. Misuse surfaces as UsageError, either
 * during that pass (unknown option, missing value) or later, when a command asks for a required
 * option or a fixed number of positionals.
 */
#include "tools/arg_parser.h"

namespace kelp::cli {

bool IsHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

ArgParser::ArgParser(const std::vector<std::string>& args, std::set<std::string> valueOptions,
                     std::set<std::string> flagOptions) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && IsHelp(arg))
            throw HelpRequested();
        // A lone "-" or a single-dash word such as "-5" counts as positional, so negative numbers
        // need no "--" before them.
        if (optionsEnded || arg.size() < 3 || arg.rfind("--", 0) != 0) {
            if (arg == "--")
                optionsEnded = true;
            else
                positionals_.push_back(arg);
            continue;
        }
        const auto eq = arg.find('=');
        // Only the first '=' splits: "--in=a=b" gives the name "in" and the value "a=b".
        const std::string name = arg.substr(2, eq == std::string::npos ? eq : eq - 2);
        if (valueOptions.contains(name)) {
            if (eq != std::string::npos) {
                values_[name] = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // The next word is taken whatever it looks like, so "--password --help" sets a
                // password. A repeated option keeps its last value.
                values_[name] = args[++i];
            } else {
                throw UsageError("option --" + name + " needs a value");
            }
        } else if (flagOptions.contains(name) && eq == std::string::npos) {
            flags_.insert(name);
        } else {
            // A known flag written with a value, such as "--base64=1", ends here too.
            throw UsageError("unknown option " + arg);
        }
    }
}

std::optional<std::string> ArgParser::Value(const std::string& name) const {
    if (const auto it = values_.find(name); it != values_.end())
        return it->second;
    return std::nullopt;
}

std::string ArgParser::Required(const std::string& name) const {
    if (auto value = Value(name))
        return *value;
    throw UsageError("option --" + name + " is required");
}

bool ArgParser::Flag(const std::string& name) const {
    return flags_.contains(name);
}

const std::vector<std::string>& ArgParser::Positionals(std::size_t count,
                                                       std::string_view what) const {
    if (positionals_.size() != count)
        throw UsageError("expected " + std::string(what));
    return positionals_;
}

} // namespace kelp::cli
