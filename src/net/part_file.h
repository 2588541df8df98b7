#pragma once

// A download on its way to its target: written beside it under a fresh name and moved over the
// target only when complete, so the target never holds half a file or an error page.

#include "base/exclusive_file.h"

#include <filesystem>
#include <string_view>

namespace kelp::net {

class PartFile {
public:
    // Creates the part file in target's folder; HttpError when that folder cannot take it.
    explicit PartFile(std::filesystem::path target);

    // HttpError when the bytes cannot be written (disk full, I/O error).
    void Write(std::string_view bytes);
    // Closes the part file and puts it in place of the target; HttpError when that fails.
    void Commit();

    const std::filesystem::path& Path() const { return file_.Path(); }

private:
    ExclusiveFile file_; // removes the part file unless it was committed
};

} // namespace kelp::net
