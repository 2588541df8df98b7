/*
 * Finds the extension with one backward search that both cutting and replacing use, so they split
 * a name at the same place.
 */
#include "base/file_name.h"

namespace kelp {
namespace {

std::size_t ExtensionAt(std::string_view name) {
    // Separators are searched together with the dot: in "a.b\c" the backslash is met first, so
    // there is no extension.
    const std::size_t dot = name.find_last_of(".\\/:");
    return dot == std::string_view::npos || name[dot] != '.' ? name.size() : dot;
}

} // namespace

std::string_view ExtractFileExt(std::string_view name) {
    return name.substr(ExtensionAt(name));
}

std::string ChangeFileExt(std::string_view name, std::string_view extension) {
    return std::string(name.substr(0, ExtensionAt(name))) + std::string(extension);
}

std::string AsciiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace kelp
