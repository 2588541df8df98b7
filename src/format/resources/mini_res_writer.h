#pragma once

// Writing a resource version package, the counterpart of TMiniResFilePackage's loader; only
// our builder and tests write packages.

#include "base/bytes.h"
#include "format/cipher/envelope.h"
#include "format/resources/image_part_info.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// A part-information blob. partEnds holds each part's last image index; dataHeader (80 bytes)
// is written for a .data library only.
Bytes EncodePartInfoBlob(TWZLDATAFormat format, std::string_view md5, std::int32_t imageCount,
                         std::span<const std::int32_t> partEnds, ByteView dataHeader = {});

// The ends of parts of imagesPerPart images each, the last one shorter.
std::vector<std::int32_t> EvenPartEnds(std::int32_t imageCount, std::int32_t imagesPerPart);

struct PackageImage {
    std::string name; // UTF-8, as stored
    Bytes blob;
};
struct PackageFile {
    std::string name;
    std::string md5;
};

// The three sections, zlib-compressed as MiniVer.db is stored and served. The password's
// digest goes into section 3 under the literal key.
Bytes EncodeMiniResPackage(std::span<const PackageImage> images, std::span<const PackageFile> files,
                           std::string_view password, const IvSource& iv = RandomIv);
// The same with the deciphered section 3 given as it is, for tests of damaged packages.
Bytes EncodeMiniResPackageBody(std::span<const PackageImage> images,
                               std::span<const PackageFile> files, std::string_view pwText);

} // namespace kelp
