#include "update/failed_self_update.h"

#include "base/exclusive_file.h"
#include "base/text_compare.h"
#include "platform/process.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace kelp {

namespace {

// an address and a digest: anything larger was not written by us
constexpr std::uintmax_t kMaxRecord = 16 * 1024;

} // namespace

bool TFailedSelfUpdate::Names(const std::string& AUrl, const std::string& AMd5) const {
    return Url == AUrl && SameText(Md5, AMd5);
}

std::optional<TFailedSelfUpdate> TFailedSelfUpdate::Read(const fs::path& AFile) {
    std::error_code ec;
    // the settings folder is the shared temporary folder: a planted file decides nothing
    if (!platform::OwnPrivateFile(AFile) || fs::file_size(AFile, ec) > kMaxRecord || ec)
        return std::nullopt;
    std::ifstream in(AFile, std::ios::binary);
    TFailedSelfUpdate record;
    std::string size;
    if (!std::getline(in, record.Url) || !std::getline(in, record.Md5) || !std::getline(in, size) ||
        record.Url.empty())
        return std::nullopt;
    const auto parsed = std::from_chars(size.data(), size.data() + size.size(), record.Size);
    if (parsed.ec != std::errc() || parsed.ptr != size.data() + size.size())
        return std::nullopt;
    return record;
}

void TFailedSelfUpdate::Write(const fs::path& AFile) const {
    // one line each: an address with a line break in it is not one to remember
    if (Url.find_first_of("\r\n") != std::string::npos ||
        Md5.find_first_of("\r\n") != std::string::npos)
        return;
    const std::string text = Url + "\n" + Md5 + "\n" + std::to_string(Size) + "\n";
    ExclusiveFile file(AFile, 0600);
    file.Write(AsBytes(text));
    file.Commit();
}

void TFailedSelfUpdate::Forget(const fs::path& AFile) {
    std::error_code ec;
    fs::remove(AFile, ec);
}

} // namespace kelp
