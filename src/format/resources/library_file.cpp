/*
 * Reads and writes library files at given offsets through a descriptor, retrying interrupted calls
 * and continuing partial ones. Writes may be limited by a byte budget: a step asks Allowed, writes
 * that much, then calls Spend, which throws InterruptedWrite if the step was cut short. WriteAt
 * can thus leave a prefix in the file, while WriteAtOnce refuses before its first byte if the
 * budget is too small.
 */
#include "format/resources/library_file.h"

#include "base/exclusive_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace kelp {
namespace {

// Belongs to the calling thread alone; no value means no limit.
thread_local std::optional<std::uint64_t> writeBudget;

// Call it straight after the failing system call, since the reason is taken from errno.
[[noreturn]] void Fail(const std::string& what, const fs::path& file) {
    throw FormatError(what + " " + file.string() + ": " + std::strerror(errno));
}

// How many of size bytes the budget allows; the caller writes them, then calls Spend.
std::uint64_t Allowed(std::uint64_t size) {
    return writeBudget ? std::min(size, *writeBudget) : size;
}

void Spend(std::uint64_t used, std::uint64_t wanted) {
    if (!writeBudget)
        return;
    *writeBudget -= used;
    // With a budget of 10 and 16 bytes wanted, ten have been written by now, the budget is 0 and
    // this throws.
    if (used < wanted)
        throw InterruptedWrite("write interrupted");
}

void WriteAll(int fd, std::uint64_t offset, std::span<const ByteView> pieces,
              const fs::path& file) {
    std::vector<iovec> vectors;
    // Empty pieces are left out because a batch of nothing else would write 0 bytes and the loop
    // below would not advance. The const_cast only satisfies iovec; pwritev does not change the
    // data.
    for (const ByteView piece : pieces)
        if (!piece.empty())
            vectors.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
    std::size_t first = 0;
    while (first < vectors.size()) {
        // One call takes at most IOV_MAX vectors, so longer lists go out in batches.
        const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
        const ssize_t n = ::pwritev(fd, vectors.data() + first, count, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot write", file);
        }
        offset += static_cast<std::uint64_t>(n);
        // Steps over what a partial write finished: with pieces of 100 and 50 bytes and 120
        // written, the first is passed and the second resumes at byte 20 with 30 left.
        auto left = static_cast<std::size_t>(n);
        while (left > 0 && left >= vectors[first].iov_len)
            left -= vectors[first++].iov_len;
        if (left > 0) {
            vectors[first].iov_base = static_cast<std::uint8_t*>(vectors[first].iov_base) + left;
            vectors[first].iov_len -= left;
        }
    }
}

// The first `allowed` bytes of pieces.
std::vector<ByteView> Prefix(std::span<const ByteView> pieces, std::uint64_t allowed) {
    std::vector<ByteView> out;
    for (const ByteView piece : pieces) {
        if (allowed == 0)
            break;
        // Pieces of 30 and 40 bytes with 50 allowed become 30 and 20.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), allowed));
        out.push_back(piece.first(n));
        allowed -= n;
    }
    return out;
}

std::uint64_t TotalSize(std::span<const ByteView> pieces) {
    std::uint64_t total = 0;
    for (const ByteView piece : pieces)
        total += piece.size();
    return total;
}

// As much of pieces as the budget allows.
void WriteWithinBudget(int fd, std::uint64_t offset, std::span<const ByteView> pieces,
                       const fs::path& file) {
    const std::uint64_t total = TotalSize(pieces);
    const std::uint64_t allowed = Allowed(total);
    if (allowed == total)
        WriteAll(fd, offset, pieces, file);
    else
        WriteAll(fd, offset, Prefix(pieces, allowed), file);
    // Comes after the write, so the allowed prefix is already in the file when this throws.
    Spend(allowed, total);
}

} // namespace

void SetWriteBudget(std::optional<std::uint64_t> budget) {
    writeBudget = budget;
}

std::optional<std::uint64_t> WriteBudget() {
    return writeBudget;
}

LibraryFile::LibraryFile(const fs::path& file)
    : fd_(::open(file.c_str(), O_RDWR | O_CLOEXEC))
    , path_(file) {
    if (fd_ < 0)
        Fail("cannot open", file);
}

LibraryFile::~LibraryFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

LibraryFile::LibraryFile(LibraryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , path_(std::move(other.path_)) {}

std::uint64_t LibraryFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        Fail("cannot stat", path_);
    return static_cast<std::uint64_t>(st.st_size);
}

// Returns fewer bytes than asked at the end of the file and leaves the rest of the buffer
// untouched; a caller that wants missing bytes to read as 0 must clear it first.
std::size_t LibraryFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> to) const {
    std::size_t done = 0;
    while (done < to.size()) {
        const ssize_t n =
            ::pread(fd_, to.data() + done, to.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot read", path_);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void LibraryFile::WriteAt(std::uint64_t offset, ByteView data) {
    const ByteView pieces[] = {data};
    WriteAt(offset, pieces);
}

void LibraryFile::WriteAt(std::uint64_t offset, std::span<const ByteView> pieces) {
    WriteWithinBudget(fd_, offset, pieces, path_);
}

void LibraryFile::WriteAtOnce(std::uint64_t offset, ByteView data) {
    // Spending 0 of a larger size always throws, so nothing is written and the budget keeps its
    // value.
    if (writeBudget && *writeBudget < data.size())
        Spend(0, data.size());
    const ByteView pieces[] = {data};
    WriteAll(fd_, offset, pieces, path_);
    Spend(data.size(), data.size());
}

void LibraryFile::Truncate(std::uint64_t size) {
    // A resize counts as one byte of budget, and an exhausted budget stops it before the file
    // changes.
    Spend(Allowed(1), 1);
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        Fail("cannot resize", path_);
}

void CreateFileWhole(const fs::path& target, std::span<const ByteView> content) {
    ExclusiveFile file(target);
    WriteWithinBudget(file.Descriptor(), 0, content, file.Path());
    // The commit costs one unit as well: a budget equal to the content size lets all bytes out but
    // still stops before Commit.
    Spend(Allowed(1), 1);
    file.Commit();
}

} // namespace kelp
