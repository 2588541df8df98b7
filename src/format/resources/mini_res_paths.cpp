/*
 * Turns names from client requests into site addresses and sound file names. Both functions work
 * on the text alone and never look at the disk or the site.
 */
#include "format/resources/mini_res_paths.h"

#include "format/resources/mini_site.h"

#include <charconv>

namespace kelp {

std::string ResourceUrl(std::string_view ASite, std::string_view AName, bool AImagePart) {
    std::string path(AName);
    // the part number the service appended to the library's name
    const std::size_t digits = AName.find_last_not_of("0123456789") + 1;
    // For "Data\Prguse.wzl3" digits is 15, the index of the "3", which splits library name from
    // part number. An image part without trailing digits keeps its own path.
    if (AImagePart && digits < AName.size()) {
        std::int32_t part = 0;
        std::from_chars(AName.data() + digits, AName.data() + AName.size(), part);
        path = SitePartPath(AName.substr(0, digits), part);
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
    // A dot inside a folder name is no extension: "Data.1\Hit" becomes "Data.1\Hit.wav", not
    // "Data.wav".
    const bool hasExtension =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    return std::string(AName.substr(0, hasExtension ? dot : AName.size())) + extension;
}

} // namespace kelp
