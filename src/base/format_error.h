#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace kelp {

// Raised inside the format layer; callers catch it at their boundary and report the text.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file or a name the system refuses (cannot be created, written, replaced or looked up);
// code() is the system's reason.
class FileError : public FormatError {
public:
    FileError(const std::string& what, std::error_code code)
        : FormatError(what)
        , code_(code) {}
    std::error_code code() const noexcept { return code_; }

private:
    std::error_code code_;
};

} // namespace kelp
