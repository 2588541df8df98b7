#include "base/exclusive_file.h"

#include "base/utf.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace kelp {
namespace {

// The target's own name, cut so the whole stays below the 255 bytes most file systems allow
// even when the target's name is about as long.
constexpr std::size_t kNameKept = 200;

[[noreturn]] void Fail(const std::string& what, const fs::path& file, int error) {
    const std::error_code code(error, std::generic_category());
    throw FileError(what + " " + file.string() + ": " + code.message(), code);
}

// Hidden, and unlikely to meet a real file: ".Prguse.wzl.3f9a01c25e7b88d0.part".
fs::path FreshName(const fs::path& target, std::random_device& random) {
    const std::uint64_t salt = (std::uint64_t{random()} << 32) | random();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(salt));
    const std::string name = CutUtf8(target.filename().string(), kNameKept);
    return target.parent_path() / ("." + name + "." + hex + ".part");
}

} // namespace

ExclusiveFile::ExclusiveFile(fs::path target, unsigned mode)
    : target_(std::move(target)) {
    if (target_.filename().empty())
        Fail("cannot write", target_, EISDIR);
    // said now, not by the rename after the whole file was written under its shorter name
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && target_.filename().native().size() > static_cast<std::size_t>(nameMax))
        Fail("cannot create", target_, ENAMETOOLONG);
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        path_ = FreshName(target_, random);
        // O_EXCL: a name someone made first, a dangling link included, is never opened; the
        // next attempt takes another name.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode));
        if (fd_ >= 0)
            return;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    const fs::path tried = std::exchange(path_, {});
    Fail("cannot create", tried, error);
}

ExclusiveFile::~ExclusiveFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !path_.empty())
        ::unlink(path_.c_str());
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : target_(std::move(other.target_))
    , path_(std::exchange(other.path_, {}))
    , fd_(std::exchange(other.fd_, -1))
    , committed_(other.committed_) {}

void ExclusiveFile::Write(ByteView bytes) {
    if (fd_ < 0)
        Fail("cannot write", path_, EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("cannot write", path_, n < 0 ? errno : EIO);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void ExclusiveFile::Write(std::span<const ByteView> pieces) {
    for (const ByteView piece : pieces)
        Write(piece);
}

void ExclusiveFile::Close() {
    if (fd_ < 0)
        return;
    // A file system that writes late (NFS, a full quota) may only tell now.
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
        Fail("cannot write", path_, errno);
}

void ExclusiveFile::Commit() {
    Close();
    if (path_.empty() || committed_)
        Fail("cannot replace", target_, EBADF);
    if (::rename(path_.c_str(), target_.c_str()) != 0)
        Fail("cannot replace", target_, errno);
    committed_ = true;
}

void WriteFileWhole(const fs::path& target, std::span<const ByteView> pieces, unsigned mode) {
    ExclusiveFile file(target, mode);
    file.Write(pieces);
    file.Commit();
}

} // namespace kelp
