/*
 * Makes a uniquely named folder on construction and deletes it with its contents on destruction,
 * where errors are dropped, not thrown.
 */
#include "temp_folder.h"

#include <cerrno>
#include <stdexcept>
#include <stdlib.h>
#include <system_error>

namespace kelp::test {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so pattern then holds the real path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder like " + pattern + ": " +
                                 std::generic_category().message(errno));
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

} // namespace kelp::test
