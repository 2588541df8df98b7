/*
 * Turns a part-information blob into a table of image ranges and keeps a download state and
 * request time for each part. LoadFromStream replaces the table and both state vectors, so it must
 * not run while other threads use the accessors; after it, only the single atomic values change.
 * Image numbers lead to parts through GetIndexPart, and parts lead back to their ranges through
 * GetPartIndex.
 */
#include "format/resources/image_part_info.h"

#include "base/byte_cursor.h"
#include "base/tick_count.h"

#include <algorithm>
#include <ostream>

namespace kelp {

void TImageFilePartInfo::LoadFromStream(ByteView blob) {
    ByteCursor in(blob, "an image library's part table is damaged");
    const auto magic = in.Little<std::uint32_t>();
    if (magic != kWzlPartInfoMagic && magic != kDataPartInfoMagic)
        return;
    const ByteView md5 = in.Take(kPartInfoMd5Size);
    const auto imageCount = in.Little<std::int32_t>();
    const auto partCount = in.Little<std::int32_t>();
    if (imageCount < 0)
        in.Fail("ImageCount is negative");
    // Stays all zeros for a .wzl library, whose blob carries no header.
    std::array<std::uint8_t, kDataHeaderSize> header{};
    if (magic == kDataPartInfoMagic) {
        const ByteView h = in.Take(kDataHeaderSize);
        std::copy(h.begin(), h.end(), header.begin());
    }
    const std::size_t parts = in.Length(partCount, 4, "PartCount");
    std::vector<TPartStartEnd> table(parts);
    std::int32_t first = 0;
    for (std::size_t p = 0; p < parts; ++p) {
        // Only the ends are stored; each start is the previous end plus one. For 25 images, ends
        // 9, 19 and 24 give 0..9, 10..19 and 20..24.
        const auto end = in.Little<std::int32_t>();
        if (end < first || end >= imageCount)
            in.Fail("part " + std::to_string(p) + " ends at " + std::to_string(end) + ", outside " +
                    std::to_string(first) + " .. " + std::to_string(imageCount - 1));
        table[p] = {first, end};
        first = end + 1;
    }
    // A table with no parts is accepted even when there are images.
    if (parts > 0 && first != imageCount)
        in.Fail("the last part ends before the last image");

    // Members change only from here on, after the last check, so a damaged blob leaves the old
    // values in place.
    FMD5.assign(AsChars(md5));
    FImageCount = imageCount;
    FFormat = magic == kDataPartInfoMagic ? TWZLDATAFormat::wDATA : TWZLDATAFormat::wWZL;
    FDataHeader = header;
    FPartStartEnd = std::move(table);
    // Atomics cannot be copied or moved one by one, so new vectors are built at full size; states
    // start as psEmpty and times as 0.
    FPartDownState = std::vector<std::atomic<TPartState>>(parts);
    FPartRequestTime = std::vector<std::atomic<std::uint32_t>>(parts);
    FPartCount = partCount;
}

std::int32_t TImageFilePartInfo::GetIndexPart(std::int32_t index) const {
    if (index < 0 || index >= FImageCount || FPartStartEnd.empty())
        return 0;
    // Finds the first part whose end is not below index: with ends 9, 19 and 24, image 10 is in
    // part 1. The last end is ImageCount - 1, so the search cannot run off the table.
    const auto it = std::lower_bound(
        FPartStartEnd.begin(), FPartStartEnd.end(), index,
        [](const TPartStartEnd& part, std::int32_t i) { return part.EndIndex < i; });
    return static_cast<std::int32_t>(it - FPartStartEnd.begin());
}

bool TImageFilePartInfo::GetPartIndex(std::int32_t part, std::int32_t& startIndex,
                                      std::int32_t& endIndex) const {
    // On false both outputs keep their earlier values.
    if (part < 0 || part >= FPartCount)
        return false;
    startIndex = FPartStartEnd[static_cast<std::size_t>(part)].StartIndex;
    endIndex = FPartStartEnd[static_cast<std::size_t>(part)].EndIndex;
    return true;
}

TPartState TImageFilePartInfo::GetPartState(std::int32_t index) const {
    if (index < 0 || index >= FPartCount)
        return TPartState::psError;
    // Relaxed order keeps the value whole but orders no other memory: seeing a state says nothing
    // about data another thread wrote before setting it.
    return FPartDownState[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

void TImageFilePartInfo::SetPartStat(std::int32_t index, TPartState value) {
    if (index >= 0 && index < FPartCount)
        FPartDownState[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

std::uint32_t TImageFilePartInfo::GetPartRequestTime(std::int32_t partIndex) const {
    if (partIndex < 0 || partIndex >= FPartCount)
        return TickCount();
    return FPartRequestTime[static_cast<std::size_t>(partIndex)].load(std::memory_order_relaxed);
}

void TImageFilePartInfo::SetPartRequestTime(std::int32_t partIndex, std::uint32_t time) {
    if (partIndex >= 0 && partIndex < FPartCount)
        FPartRequestTime[static_cast<std::size_t>(partIndex)].store(time,
                                                                    std::memory_order_relaxed);
}

void TImageFilePartInfo::writeDataHeader(std::ostream& stream) const {
    stream.seekp(0);
    stream.write(reinterpret_cast<const char*>(FDataHeader.data()),
                 static_cast<std::streamsize>(FDataHeader.size()));
}

} // namespace kelp
