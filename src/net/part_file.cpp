#include "net/part_file.h"

#include "net/http_client.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace kelp::net {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText() {
    return std::generic_category().message(errno);
}

// Hidden, and unlikely to meet a real file: ".Prguse.wzl.3f9a01c2.part".
fs::path PartName(const fs::path& target, std::uint32_t salt) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(salt));
    fs::path name = target.filename();
    name += std::string(".") + hex + ".part";
    return target.parent_path() / ("." + name.string());
}

} // namespace

PartFile::PartFile(fs::path target)
    : target_(std::move(target)) {
    if (target_.filename().empty())
        throw HttpError("cannot download to " + target_.string() + ": not a file name");
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        path_ = PartName(target_, random());
        // "x": never open a file someone else made under the same name. Mode 0666 less the
        // umask, as any other new file of ours, not mkstemp's 0600.
        file_.reset(std::fopen(path_.c_str(), "wbx"));
        if (file_)
            return;
        if (errno != EEXIST)
            break;
    }
    throw HttpError("cannot create " + path_.string() + ": " + ErrnoText());
}

PartFile::~PartFile() {
    if (committed_)
        return;
    file_.reset();
    std::error_code ignored;
    fs::remove(path_, ignored);
}

void PartFile::Write(std::string_view bytes) {
    if (!file_)
        throw HttpError("cannot write " + path_.string() + ": already closed");
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
        throw HttpError("cannot write " + path_.string() + ": " + ErrnoText());
}

void PartFile::Commit() {
    // A full disk may only show when the last buffer goes out.
    const int closed = std::fclose(file_.release());
    if (closed != 0)
        throw HttpError("cannot write " + path_.string() + ": " + ErrnoText());
    std::error_code error;
    fs::rename(path_, target_, error);
    if (error)
        throw HttpError("cannot replace " + target_.string() + ": " + error.message());
    committed_ = true;
}

} // namespace kelp::net
