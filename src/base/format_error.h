#pragma once

#include <stdexcept>

namespace kelp {

// Raised inside the format layer; callers catch it at their boundary and report the text.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kelp
