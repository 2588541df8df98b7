#pragma once

// What a resource site serves a micro client's launcher, and where: MiniVer.db at the root,
// Resources/Ping for the speed probe, one file per image-library part beside a folder named
// for the library, and every other file as a ".z" file. Names are Windows-style relative
// paths; the launcher turns backslashes into slashes after the site's address.

#include "base/bytes.h"
#include "base/zlib_stream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelp {

inline constexpr std::string_view kPackageFileName = "MiniVer.db";
inline constexpr std::string_view kPingPath = "Resources\\Ping";

// "Data\Prguse.wzl", 3 -> "Data\Prguse\Prguse.wzl3", as the launcher asks for part 3.
std::string SitePartPath(std::string_view libraryName, std::int32_t part);
// "Map\0.map" -> "Map\0.map.z"; a sound's extension is lower-cased ("Wav\Hit.OGG" ->
// "Wav\Hit.ogg.z"), as the launcher spells it when it picks a sound's format.
std::string SiteFilePath(std::string_view fileName);
bool IsSoundFile(std::string_view fileName);

// A ".z" file: 36 bytes the launcher skips (ours: "KLZ1", the plain size as 64 bits, the raw
// MD5 of the plain bytes, 8 zero bytes), then a zlib stream of the file.
inline constexpr std::size_t kZHeadSize = 36;
Bytes EncodeZFile(ByteView plain);
// Skips the 36 bytes unread, as the launcher does, and inflates the rest; FormatError when it
// is shorter, damaged, or inflates past maxSize.
Bytes DecodeZFile(ByteView zFile, std::size_t maxSize = kMaxInflatedSize);

} // namespace kelp
