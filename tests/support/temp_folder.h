#pragma once

// A fresh folder under the temporary folder, removed with everything in it at the end.

#include <filesystem>
#include <string>

namespace kelp::test {

class TempFolder {
public:
    // prefix names the folder, e.g. "kelp-nginx-"; std::runtime_error when it cannot be made.
    explicit TempFolder(const std::string& prefix = "kelp-test-");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace kelp::test
