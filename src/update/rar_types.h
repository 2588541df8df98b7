#pragma once

// What TRAR reports about an archive and its entries.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kelp {

enum class TRAROperation {
    roLoadDLL,
    roOpenArchive,
    roCloseArchive,
    roListFiles,
    roExtract,
    roTest
};

enum class TRARReplaceAction { rrCancel, rrOverwrite, rrSkip };

// One entry of the archive, as the library describes it.
struct TRARFileItem {
    std::string FileName;     // 8-bit name from the library (UTF-8 here)
    std::u16string FileNameW; // path inside the archive
    std::int64_t CompressedSize = 0;
    std::int64_t UnCompressedSize = 0;
    std::string HostOS;
    std::string CRC32; // upper-case hexadecimal, no leading zeros
    unsigned Attributes = 0;
    std::string Comment;
    std::chrono::local_seconds Time{}; // the entry's DOS date and time: local, no zone
    unsigned CompressionStrength = 0;
    unsigned ArchiverVersion = 0;
    std::uint64_t DictionarySize = 0; // bytes the library needs to unpack it
    bool Encrypted = false;
};

// The two sides of a name clash during extraction.
struct TRARReplaceData {
    std::string FileName;
    std::int64_t Size = 0;
    std::chrono::local_seconds Time{};
};

struct TRARArchiveInformation {
    std::filesystem::path FileName;
    unsigned ArchiverMajorVersion = 0; // highest unpack version seen: tens
    unsigned ArchiverMinorVersion = 0; // and units
    std::uint64_t DictionarySize = 0;
    bool Encryption = false;
    bool Solid = false;
    std::string HostOS;
    int TotalFiles = 0;                // entries that are not folders
    std::int64_t CompressedSize = 0;   // of the last entry read
    std::int64_t UnCompressedSize = 0; // of the last entry read
    bool HeaderEncrypted = false;
    bool MultiVolume = false;
    bool ArchiveComment = false;
    bool FileComment = false;
    std::string Comment;
    bool Signed = false;
    bool Locked = false;
    bool Recovery = false;
    bool SFX = false; // the archive file is a Windows program
};

} // namespace kelp
