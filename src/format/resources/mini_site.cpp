/*
 * Defines how the site names its files and wraps their content. Library parts get a folder of
 * their own, other files a ".z" suffix, and a .z file is a fixed-size head followed by a zlib
 * stream. Paths keep Windows separators here; ResourceUrl turns them into slashes.
 */
#include "format/resources/mini_site.h"

#include "base/byte_cursor.h"
#include "base/file_name.h"
#include "base/format_error.h"
#include "base/md5.h"
#include "base/zlib_stream.h"

#include <algorithm>

namespace kelp {
namespace {

constexpr std::string_view kZMagic = "KLZ1";

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through unaltered.
std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::string SitePartPath(std::string_view libraryName, std::int32_t part) {
    const std::size_t slash = libraryName.find_last_of("\\/");
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view{} : libraryName.substr(0, slash + 1);
    const std::string_view file =
        slash == std::string_view::npos ? libraryName : libraryName.substr(slash + 1);
    // Taken from the file part alone, so a dot in the folder cannot count.
    const std::string_view extension = ExtractFileExt(file);
    const std::string_view stem = file.substr(0, file.size() - extension.size());
    return std::string(folder) + std::string(stem) + "\\" + std::string(file) +
           std::to_string(part);
}

bool IsSoundFile(std::string_view fileName) {
    const std::string extension = LowerAscii(ExtractFileExt(fileName));
    return extension == ".wav" || extension == ".mp3" || extension == ".ogg";
}

std::string SiteFilePath(std::string_view fileName) {
    // Only the extension is lower-cased, matching what SoundFileName produces: "Wav\Hit.WAV"
    // becomes "Wav\Hit.wav.z".
    if (IsSoundFile(fileName))
        return ChangeFileExt(fileName, LowerAscii(ExtractFileExt(fileName))) + ".z";
    return std::string(fileName) + ".z";
}

Bytes EncodeZFile(ByteView plain) {
    Bytes out;
    Append(out, AsBytes(kZMagic));
    AppendLe(out, static_cast<std::uint64_t>(plain.size()));
    const Md5Digest digest = Md5Of(plain);
    Append(out, digest);
    // Magic, size and digest take 4 + 8 + 16 = 28 bytes; zeros fill the head up to 36, where
    // decoding starts to inflate.
    out.resize(kZHeadSize, 0);
    Append(out, ZlibCompressBest(plain));
    return out;
}

Bytes DecodeZFile(ByteView zFile, std::size_t maxSize) {
    if (zFile.size() < kZHeadSize)
        throw FormatError("a .z file is shorter than its 36-byte head");
    return ZlibDecompress(zFile.subspan(kZHeadSize), maxSize);
}

} // namespace kelp
