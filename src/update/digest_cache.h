#pragma once

// The digests of the game folder's files as last computed, kept in a file in the game folder,
// so that a launcher started again does not read every unchanged file again. An entry holds
// only while the file keeps its size and modification time; any change hashes it afresh.
// A damaged cache file is ignored (and replaced on the next Save).
//
// It also remembers which archives were installed where, and what their files held: an archive
// leaves no file of its own name behind, so only this tells that it need not be fetched again.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelp {

class TDigestCache {
public:
    // The cache's own file name in the game folder.
    static constexpr const char* kFileName = ".kelp-digests";

    // Reads AFile when it is there and whole.
    explicit TDigestCache(std::filesystem::path AFile);

    // The MD5 of AFile, 32 upper-case hex digits. Any thread; files are hashed outside the lock.
    // FormatError when the file cannot be read.
    // A set AStop ends a file's hashing with FormatError.
    std::string Digest(const std::filesystem::path& AFile,
                       const std::atomic<bool>* AStop = nullptr);
    // The same; nullopt when there is no regular file of that name.
    std::optional<std::string> DigestIfPresent(const std::filesystem::path& AFile,
                                               const std::atomic<bool>* AStop = nullptr);
    // Records the digest of a file just written whose bytes are known.
    void Remember(const std::filesystem::path& AFile, const std::string& ADigest);
    // A file an archive installed and the digest of what it wrote there.
    struct TInstalledFile {
        std::filesystem::path File;
        std::string Digest;
    };
    // Records that the archive from AUrl whose digest is ADigest was installed into AFolder as
    // AFiles; it replaces what an earlier archive from there left on record.
    void RememberArchive(const std::string& AUrl, const std::filesystem::path& AFolder,
                         const std::string& ADigest, const std::vector<TInstalledFile>& AFiles);
    // Whether the archive from AUrl was installed into AFolder, with the digest ADigest (any
    // when it is empty), and every file it wrote still holds what it wrote.
    bool ArchiveInstalled(const std::string& AUrl, const std::filesystem::path& AFolder,
                          const std::string& ADigest, const std::atomic<bool>* AStop = nullptr);
    // Writes the cache file when something changed, beside it and renamed over it; entries of
    // files that are gone are then dropped.
    void Save();

    // How many answers came from the cache, for the tests and the benchmark.
    std::size_t Hits() const;

private:
    struct TEntry {
        std::uintmax_t Size = 0;
        std::int64_t Time = 0; // modification time, in the file clock's ticks
        std::string Digest;
    };

    struct TArchive {
        std::string Digest;
        std::vector<std::pair<std::string, std::string>> Files; // path, digest
    };
    using TArchiveKey = std::pair<std::string, std::string>; // url, folder

    void Load();
    // One archive record, whose first line is AFirst; false when it is damaged.
    static bool ReadArchive(std::istream& AIn, const std::string& AFirst,
                            std::map<TArchiveKey, TArchive>& AArchives);
    // Hashes AFile when the cache holds no digest for this stamp.
    std::string DigestStamped(const std::filesystem::path& AFile, std::uintmax_t ASize,
                              std::int64_t ATime, const std::atomic<bool>* AStop);

    std::filesystem::path FFile;
    mutable std::mutex FLock;
    std::map<std::string, TEntry> FEntries; // by the file's path
    std::map<TArchiveKey, TArchive> FArchives;
    std::size_t FHits = 0;
    bool FChanged = false;
};

} // namespace kelp
