#pragma once

#include "base/bytes.h"

#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kelp::cli {

// The named file, or standard input when there is none.
class Input {
public:
    explicit Input(const std::optional<std::string>& path);
    std::istream& Stream() { return file_ ? *file_ : *stdin_; }
    Bytes ReadAll();

private:
    std::optional<std::ifstream> file_;
    std::istream* stdin_;
};

// The named file, or standard output. A file left unfinished by an error is removed, so a
// failed command never leaves a truncated result behind.
class Output {
public:
    explicit Output(const std::optional<std::string>& path);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::ostream& Stream() { return file_ ? *file_ : *stdout_; }
    void Write(ByteView bytes);
    void Write(std::string_view text);
    void Commit();

private:
    std::optional<std::string> path_;
    std::optional<std::ofstream> file_;
    std::ostream* stdout_;
    bool committed_ = false;
};

} // namespace kelp::cli
