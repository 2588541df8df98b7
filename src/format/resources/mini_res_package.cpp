/*
 * Loads a resource package into lookup tables and answers queries from them by name, ignoring
 * ASCII case where the keys are upper-cased. A load inflates the stream, parses the libraries, the
 * files and the enciphered password digest into locals, builds the new file table beside the old
 * one, and only then changes the members. The password is checked last, and a wrong one empties
 * the tables again. Libraries and plain files have separate keys: the first drop the extension,
 * the second keep it.
 */
#include "format/resources/mini_res_package.h"

#include "base/ansi_text.h"
#include "base/byte_cursor.h"
#include "base/file_name.h"
#include "base/md5.h"
#include "base/read_stream.h"
#include "base/zlib_stream.h"
#include "format/cipher/edcode.h"

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>

namespace kelp {
namespace {

// Owns a parsed library until the tables are replaced, so a load that throws earlier frees it.
struct LoadedImage {
    std::string key;
    std::unique_ptr<TImageFilePartInfo> info;
};

} // namespace

std::string ImageKey(std::string_view fileName) {
    return AsciiUpperCase(ChangeFileExt(fileName, ""));
}

std::string FileKey(std::string_view fileName) {
    return AsciiUpperCase(fileName);
}

std::string PasswordDigest(std::string_view password) {
    return Md5Hex(AsBytes(ToAnsi(password)));
}

// A folder, or a path that cannot be examined, returns as quietly as a missing file and leaves
// Inited alone. When the size query itself fails, file_size returns the largest value, so that
// case ends in the "larger than" error.
void TMiniResFilePackage::LoadPackageFromFile(const std::filesystem::path& fileName,
                                              std::string_view password) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        return;
    // a stream cannot be much larger than what it inflates to
    if (std::filesystem::file_size(fileName, ec) > kMaxPackageBytes)
        throw FormatError(fileName.string() + " is larger than a resource package can be");
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw FormatError("cannot open " + fileName.string());
    const Bytes data = ReadRest(in);
    if (in.bad())
        throw FormatError("cannot read " + fileName.string());
    LoadPackageFromStream(data, password);
}

// Everything is read and checked on the side first: a damaged package, or a library name the
// file table already holds, changes nothing.
void TMiniResFilePackage::LoadPackageFromStream(ByteView stream, std::string_view password) {
    const Bytes body = ZlibDecompress(stream, kMaxPackageBytes);
    ByteCursor in(body, "the resource package is damaged");

    // each entry holds at least its two lengths; a count of 0 or less means none
    constexpr std::size_t kMinEntry = 4 + 4;
    const auto count = [&in](const char* name, std::size_t most) {
        return in.Count(std::max(in.Little<std::int32_t>(), 0), kMinEntry, most, name);
    };
    std::vector<LoadedImage> images;
    const std::size_t imageFileCount = count("ImageFileCount", kMaxPackageLibraries);
    images.reserve(imageFileCount);
    for (std::size_t i = 0; i < imageFileCount; ++i) {
        // Both lengths come before the name and the blob, the blob's first although the blob is
        // last. With dataSize 100 and nameLen 15 the entry takes 4 + 4 + 15 + 100 = 123 bytes.
        const auto dataSize = in.Little<std::int32_t>();
        const auto nameLen = in.Little<std::int32_t>();
        const std::string name(AsChars(in.Take(in.Length(nameLen, 1, "NameLen"))));
        const ByteView blob = in.Take(in.Length(dataSize, 1, "DataSize"));
        auto info = std::make_unique<TImageFilePartInfo>();
        info->LoadFromStream(blob);
        info->SetFileName(name);
        images.push_back({ImageKey(name), std::move(info)});
    }

    struct LoadedFile {
        std::string key;
        std::string name;
        std::string md5;
    };
    std::vector<LoadedFile> files;
    const std::size_t fileCount = count("FileCount", kMaxPackageFiles);
    files.reserve(fileCount);
    for (std::size_t i = 0; i < fileCount; ++i) {
        const auto valueLen = in.Little<std::int32_t>();
        const auto nameLen = in.Little<std::int32_t>();
        std::string name(AsChars(in.Take(in.Length(nameLen, 1, "NameLen"))));
        std::string value(AsChars(in.Take(in.Length(valueLen, 1, "ValueLen"))));
        std::string key = FileKey(name);
        files.push_back({std::move(key), std::move(name), std::move(value)});
    }

    // Read and deciphered before any member changes, so an error here still leaves the old tables.
    const auto pwLen = in.Little<std::uint16_t>();
    std::string passWordMd5 = DecryptLiteral(AsChars(in.Take(pwLen)));

    // The tables as the load leaves them, then every library name added to the file table as
    // stored; a name already there aborts the load.
    std::map<std::string, std::string> fileTable = FFileMD5;
    std::map<std::string, std::string> fileNames = FFileNames;
    for (LoadedFile& file : files) {
        // The key is copied here because the next line moves it. When names share a key, the last
        // entry wins.
        fileTable.insert_or_assign(file.key, std::move(file.md5));
        fileNames.insert_or_assign(std::move(file.key), std::move(file.name));
    }
    // Previews FImagePartHash as it will be after the load, with pointers that own nothing. A new
    // library hides an old one with the same key.
    std::map<std::string, const TImageFilePartInfo*> imageTable;
    for (const auto& [key, info] : FImagePartHash)
        imageTable[key] = info.get();
    for (const LoadedImage& image : images)
        imageTable[image.key] = image.info.get();
    // Libraries loaded earlier are in both tables already, so loading again into an object that
    // holds one throws here. The comparison uses the stored spelling, not FileKey: a library
    // "Data\A.wzl" does not clash with the file key "DATA\A.WZL".
    for (const auto& [key, info] : imageTable)
        if (!fileTable.emplace(info->FileName(), info->MD5()).second)
            throw FormatError("the resource package lists \"" + info->FileName() +
                              "\" twice: the name is already in the file table");

    FFileMD5 = std::move(fileTable);
    FFileNames = std::move(fileNames);
    for (LoadedImage& image : images)
        FImagePartHash.insert_or_assign(image.key, std::move(image.info));
    // Must be set before VerifyPassword, which compares against this member.
    FPassWordMD5 = std::move(passWordMd5);

    FInited = true;
    if (!VerifyPassword(password)) {
        FImagePartHash.clear();
        FFileMD5.clear();
        FFileNames.clear();
        FInited = false;
    }
}

// Visits libraries in key order. The callback must not load into this package, as that could
// change the map being walked.
void TMiniResFilePackage::EachImage(const TEnumImagePartProc& proc) const {
    for (const auto& [key, info] : FImagePartHash)
        proc(info->FileName(), *info);
}

bool TMiniResFilePackage::IncludeFile(std::string_view fileName) const {
    return FFileMD5.contains(FileKey(fileName));
}

// With both "WAV\HIT.WAV" and "WAV\HIT.OGG" listed, asking for "Wav\Hit.ogg" gives sfWav. The
// extensions are tried in upper case because the file keys are.
TSoundFormat TMiniResFilePackage::IncludeSoundFile(std::string_view soudFileName) const {
    const std::string name = FileKey(soudFileName);
    if (FFileMD5.contains(ChangeFileExt(name, ".WAV")))
        return TSoundFormat::sfWav;
    if (FFileMD5.contains(ChangeFileExt(name, ".MP3")))
        return TSoundFormat::sfMp3;
    if (FFileMD5.contains(ChangeFileExt(name, ".OGG")))
        return TSoundFormat::sfOgg;
    return TSoundFormat::sfNone;
}

bool TMiniResFilePackage::TryGetImagePartInfo(std::string_view fileName,
                                              TImageFilePartInfo*& partInfo) const {
    const auto it = FImagePartHash.find(ImageKey(fileName));
    if (it == FImagePartHash.end())
        return false;
    // The package keeps ownership; the pointer lasts until the entry is cleared or the package
    // destroyed. On a miss partInfo is left unchanged.
    partInfo = it->second.get();
    return true;
}

// Looks in FFileNames, which is filled from the file section alone, so a name listed only as a
// library gives nullopt.
std::optional<std::string> TMiniResFilePackage::ListedFileName(std::string_view fileName) const {
    const auto it = FFileNames.find(FileKey(fileName));
    if (it == FFileNames.end())
        return std::nullopt;
    return it->second;
}

bool TMiniResFilePackage::VerifyPassword(std::string_view password) const {
    // With checking switched off, the password is accepted without computing a digest.
    return !FCheckPassword || PasswordDigest(password) == FPassWordMD5;
}

} // namespace kelp
