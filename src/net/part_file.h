#pragma once

// A download on its way to its target: written beside it under a fresh name and moved over the
// target only when complete, so the target never holds half a file or an error page.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace kelp::net {

class PartFile {
public:
    // Creates the part file in target's folder; HttpError when that folder cannot take it.
    explicit PartFile(std::filesystem::path target);
    // Removes the part file unless it was committed.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // HttpError when the bytes cannot be written (disk full, I/O error).
    void Write(std::string_view bytes);
    // Closes the part file and puts it in place of the target; HttpError when that fails.
    void Commit();

    const std::filesystem::path& Path() const { return path_; }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::filesystem::path target_;
    std::filesystem::path path_;
    std::unique_ptr<std::FILE, Closer> file_;
    bool committed_ = false;
};

} // namespace kelp::net
