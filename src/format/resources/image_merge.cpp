#include "format/resources/image_merge.h"

#include "base/byte_cursor.h"
#include "base/file_name.h"
#include "format/resources/image_library.h"
#include "format/resources/image_part_file.h"
#include "format/resources/library_file.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace fs = std::filesystem;

namespace kelp {
namespace {

// Index entries are read and written this many at a time, so a huge library costs no memory.
constexpr std::size_t kIndexChunk = std::size_t{1} << 14;
constexpr auto kLargestOffset =
    static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// Whether any entry of images first .. first + count - 1 is other than -1; entries beyond the
// end of the file read as 0.
bool AnyPresent(const LibraryFile& file, std::uint64_t indexAt, std::size_t first,
                std::size_t count) {
    Bytes chunk;
    for (std::size_t done = 0; done < count; done += kIndexChunk) {
        const std::size_t n = std::min(kIndexChunk, count - done);
        chunk.assign(n * 4, 0);
        file.ReadAt(indexAt + 4 * (first + done), chunk);
        for (std::size_t i = 0; i < n; ++i)
            if (LoadLe<std::int32_t>(chunk.data() + 4 * i) != kMissingImage)
                return true;
    }
    return false;
}

// Writes count entries from at, valueOf giving each. The entries of one part go in one write
// (once): a part whose entries were written in halves would count as present with half its
// images missing.
void WriteIndex(LibraryFile& file, std::uint64_t at, std::size_t count,
                const std::function<std::int32_t(std::size_t)>& valueOf, bool once) {
    Bytes chunk;
    for (std::size_t i = 0; i < count; i += kIndexChunk) {
        const std::size_t n = std::min(kIndexChunk, count - i);
        chunk.resize(n * 4);
        for (std::size_t k = 0; k < n; ++k)
            StoreLe(chunk.data() + 4 * k, valueOf(i + k));
        if (once)
            file.WriteAtOnce(at + 4 * i, chunk);
        else
            file.WriteAt(at + 4 * i, chunk);
    }
}

// A .wzx with its header and every entry -1.
void CreateEmptyWzx(const fs::path& file, std::int32_t imageCount) {
    const Bytes header = EncodeWzxHeader("", imageCount);
    Bytes missing(std::min<std::size_t>(kIndexChunk, static_cast<std::size_t>(imageCount)) * 4,
                  0xFF);
    std::vector<ByteView> pieces{header};
    for (auto left = static_cast<std::size_t>(imageCount); left > 0;) {
        const std::size_t n = std::min(left, kIndexChunk);
        pieces.push_back(ByteView(missing).first(n * 4));
        left -= n;
    }
    CreateFileWhole(file, pieces);
}

Bytes NewWzlHeader(std::int32_t imageCount) {
    TWZLImageHeader header;
    header.Title[0] = static_cast<std::uint8_t>(kMiniResourceTitle.size());
    std::copy(kMiniResourceTitle.begin(), kMiniResourceTitle.end(), header.Title.begin() + 1);
    header.IndexCount = imageCount;
    return header.Encode();
}

void RequireAddressable(std::uint64_t end) {
    if (end > kLargestOffset)
        throw FormatError("the library would grow to " + std::to_string(end) +
                          " bytes, beyond what its 32-bit offsets reach");
}

// Where each record of the part goes when the records are appended from end: its offset, or 0
// for an empty slot.
struct Placement {
    std::vector<ByteView> pieces;
    std::vector<std::int32_t> entries; // images after these are empty slots
    std::uint64_t bytes = 0;
};

Placement Place(const std::vector<ByteView>& records, std::uint64_t end) {
    Placement out;
    out.entries.reserve(records.size());
    for (const ByteView record : records) {
        if (record.empty()) {
            out.entries.push_back(kEmptyImage);
            continue;
        }
        RequireAddressable(end + out.bytes + record.size());
        out.entries.push_back(static_cast<std::int32_t>(end + out.bytes));
        out.pieces.push_back(record);
        out.bytes += record.size();
    }
    return out;
}

bool MergeWzl(const GamePathResolver& game, std::string_view fileName, const fs::path& library,
              std::size_t start, std::size_t count, std::int32_t imageCount,
              const std::vector<ByteView>& records) {
    const fs::path indexPath = game.Resolve(ChangeFileExt(fileName, ".wzx"));
    // The index first: a .wzl without its .wzx is repaired by the next merge, a stale .wzx
    // beside a new .wzl would not be.
    const bool isNew = !fs::exists(library);
    if (isNew || !fs::exists(indexPath))
        CreateEmptyWzx(indexPath, imageCount);
    if (isNew) {
        const Bytes header = NewWzlHeader(imageCount);
        const ByteView pieces[] = {header};
        CreateFileWhole(library, pieces);
    }
    LibraryFile wzl(library);
    LibraryFile wzx(indexPath);
    if (AnyPresent(wzx, kWzxHeaderSize, start, count))
        return false;
    const std::uint64_t end = wzl.Size();
    const Placement placed = Place(records, end);
    wzl.WriteAt(end, placed.pieces);
    WriteIndex(
        wzx, kWzxHeaderSize + 4 * start, count,
        [&](std::size_t k) { return k < placed.entries.size() ? placed.entries[k] : kEmptyImage; },
        true);
    // A short index grows to its full length; the entries it lacked stay empty slots.
    const std::uint64_t full = kWzxHeaderSize + 4 * static_cast<std::uint64_t>(imageCount);
    if (wzx.Size() < full)
        wzx.Truncate(full);
    return true;
}

bool MergeData(const fs::path& library, std::size_t start, std::size_t count,
               std::int32_t imageCount, const std::vector<ByteView>& records, ByteView headerStream,
               const IvSource& iv) {
    const std::uint64_t indexBytes = 4 * static_cast<std::uint64_t>(imageCount);
    // A header whose IndexOffSet is 0 marks a library whose index is not written yet; the
    // real offset goes in last, after the records and the index it points at.
    bool isNew = !fs::exists(library);
    TPackDataHeader header;
    if (isNew) {
        header = TWMPackageImages::ReadFileHeader(headerStream);
        header.IndexOffSet = 0;
        const auto sealed = TWMPackageImages::SealHeader(header, iv);
        const ByteView pieces[] = {sealed};
        CreateFileWhole(library, pieces);
    }
    LibraryFile data(library);
    if (!isNew) {
        std::array<std::uint8_t, kDataHeaderSize> raw{};
        if (data.ReadAt(0, raw) < raw.size())
            throw FormatError(library.string() + " is shorter than a .data header");
        header = TWMPackageImages::ReadFileHeader(raw);
        const std::uint64_t size = data.Size();
        // An index that starts inside the header (an interrupted first merge leaves 0 there)
        // or does not fit the file is cut short: the library starts again, as a new one would,
        // from the package's header when there is one (this header may be damage too).
        if (header.IndexOffSet < static_cast<std::int32_t>(kDataHeaderSize) ||
            static_cast<std::uint64_t>(header.IndexOffSet) + indexBytes > size) {
            if (headerStream.size() >= kDataHeaderSize)
                header = TWMPackageImages::ReadFileHeader(headerStream);
            header.IndexOffSet = 0;
            data.WriteAtOnce(0, TWMPackageImages::SealHeader(header, iv));
            data.Truncate(kDataHeaderSize);
            isNew = true;
        } else if (AnyPresent(data, static_cast<std::uint64_t>(header.IndexOffSet), start, count)) {
            return false;
        }
    }
    const std::uint64_t end = data.Size();
    const Placement placed = Place(records, end);
    const auto entryOf = [&](std::size_t k) {
        return k < placed.entries.size() ? placed.entries[k] : kEmptyImage;
    };
    if (!isNew) {
        data.WriteAt(end, placed.pieces);
        WriteIndex(data, static_cast<std::uint64_t>(header.IndexOffSet) + 4 * start, count, entryOf,
                   true);
        return true;
    }
    const std::uint64_t indexAt = end + placed.bytes;
    RequireAddressable(indexAt + indexBytes);
    data.WriteAt(end, placed.pieces);
    // Any part of it may be lost to an interruption: the header still says there is none.
    WriteIndex(
        data, indexAt, static_cast<std::size_t>(imageCount),
        [&](std::size_t i) {
            return i >= start && i - start < count ? entryOf(i - start) : kMissingImage;
        },
        false);
    header.IndexOffSet = static_cast<std::int32_t>(indexAt);
    data.WriteAtOnce(0, TWMPackageImages::SealHeader(header, iv));
    return true;
}

} // namespace

bool MergeImagePart(const GamePathResolver& game, std::string_view fileName,
                    std::int32_t startIndex, std::int32_t endIndex, std::int32_t imageCount,
                    TWZLDATAFormat format, ByteView partStream, ByteView headerStream,
                    const IvSource& iv) {
    if (format != TWZLDATAFormat::wWZL && format != TWZLDATAFormat::wDATA)
        throw FormatError("a library of unknown format cannot take parts");
    if (startIndex < 0 || startIndex > endIndex || endIndex >= imageCount)
        throw FormatError("part " + std::to_string(startIndex) + ".." + std::to_string(endIndex) +
                          " lies outside a library of " + std::to_string(imageCount) + " images");
    const std::size_t headerSize =
        format == TWZLDATAFormat::wWZL ? kWzxHeaderSize : kDataHeaderSize;
    RequireAddressable(headerSize + 4 * static_cast<std::uint64_t>(imageCount));
    const auto start = static_cast<std::size_t>(startIndex);
    const auto count = static_cast<std::size_t>(endIndex - startIndex) + 1;
    // Checked before any file is created: a bad part leaves the game folder as it was.
    const std::vector<ByteView> records = ReadImagePart(partStream, count);
    if (format == TWZLDATAFormat::wDATA && headerStream.size() < kDataHeaderSize &&
        !fs::exists(game.Resolve(fileName)))
        throw FormatError("a new .data library needs its 80-byte header");

    const fs::path library = game.Resolve(fileName);
    fs::create_directories(library.parent_path());
    if (format == TWZLDATAFormat::wWZL)
        return MergeWzl(game, fileName, library, start, count, imageCount, records);
    return MergeData(library, start, count, imageCount, records, headerStream, iv);
}

} // namespace kelp
