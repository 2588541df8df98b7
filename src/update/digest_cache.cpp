/*
 * Answers for a file's MD5 from memory when its size and modification time still match, and hashes
 * it otherwise. The constructor loads the saved entries, the digest calls and Remember add to
 * them, and Save writes them back. FLock guards the entries, the hit count and the changed flag,
 * but is not held while a file is hashed.
 */
#include "update/digest_cache.h"

#include "base/exclusive_file.h"
#include "base/format_error.h"
#include "base/md5.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kelp {

namespace {

constexpr std::string_view kHeader = "kelp digests 1";
// a cache larger than this is no cache of ours
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{64} << 20;

// The whole text must be the number: "12x", an empty text and a value too large for the type all
// fail.
template <class Number> bool ParseNumber(std::string_view AText, Number& AValue) {
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
    return error == std::errc() && end == AText.data() + AText.size();
}

struct TStamp {
    std::uintmax_t Size;
    std::int64_t Time; // nanoseconds
};

// One stat call; nullopt when AFile is no regular file.
std::optional<TStamp> StampIfFile(const fs::path& AFile) {
    struct stat status {};
    if (::stat(AFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Whole seconds are scaled and the rest added: 2 s and 5 ns give 2000000005.
    return TStamp{static_cast<std::uintmax_t>(status.st_size),
                  std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

TStamp StampOf(const fs::path& AFile) {
    const std::optional<TStamp> stamp = StampIfFile(AFile);
    if (!stamp)
        throw FormatError("cannot read " + AFile.string());
    return *stamp;
}

} // namespace

TDigestCache::TDigestCache(fs::path AFile)
    : FFile(std::move(AFile)) {
    Load();
}

void TDigestCache::Load() {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(FFile, ec);
    // A missing file sets the error code, so a first start simply begins with no entries.
    if (ec || size > kMaxFileSize)
        return;
    std::ifstream in(FFile, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return;
    // one line a file: size, time, digest, then the path to the end of the line
    std::map<std::string, TEntry> entries;
    while (std::getline(in, line)) {
        // Only the first three spaces separate fields, so a path may contain more. In "12 900
        // DIGEST my file.dat" they are at 2, 6 and 13, and the path is "my file.dat". A space not
        // found carries npos on to c.
        const std::size_t a = line.find(' ');
        const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        const std::size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
        TEntry entry;
        if (c == std::string::npos || c + 1 >= line.size() ||
            !ParseNumber(std::string_view(line).substr(0, a), entry.Size) ||
            !ParseNumber(std::string_view(line).substr(a + 1, b - a - 1), entry.Time) ||
            !IsMd5Hex(std::string_view(line).substr(b + 1, c - b - 1)))
            return; // damaged: start afresh
        entry.Digest = line.substr(b + 1, c - b - 1);
        entries[line.substr(c + 1)] = std::move(entry);
    }
    if (in.bad())
        return;
    // Entries are taken over only after every line has parsed, so damage near the end does not
    // leave half a cache.
    FEntries = std::move(entries);
}

std::string TDigestCache::Digest(const fs::path& AFile, const std::atomic<bool>* AStop) {
    // The stamp is taken before the file is read, so that a change during hashing shows when it is
    // compared again.
    const TStamp stamp = StampOf(AFile);
    return DigestStamped(AFile, stamp.Size, stamp.Time, AStop);
}

std::optional<std::string> TDigestCache::DigestIfPresent(const fs::path& AFile,
                                                         const std::atomic<bool>* AStop) {
    const std::optional<TStamp> stamp = StampIfFile(AFile);
    if (!stamp)
        return std::nullopt;
    return DigestStamped(AFile, stamp->Size, stamp->Time, AStop);
}

// Two threads asking for the same new file may both hash it; the later one just overwrites the
// entry.
std::string TDigestCache::DigestStamped(const fs::path& AFile, std::uintmax_t ASize,
                                        std::int64_t ATime, const std::atomic<bool>* AStop) {
    const TStamp before{ASize, ATime};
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
    // A null AStop means the hashing cannot be stopped.
    std::string digest = Md5HexOfFile(AFile, [AStop] { return AStop && AStop->load(); });
    // Throws when the file has vanished in the meantime, even for DigestIfPresent, which only
    // answers nullopt if it was absent at the start.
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

// Call it after the last write to the file, because the stamp is read now and a later write would
// make the entry stale. A text that is not an MD5 is ignored, while a missing file throws.
void TDigestCache::Remember(const fs::path& AFile, const std::string& ADigest) {
    const std::string key = AFile.string();
    if (!IsMd5Hex(ADigest) || key.find('\n') != std::string::npos)
        return;
    const TStamp stamp = StampOf(AFile);
    std::scoped_lock lock(FLock);
    FEntries[key] = {stamp.Size, stamp.Time, ADigest};
    FChanged = true;
}

void TDigestCache::Save() {
    // Held through the file checks and the write, so digest calls on other threads wait until Save
    // is done.
    std::scoped_lock lock(FLock);
    // an unchanged cache is not even checked for files that are gone: a repeat start stays cheap
    if (!FChanged)
        return;
    std::ostringstream out;
    out << kHeader << '\n';
    for (auto entry = FEntries.begin(); entry != FEntries.end();) {
        std::error_code ec;
        if (!fs::is_regular_file(entry->first, ec)) {
            // erase returns the next entry, which keeps the loop valid while it removes.
            entry = FEntries.erase(entry);
            continue;
        }
        out << entry->second.Size << ' ' << entry->second.Time << ' ' << entry->second.Digest << ' '
            << entry->first << '\n';
        ++entry;
    }
    const std::string text = out.str();
    WriteFileWhole(FFile, std::span<const ByteView>({AsBytes(std::string_view(text))}));
    // Cleared last: if the write throws, the flag stays set and a later Save tries again.
    FChanged = false;
}

std::size_t TDigestCache::Hits() const {
    std::scoped_lock lock(FLock);
    return FHits;
}

} // namespace kelp
