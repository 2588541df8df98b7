/*
 * Converts between a list of records and one part blob, copying bytes when encoding but returning
 * views into the caller's buffer when reading.
 */
#include "format/resources/image_part_file.h"

#include "base/byte_cursor.h"
#include "format/resources/image_library.h"

namespace kelp {

Bytes EncodeImagePart(std::span<const ByteView> records) {
    // Four bytes for the magic and four for each length: records of 10 and 0 bytes take 22.
    std::size_t size = 4;
    for (const ByteView record : records)
        size += 4 + record.size();
    Bytes out;
    out.reserve(size);
    AppendLe(out, kImagePartMagic);
    for (const ByteView record : records) {
        AppendLe(out, static_cast<std::int32_t>(record.size()));
        Append(out, record);
    }
    return out;
}

std::vector<ByteView> ReadImagePart(ByteView part, std::size_t imageCount) {
    if (part.size() < 4 || LoadLe<std::uint32_t>(part.data()) != kImagePartMagic)
        throw FormatError(std::string(kBadPartMessage));
    ByteCursor in(part.subspan(4), "an image part is damaged");
    std::vector<ByteView> records;
    // Ends quietly when under four bytes remain, and ignores whatever follows the last wanted
    // record.
    while (records.size() < imageCount && in.Remaining() >= 4) {
        const auto length = in.Little<std::int32_t>();
        records.push_back(in.Take(in.Length(length, 1, "a record length")));
    }
    return records;
}

} // namespace kelp
