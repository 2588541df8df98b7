#pragma once

// The game's image libraries as the launcher writes them: a .wzl file of records with its
// .wzx index, or one .data file whose enciphered header says where its index lies. Records
// are opaque to us; index entries are -1 (not delivered yet), 0 (empty slot) or the record's
// offset in the file.

#include "base/bytes.h"
#include "format/cipher/envelope.h"
#include "format/resources/image_part_info.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kelp {

inline constexpr std::size_t kWzlHeaderSize = 64;
inline constexpr std::size_t kWzxHeaderSize = 48;
inline constexpr std::size_t kPackDataHeaderSize = 72; // plain; kDataHeaderSize on disk
inline constexpr std::size_t kTitleSize = 44;
inline constexpr std::size_t kWzxCountAt = 44;
inline constexpr std::int32_t kMissingImage = -1;
inline constexpr std::int32_t kEmptyImage = 0;
// What a part file starts with.
inline constexpr std::uint32_t kImagePartMagic = 0xCCFFEEDD;
// The title of libraries the launcher creates.
inline constexpr std::string_view kMiniResourceTitle = "KelpGameEngineMiniResource";

struct TWZLImageHeader {
    std::array<std::uint8_t, kTitleSize> Title{}; // length byte, then up to 43 ANSI characters
    std::int32_t IndexCount = 0;
    std::int32_t ColorCount = 0;
    std::int32_t PaletteSize = 0;
    std::int32_t VerFlag = 0;
    std::int32_t VerFlag1 = 0;

    Bytes Encode() const;
    static TWZLImageHeader Decode(ByteView bytes); // at least kWzlHeaderSize bytes
};

// Fields keep their stored bytes, so a header read and written again changes only what the
// caller changed.
struct TPackDataHeader {
    std::array<std::uint8_t, kTitleSize> Title{};
    std::int32_t ImageCount = 0;
    std::int32_t IndexOffSet = 0;
    std::uint16_t XVersion = 0;
    std::array<std::uint8_t, 18> Password{};

    Bytes Encode() const;
    static TPackDataHeader Decode(ByteView bytes); // at least kPackDataHeaderSize bytes
};

// The .wzx header: a title field and the image count.
Bytes EncodeWzxHeader(std::string_view title, std::int32_t imageCount);

class TWMPackageImages {
public:
    // The first 80 bytes, deciphered under the image header password; fewer is a FormatError.
    static TPackDataHeader ReadFileHeader(ByteView stream);
    static TPackDataHeader ReadFileHeader(std::istream& stream);
    // The 80 bytes that begin a .data file.
    static std::array<std::uint8_t, kDataHeaderSize> SealHeader(const TPackDataHeader& header,
                                                                const IvSource& iv = RandomIv);
    // Writes SealHeader at offset 0 of stream.
    static void WriteHeader(std::ostream& stream, const TPackDataHeader& header,
                            const IvSource& iv = RandomIv);
};

} // namespace kelp
