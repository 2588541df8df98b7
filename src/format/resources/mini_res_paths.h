#pragma once

// Where the resource site keeps what a micro client asks for (the site's layout itself is in
// mini_site.h; a downloaded ".z" file is read with DecodeZFile there).

#include "format/resources/image_part_info.h"

#include <optional>
#include <string>
#include <string_view>

namespace kelp {

// The site's address of a requested name. An image part "Data\Prguse.wzl3" lies at
// "Data/Prguse/Prguse.wzl3"; any other name ("Wav\Hit.wav.z") lies at its own path. ASite ends
// with "/".
std::string ResourceUrl(std::string_view ASite, std::string_view AName, bool AImagePart);

// AName with its extension replaced by the one of AFormat (".wav", ".mp3", ".ogg"); nullopt for
// sfNone.
std::optional<std::string> SoundFileName(std::string_view AName, TSoundFormat AFormat);

} // namespace kelp
