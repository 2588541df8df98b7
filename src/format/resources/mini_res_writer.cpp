/*
 * Builds packages in the layout that TMiniResFilePackage loads. Part tables are encoded first, as
 * blobs; the body then joins libraries, files and password text, each with its length in front,
 * and the outer function encrypts the digest and compresses the result. A change of field order or
 * width here needs the same change in the loader.
 */
#include "format/resources/mini_res_writer.h"

#include "base/byte_cursor.h"
#include "base/zlib_stream.h"
#include "format/cipher/edcode.h"
#include "format/resources/mini_res_package.h"

#include <limits>

namespace kelp {
namespace {

// The loader reads these lengths as signed 32-bit values, so a larger size would come back
// negative.
std::int32_t Length32(std::size_t size, const char* what) {
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw FormatError(std::string(what) + " is too long for the package");
    return static_cast<std::int32_t>(size);
}

} // namespace

Bytes EncodePartInfoBlob(TWZLDATAFormat format, std::string_view md5, std::int32_t imageCount,
                         std::span<const std::int32_t> partEnds, ByteView dataHeader) {
    if (format != TWZLDATAFormat::wWZL && format != TWZLDATAFormat::wDATA)
        throw FormatError("a part table is for a .wzl or a .data library");
    // The blob stores the digest without a length, so another size would shift every field after
    // it.
    if (md5.size() != kPartInfoMd5Size)
        throw FormatError("a library digest is 32 characters");
    Bytes out;
    AppendLe(out, format == TWZLDATAFormat::wDATA ? kDataPartInfoMagic : kWzlPartInfoMagic);
    Append(out, AsBytes(md5));
    AppendLe(out, imageCount);
    AppendLe(out, Length32(partEnds.size(), "the part table"));
    // The header sits between the part count and the part ends. For a .wzl library a given
    // dataHeader is ignored.
    if (format == TWZLDATAFormat::wDATA) {
        if (dataHeader.size() != kDataHeaderSize)
            throw FormatError("a .data library's header is 80 bytes");
        Append(out, dataHeader);
    }
    for (const std::int32_t end : partEnds)
        AppendLe(out, end);
    return out;
}

std::vector<std::int32_t> EvenPartEnds(std::int32_t imageCount, std::int32_t imagesPerPart) {
    if (imagesPerPart < 1)
        throw FormatError("a part holds at least one image");
    std::vector<std::int32_t> ends;
    // The 64-bit counter cannot overflow when imageCount is near the 32-bit limit. Ten images at
    // four per part give 3, 7, 9; a count of zero or less gives no parts.
    for (std::int64_t first = 0; first < imageCount; first += imagesPerPart)
        ends.push_back(static_cast<std::int32_t>(
            std::min<std::int64_t>(first + imagesPerPart, imageCount) - 1));
    return ends;
}

Bytes EncodeMiniResPackageBody(std::span<const PackageImage> images,
                               std::span<const PackageFile> files, std::string_view pwText) {
    Bytes out;
    AppendLe(out, Length32(images.size(), "the library list"));
    for (const PackageImage& image : images) {
        // The blob's length precedes the name's, while the name's bytes precede the blob's, as the
        // loader expects.
        AppendLe(out, Length32(image.blob.size(), "a part table"));
        AppendLe(out, Length32(image.name.size(), "a name"));
        Append(out, AsBytes(image.name));
        Append(out, image.blob);
    }
    AppendLe(out, Length32(files.size(), "the file list"));
    for (const PackageFile& file : files) {
        AppendLe(out, Length32(file.md5.size(), "a digest"));
        AppendLe(out, Length32(file.name.size(), "a name"));
        Append(out, AsBytes(file.name));
        Append(out, AsBytes(file.md5));
    }
    if (pwText.size() > std::numeric_limits<std::uint16_t>::max())
        throw FormatError("the password text is too long for the package");
    // The cast sets the field's width: this length takes two bytes, the others four.
    AppendLe(out, static_cast<std::uint16_t>(pwText.size()));
    Append(out, AsBytes(pwText));
    return out;
}

Bytes EncodeMiniResPackage(std::span<const PackageImage> images, std::span<const PackageFile> files,
                           std::string_view password, const IvSource& iv) {
    // The digest is encrypted, not the password itself; the loader decrypts it and compares it
    // with the digest of the password it is given.
    const std::string pwText = EncryptLiteral(PasswordDigest(password), iv);
    return ZlibCompressBest(EncodeMiniResPackageBody(images, files, pwText));
}

} // namespace kelp
