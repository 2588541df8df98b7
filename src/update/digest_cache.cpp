#include "update/digest_cache.h"

#include "base/exclusive_file.h"
#include "base/format_error.h"
#include "base/md5.h"
#include "base/text_compare.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kelp {

namespace {

constexpr std::string_view kHeader = "kelp digests 2";
// what came before the archive records: read as it is
constexpr std::string_view kFilesOnlyHeader = "kelp digests 1";
constexpr std::string_view kArchiveTag = "archive ";
// far more files than any patch holds; the file's size bounds the rest
constexpr std::size_t kMaxArchiveFiles = std::size_t{1} << 20;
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
    if (ec || size > kMaxFileSize)
        return;
    std::ifstream in(FFile, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || (line != kHeader && line != kFilesOnlyHeader))
        return;
    // one line a file: size, time, digest, then the path to the end of the line
    std::map<std::string, TEntry> entries;
    std::map<TArchiveKey, TArchive> archives;
    while (std::getline(in, line)) {
        if (line.starts_with(kArchiveTag)) {
            if (!ReadArchive(in, line, archives))
                return;
            continue;
        }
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
    FEntries = std::move(entries);
    FArchives = std::move(archives);
}

bool TDigestCache::ReadArchive(std::istream& AIn, const std::string& AFirst,
                               std::map<TArchiveKey, TArchive>& AArchives) {
    // "archive DIGEST COUNT URL", the folder, then COUNT lines "DIGEST PATH"
    const std::string_view first = std::string_view(AFirst).substr(kArchiveTag.size());
    const std::size_t a = first.find(' ');
    const std::size_t b = a == std::string_view::npos ? a : first.find(' ', a + 1);
    std::size_t count = 0;
    if (b == std::string_view::npos || b + 1 >= first.size() || !IsMd5Hex(first.substr(0, a)) ||
        !ParseNumber(first.substr(a + 1, b - a - 1), count) || count > kMaxArchiveFiles)
        return false;
    TArchive archive;
    archive.Digest = first.substr(0, a);
    std::string folder;
    if (!std::getline(AIn, folder) || folder.empty())
        return false;
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::getline(AIn, line) || line.size() < 34 || line[32] != ' ' ||
            !IsMd5Hex(std::string_view(line).substr(0, 32)))
            return false;
        archive.Files.emplace_back(line.substr(33), line.substr(0, 32));
    }
    AArchives[{std::string(first.substr(b + 1)), folder}] = std::move(archive);
    return true;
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

void TDigestCache::RememberArchive(const std::string& AUrl, const fs::path& AFolder,
                                   const std::string& ADigest,
                                   const std::vector<TInstalledFile>& AFiles) {
    const auto oneLine = [](std::string_view AText) {
        return !AText.empty() && AText.find('\n') == std::string_view::npos;
    };
    TArchive archive;
    archive.Digest = ADigest;
    bool fits = IsMd5Hex(ADigest) && oneLine(AUrl) && oneLine(AFolder.string()) &&
                AFiles.size() <= kMaxArchiveFiles;
    for (const TInstalledFile& file : AFiles) {
        fits = fits && IsMd5Hex(file.Digest) && oneLine(file.File.string());
        archive.Files.emplace_back(file.File.string(), file.Digest);
    }
    std::scoped_lock lock(FLock);
    const TArchiveKey key{AUrl, AFolder.string()};
    // what cannot be written down is forgotten: the next start fetches it again
    if (fits)
        FArchives[key] = std::move(archive);
    else
        FArchives.erase(key);
    FChanged = true;
}

bool TDigestCache::ArchiveInstalled(const std::string& AUrl, const fs::path& AFolder,
                                    const std::string& ADigest, const std::atomic<bool>* AStop) {
    TArchive archive;
    {
        std::scoped_lock lock(FLock);
        const auto found = FArchives.find({AUrl, AFolder.string()});
        if (found == FArchives.end())
            return false;
        archive = found->second;
    }
    if (!ADigest.empty() && !SameText(archive.Digest, ADigest))
        return false;
    for (const auto& [file, digest] : archive.Files) {
        const std::optional<std::string> now = DigestIfPresent(file, AStop);
        if (!now || !SameText(*now, digest))
            return false;
    }
    return true;
}

void TDigestCache::Save() {
    std::scoped_lock lock(FLock);
    // an unchanged cache is not even checked for files that are gone: a repeat start stays cheap
    if (!FChanged)
        return;
    std::ostringstream out;
    out << kHeader << '\n';
    for (auto entry = FEntries.begin(); entry != FEntries.end();) {
        std::error_code ec;
        if (!fs::is_regular_file(entry->first, ec)) {
            entry = FEntries.erase(entry);
            continue;
        }
        out << entry->second.Size << ' ' << entry->second.Time << ' ' << entry->second.Digest << ' '
            << entry->first << '\n';
        ++entry;
    }
    for (auto archive = FArchives.begin(); archive != FArchives.end();) {
        const auto& files = archive->second.Files;
        // a file of it that is gone makes it due again anyway
        if (std::any_of(files.begin(), files.end(), [](const auto& AFile) {
                std::error_code ec;
                return !fs::is_regular_file(AFile.first, ec);
            })) {
            archive = FArchives.erase(archive);
            continue;
        }
        out << kArchiveTag << archive->second.Digest << ' ' << files.size() << ' '
            << archive->first.first << '\n'
            << archive->first.second << '\n';
        for (const auto& [file, digest] : files)
            out << digest << ' ' << file << '\n';
        ++archive;
    }
    const std::string text = out.str();
    WriteFileWhole(FFile, std::span<const ByteView>({AsBytes(std::string_view(text))}));
    FChanged = false;
}

std::size_t TDigestCache::Hits() const {
    std::scoped_lock lock(FLock);
    return FHits;
}

} // namespace kelp
