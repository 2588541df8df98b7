#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelp::cli {

// A mistake in how the command was called: exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--help" or "-h" where an option may stand: the usage of the command is printed instead of
// running it. Not an error, so no handler of errors on the way takes it.
class HelpRequested {};

// Whether arg asks for the usage.
bool IsHelp(std::string_view arg);

// "--name VALUE", "--name=VALUE" and "--flag"; everything else is positional, and "--" ends
// the options so that texts may start with a dash. "--help" and "-h" raise HelpRequested.
class ArgParser {
public:
    ArgParser(const std::vector<std::string>& args, std::set<std::string> valueOptions,
              std::set<std::string> flagOptions);

    std::optional<std::string> Value(const std::string& name) const;
    std::string Required(const std::string& name) const;
    bool Flag(const std::string& name) const;
    const std::vector<std::string>& Positionals() const { return positionals_; }
    // The positionals, which must be exactly count.
    const std::vector<std::string>& Positionals(std::size_t count, std::string_view what) const;

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
    std::vector<std::string> positionals_;
};

} // namespace kelp::cli
