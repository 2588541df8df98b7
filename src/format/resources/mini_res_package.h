#pragma once

// The resource version package (MiniVer.db): which image libraries a micro client may ask for
// in parts, which other files the site serves, and the digest of the package password.

#include "base/bytes.h"
#include "format/resources/image_part_info.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelp {

using TEnumImagePartProc =
    std::function<void(const std::string& fileName, TImageFilePartInfo& partInfo)>;

// "Data\Prguse.wzl" -> "DATA\PRGUSE": the image table's key, whatever the extension.
std::string ImageKey(std::string_view fileName);
// The file table's key: the whole name, ASCII letters upper-cased.
std::string FileKey(std::string_view fileName);

// What a package may describe: a whole game's libraries and files fit many times over, while a
// hostile one cannot make the launcher spend more than a few hundred MiB on it.
inline constexpr std::size_t kMaxPackageBytes = std::size_t{64} << 20; // inflated
inline constexpr std::size_t kMaxPackageLibraries = 65536;
inline constexpr std::size_t kMaxPackageFiles = 262144;

class TMiniResFilePackage {
public:
    TMiniResFilePackage() = default;
    TMiniResFilePackage(const TMiniResFilePackage&) = delete;
    TMiniResFilePackage& operator=(const TMiniResFilePackage&) = delete;

    // Does nothing when the file does not exist.
    void LoadPackageFromFile(const std::filesystem::path& fileName, std::string_view password);
    // Damaged data (zlib, or a package that ends before its counts say, or one beyond the
    // limits above) and a library name
    // that is already in the file table are FormatErrors; either leaves both tables and
    // Inited as they were. A wrong password is no error: the tables are cleared and Inited
    // is false.
    void LoadPackageFromStream(ByteView stream, std::string_view password);

    void EachImage(const TEnumImagePartProc& proc) const;
    bool IncludeFile(std::string_view fileName) const;
    // WAV before MP3 before OGG, whatever extension the name has.
    TSoundFormat IncludeSoundFile(std::string_view soudFileName) const;
    bool TryGetImagePartInfo(std::string_view fileName, TImageFilePartInfo*& partInfo) const;
    // A file of the file table as the package spells it, which is how the site spells it;
    // nullopt when the package does not list it.
    std::optional<std::string> ListedFileName(std::string_view fileName) const;

    bool Inited() const { return FInited; }
    bool CheckPassword() const { return FCheckPassword; }
    void SetCheckPassword(bool value) { FCheckPassword = value; }

    // For tools: the file table (libraries included, as the launcher holds it).
    const std::map<std::string, std::string>& Files() const { return FFileMD5; }

private:
    bool VerifyPassword(std::string_view password) const;

    std::map<std::string, std::unique_ptr<TImageFilePartInfo>> FImagePartHash;
    std::map<std::string, std::string> FFileMD5;
    std::map<std::string, std::string> FFileNames; // key -> the package's spelling
    std::string FPassWordMD5;
    bool FInited = false;
    bool FCheckPassword = true;
};

// The digest the package keeps for a password: upper-case hex MD5 of its ANSI bytes.
std::string PasswordDigest(std::string_view password);

} // namespace kelp
