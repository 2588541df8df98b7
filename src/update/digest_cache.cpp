#include "update/digest_cache.h"

#include "base/exclusive_file.h"
#include "base/md5.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace kelp {

namespace {

constexpr std::string_view kHeader = "kelp digests 1";
// a cache larger than this is no cache of ours
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{64} << 20;

template <class Number> bool ParseNumber(std::string_view AText, Number& AValue) {
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
    return error == std::errc() && end == AText.data() + AText.size();
}

bool IsDigest(std::string_view AText) {
    if (AText.size() != 32)
        return false;
    for (const char c : AText)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

struct TStamp {
    std::uintmax_t Size;
    std::int64_t Time;
};

TStamp StampOf(const fs::path& AFile) {
    return {fs::file_size(AFile),
            static_cast<std::int64_t>(fs::last_write_time(AFile).time_since_epoch().count())};
}

} // namespace

TDigestCache::TDigestCache(fs::path AFile)
    : FFile(std::move(AFile)) {
    Load();
}

void TDigestCache::Load() {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(FFile, ec);
    if (ec || size > kMaxFileSize)
        return;
    std::ifstream in(FFile, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return;
    // one line a file: size, time, digest, then the path to the end of the line
    std::map<std::string, TEntry> entries;
    while (std::getline(in, line)) {
        const std::size_t a = line.find(' ');
        const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        const std::size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
        TEntry entry;
        if (c == std::string::npos || c + 1 >= line.size() ||
            !ParseNumber(std::string_view(line).substr(0, a), entry.Size) ||
            !ParseNumber(std::string_view(line).substr(a + 1, b - a - 1), entry.Time) ||
            !IsDigest(std::string_view(line).substr(b + 1, c - b - 1)))
            return; // damaged: start afresh
        entry.Digest = line.substr(b + 1, c - b - 1);
        entries[line.substr(c + 1)] = std::move(entry);
    }
    if (in.bad())
        return;
    FEntries = std::move(entries);
}

std::string TDigestCache::Digest(const fs::path& AFile) {
    const TStamp before = StampOf(AFile);
    const std::string key = AFile.string();
    {
        std::scoped_lock lock(FLock);
        const auto found = FEntries.find(key);
        if (found != FEntries.end() && found->second.Size == before.Size &&
            found->second.Time == before.Time) {
            ++FHits;
            return found->second.Digest;
        }
    }
    std::string digest = Md5HexOfFile(AFile);
    const TStamp after = StampOf(AFile);
    // a file written while it was read may not be what the digest says: not remembered
    if (after.Size != before.Size || after.Time != before.Time ||
        key.find('\n') != std::string::npos)
        return digest;
    std::scoped_lock lock(FLock);
    FEntries[key] = {before.Size, before.Time, digest};
    FChanged = true;
    return digest;
}

void TDigestCache::Remember(const fs::path& AFile, const std::string& ADigest) {
    const std::string key = AFile.string();
    if (!IsDigest(ADigest) || key.find('\n') != std::string::npos)
        return;
    const TStamp stamp = StampOf(AFile);
    std::scoped_lock lock(FLock);
    FEntries[key] = {stamp.Size, stamp.Time, ADigest};
    FChanged = true;
}

void TDigestCache::Save() {
    std::scoped_lock lock(FLock);
    std::ostringstream out;
    out << kHeader << '\n';
    for (auto entry = FEntries.begin(); entry != FEntries.end();) {
        std::error_code ec;
        if (!fs::is_regular_file(entry->first, ec)) {
            entry = FEntries.erase(entry);
            FChanged = true;
            continue;
        }
        out << entry->second.Size << ' ' << entry->second.Time << ' ' << entry->second.Digest << ' '
            << entry->first << '\n';
        ++entry;
    }
    if (!FChanged)
        return;
    const std::string text = out.str();
    WriteFileWhole(FFile, std::span<const ByteView>({AsBytes(std::string_view(text))}));
    FChanged = false;
}

std::size_t TDigestCache::Hits() const {
    std::scoped_lock lock(FLock);
    return FHits;
}

} // namespace kelp
