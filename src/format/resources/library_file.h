#pragma once

// Positioned reads and writes on a library file that the game may hold open at the same time,
// and new files that appear whole or not at all. Every write passes one checkpoint, which the
// tests use to stop a merge after any number of bytes, as a killed process would.

#include "base/bytes.h"
#include "base/format_error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace kelp {

class LibraryFile {
public:
    // Opens an existing file for reading and writing.
    explicit LibraryFile(const std::filesystem::path& file);
    ~LibraryFile();
    LibraryFile(LibraryFile&& other) noexcept;
    LibraryFile& operator=(LibraryFile&&) = delete;
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    std::uint64_t Size() const;
    // Reads what lies at offset, fewer bytes at the end of the file; returns how many.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> to) const;
    void WriteAt(std::uint64_t offset, ByteView data);
    // The pieces one after the other from offset, in as few system calls as the system allows.
    void WriteAt(std::uint64_t offset, std::span<const ByteView> pieces);
    // A write the library's consistency rests on (a header, the index entries of one part):
    // one system call of a few hundred bytes, which the system does not cut short for a
    // process that is killed unless it spans two pages. The test budget takes it whole or not.
    void WriteAtOnce(std::uint64_t offset, ByteView data);
    void Truncate(std::uint64_t size);

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// Writes content to a fresh file beside target (an ExclusiveFile) and renames it onto target.
void CreateFileWhole(const std::filesystem::path& target, std::span<const ByteView> content);

// Raised when the write budget runs out.
class InterruptedWrite : public FormatError {
public:
    using FormatError::FormatError;
};

// For tests only, per thread: after budget bytes (a truncation or a rename costs one) every
// write stops where the budget ends and raises InterruptedWrite. nullopt lifts the limit.
void SetWriteBudget(std::optional<std::uint64_t> budget);
std::optional<std::uint64_t> WriteBudget();

} // namespace kelp
