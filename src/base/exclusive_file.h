#pragma once

// A new file on its way to its target. It is created under a fresh hidden name in the target's
// folder, and only if nothing has that name yet, so a link or file another local user planted
// there is never written through; it takes the target's place only when complete, and goes
// on any failure. Until then the target keeps what it held and readers see it whole.

#include "base/bytes.h"
#include "base/format_error.h"

#include <filesystem>
#include <span>

namespace kelp {

class ExclusiveFile {
public:
    // mode is taken less the umask: 0666 for data, 0777 for a program. FileError when the
    // target's folder cannot take the file.
    explicit ExclusiveFile(std::filesystem::path target, unsigned mode = 0666);
    // Removes the file unless it was committed.
    ~ExclusiveFile();
    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&&) = delete;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    void Write(ByteView bytes);
    void Write(std::span<const ByteView> pieces);
    // For positioned writes while the file is open; -1 after Close.
    int Descriptor() const { return fd_; }
    // Ends the writing: many files can then wait for their Commit without a descriptor each.
    void Close();
    // Closes the file if it is open, then puts it in place of the target.
    void Commit();

    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& Target() const { return target_; }

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

// pieces, one after the other, as the whole of target.
void WriteFileWhole(const std::filesystem::path& target, std::span<const ByteView> pieces,
                    unsigned mode = 0666);

} // namespace kelp
