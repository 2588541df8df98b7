/*
 * Opens the named file in binary mode or falls back to a standard stream, and turns stream
 * failures into FormatError. Output behaves like a transaction: opening empties the target, writes
 * go unchecked, and Commit checks them all at the end.
 */
#include "tools/cli_io.h"

#include "base/format_error.h"
#include "base/read_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace kelp::cli {

Input::Input(const std::optional<std::string>& path)
    : stdin_(&std::cin) {
    if (path) {
        file_.emplace(*path, std::ios::binary);
        if (!*file_)
            throw FormatError("cannot open " + *path + ": " + std::strerror(errno));
    }
}

Bytes Input::ReadAll() {
    std::istream& in = Stream();
    Bytes data = ReadRest(in);
    // Reading to the end normally sets eof and fail, so only bad() tells a real read error.
    if (in.bad())
        throw FormatError("could not read the input");
    return data;
}

Output::Output(const std::optional<std::string>& path)
    : path_(path)
    , stdout_(&std::cout) {
    if (path) {
        file_.emplace(*path, std::ios::binary | std::ios::trunc);
        if (!*file_)
            throw FormatError("cannot create " + *path + ": " + std::strerror(errno));
    }
}

// Also runs while an exception unwinds. The file is closed first because Windows does not remove
// an open one.
Output::~Output() {
    if (file_ && !committed_) {
        file_->close();
        std::remove(path_->c_str());
    }
}

void Output::Write(ByteView bytes) {
    Write(AsChars(bytes));
}

void Output::Write(std::string_view text) {
    Stream().write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Output::Commit() {
    Stream().flush();
    if (file_)
        file_->close();
    // Stream errors stick, so this one test covers every earlier write as well as the flush and
    // close above.
    if (file_ ? file_->fail() : Stream().fail())
        throw FormatError("could not write the output");
    committed_ = true;
}

} // namespace kelp::cli
