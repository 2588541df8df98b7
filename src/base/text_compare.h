#pragma once

// Names in skin documents, server lists and game folders come from Windows tools that match
// them regardless of letter case, but only for A-Z: other bytes, GBK included, match exactly.

#include <string_view>

namespace kelp {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

} // namespace kelp
