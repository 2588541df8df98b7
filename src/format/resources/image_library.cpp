/*
 * Encodes and decodes the fixed headers of the game's image libraries. The .wzl and .wzx headers
 * are handled as plain bytes, while a .data header is laid out in 72 bytes and then enciphered
 * into the 80 that stand on disk. SealHeader and WriteHeader go from struct to disk, the two
 * ReadFileHeader overloads come back, and both directions pass through TPackDataHeader. Titles and
 * passwords in the decoded structs are copied as raw bytes, without text conversion.
 */
#include "format/resources/image_library.h"

#include "base/ansi_text.h"
#include "base/byte_cursor.h"
#include "format/cipher/edcode.h"
#include "format/cipher/fixed_keys.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace kelp {
namespace {

// The title fills bytes 0 to 43, so the count follows it directly.
constexpr std::size_t kCountAt = 44;

void RequireSize(ByteView bytes, std::size_t size, const char* what) {
    if (bytes.size() < size)
        throw FormatError(std::string(what) + " needs " + std::to_string(size) + " bytes, got " +
                          std::to_string(bytes.size()));
}

} // namespace

Bytes TWZLImageHeader::Encode() const {
    Bytes out(kWzlHeaderSize, 0);
    std::copy(Title.begin(), Title.end(), out.begin());
    // StoreLe takes its width from the field's type: five 32-bit fields from 44 on end at 64, the
    // whole header. Changing a member's type would change the layout.
    StoreLe(out.data() + kCountAt, IndexCount);
    StoreLe(out.data() + 48, ColorCount);
    StoreLe(out.data() + 52, PaletteSize);
    StoreLe(out.data() + 56, VerFlag);
    StoreLe(out.data() + 60, VerFlag1);
    return out;
}

TWZLImageHeader TWZLImageHeader::Decode(ByteView bytes) {
    RequireSize(bytes, kWzlHeaderSize, "a .wzl header");
    TWZLImageHeader h;
    std::copy_n(bytes.begin(), kTitleSize, h.Title.begin());
    h.IndexCount = LoadLe<std::int32_t>(bytes.data() + kCountAt);
    h.ColorCount = LoadLe<std::int32_t>(bytes.data() + 48);
    h.PaletteSize = LoadLe<std::int32_t>(bytes.data() + 52);
    h.VerFlag = LoadLe<std::int32_t>(bytes.data() + 56);
    h.VerFlag1 = LoadLe<std::int32_t>(bytes.data() + 60);
    return h;
}

Bytes TPackDataHeader::Encode() const {
    Bytes out(kPackDataHeaderSize, 0);
    std::copy(Title.begin(), Title.end(), out.begin());
    StoreLe(out.data() + kCountAt, ImageCount);
    StoreLe(out.data() + 48, IndexOffSet);
    // Two bytes wide, unlike its neighbours, so the 18 password bytes start at 54 and end the
    // header at 72.
    StoreLe(out.data() + 52, XVersion);
    std::copy(Password.begin(), Password.end(), out.begin() + 54);
    return out;
}

TPackDataHeader TPackDataHeader::Decode(ByteView bytes) {
    RequireSize(bytes, kPackDataHeaderSize, "a .data header");
    TPackDataHeader h;
    std::copy_n(bytes.begin(), kTitleSize, h.Title.begin());
    h.ImageCount = LoadLe<std::int32_t>(bytes.data() + kCountAt);
    h.IndexOffSet = LoadLe<std::int32_t>(bytes.data() + 48);
    h.XVersion = LoadLe<std::uint16_t>(bytes.data() + 52);
    std::copy_n(bytes.begin() + 54, h.Password.size(), h.Password.begin());
    return h;
}

Bytes EncodeWzxHeader(std::string_view title, std::int32_t imageCount) {
    Bytes out(kWzxHeaderSize, 0);
    // The span covers just the title field, its length byte included, so a title has room for 43
    // bytes of text and cannot run into the count.
    WriteShortString(std::span<std::uint8_t>(out.data(), kTitleSize), title);
    StoreLe(out.data() + kWzxCountAt, imageCount);
    return out;
}

TPackDataHeader TWMPackageImages::ReadFileHeader(ByteView stream) {
    // Checked before first(), which must not be asked for more bytes than the view holds.
    RequireSize(stream, kDataHeaderSize, "a .data file");
    const Bytes plain = DecryptBuffer(stream.first(kDataHeaderSize), keys::kImageHeaderPassword);
    return TPackDataHeader::Decode(plain);
}

// Reads from the stream's current position, so the caller must have placed it at the start of the
// header. After a short read gcount() passes on just the bytes that arrived, and the other
// overload raises FormatError; the stream then keeps its eof and fail state.
TPackDataHeader TWMPackageImages::ReadFileHeader(std::istream& stream) {
    std::array<std::uint8_t, kDataHeaderSize> bytes{};
    stream.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return ReadFileHeader(ByteView(bytes.data(), static_cast<std::size_t>(stream.gcount())));
}

std::array<std::uint8_t, kDataHeaderSize>
TWMPackageImages::SealHeader(const TPackDataHeader& header, const IvSource& iv) {
    const Bytes sealed = EncryptBuffer(header.Encode(), keys::kImageHeaderPassword, iv);
    // The copy below trusts this length: a longer result would run past the array, and a shorter
    // one would leave zeros at its end.
    if (sealed.size() != kDataHeaderSize)
        throw FormatError("a sealed .data header is not 80 bytes");
    std::array<std::uint8_t, kDataHeaderSize> out{};
    std::copy(sealed.begin(), sealed.end(), out.begin());
    return out;
}

void TWMPackageImages::WriteHeader(std::ostream& stream, const TPackDataHeader& header,
                                   const IvSource& iv) {
    // Sealed before the stream is touched, so a failure while enciphering leaves position and
    // contents as they were. Afterwards the write position is 80, and a caller appending records
    // must seek again.
    const auto sealed = SealHeader(header, iv);
    stream.seekp(0);
    if (!stream.write(reinterpret_cast<const char*>(sealed.data()), sealed.size()))
        throw FormatError("cannot write the .data header");
}

} // namespace kelp
