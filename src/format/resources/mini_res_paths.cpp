#include "format/resources/mini_res_paths.h"

#include "base/format_error.h"
#include "base/zlib_stream.h"

namespace kelp {

namespace {

constexpr std::size_t kZHeader = 36;

} // namespace

std::string ResourceUrl(std::string_view ASite, std::string_view AName, bool AImagePart) {
    std::string path(AName);
    if (AImagePart) {
        // directory + n + "/" + n + x, n the bare name and x the extension with its part number
        const std::size_t slash = AName.find_last_of("\\/");
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        const std::size_t dot = AName.rfind('.');
        const std::size_t end = dot == std::string_view::npos || dot < start ? AName.size() : dot;
        const std::string_view bare = AName.substr(start, end - start);
        path = std::string(AName.substr(0, start)) + std::string(bare) + "/" + std::string(bare) +
               std::string(AName.substr(end));
    }
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return std::string(ASite) + path;
}

std::optional<std::string> SoundFileName(std::string_view AName, TSoundFormat AFormat) {
    const char* extension = nullptr;
    switch (AFormat) {
    case TSoundFormat::sfWav:
        extension = ".wav";
        break;
    case TSoundFormat::sfMp3:
        extension = ".mp3";
        break;
    case TSoundFormat::sfOgg:
        extension = ".ogg";
        break;
    default:
        return std::nullopt;
    }
    const std::size_t slash = AName.find_last_of("\\/");
    const std::size_t dot = AName.rfind('.');
    const bool hasExtension =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    return std::string(AName.substr(0, hasExtension ? dot : AName.size())) + extension;
}

Bytes ResourceFileContent(ByteView AZFile, std::size_t AMaxSize) {
    if (AZFile.size() < kZHeader)
        throw FormatError("a .z file shorter than its " + std::to_string(kZHeader) +
                          "-byte header");
    return ZlibDecompress(AZFile.subspan(kZHeader), AMaxSize);
}

} // namespace kelp
