#pragma once

// Enumerations of the server-list document. Documents store them by identifier, so the
// identifiers stay exactly as written, "dt360NetDisk" included.

#include <cstdint>
#include <string_view>

namespace kelp {

// Default game resolution handed to the game client.
enum class TDisplaySize : std::uint8_t { dsNormal = 0, ds1024 = 1, ds800 = 2 };
inline constexpr std::string_view kDisplaySizeIdentifiers[] = {"dsNormal", "ds1024", "ds800"};

// Where an update item or the launcher's newer version is downloaded from.
enum class TupDownKind : std::uint8_t {
    dkHttp = 0,
    dkBAIDUNetDisk = 1,
    dt360NetDisk = 2,
    dkFtp = 3,
    dkAlbum = 4,
};
inline constexpr std::string_view kUpDownKindIdentifiers[] = {"dkHttp", "dkBAIDUNetDisk",
                                                              "dt360NetDisk", "dkFtp", "dkAlbum"};

// When an update item is fetched: first at start, right after those, or only on demand.
enum class TutDownType : std::uint8_t { dtSystem = 0, dtBackground = 1, dtDownIfNeed = 2 };
inline constexpr std::string_view kDownTypeIdentifiers[] = {"dtSystem", "dtBackground",
                                                            "dtDownIfNeed"};

} // namespace kelp
