/*
 * Reads the index of an image library once, in the constructor, so that later questions about
 * entries and record positions are answered from memory. The constructor fills entries_ and a
 * sorted boundaries_ list; Record takes an entry as the offset and the next boundary as the end,
 * and ReadRecord hands that span to ReadAt. ReadAt opens the library on first use and keeps the
 * stream, so const reads share one file position: do not read through one reader from two threads
 * at once.
 */
#include "format/resources/image_library_reader.h"

#include "base/byte_cursor.h"
#include "base/file_name.h"
#include "base/format_error.h"
#include "base/game_path.h"
#include "base/text_compare.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace kelp {
namespace {

// A read that gets fewer bytes than asked fails the stream, so a file too short for its header
// ends in a FormatError, not in a half-filled buffer.
Bytes ReadRange(const fs::path& file, std::uint64_t offset, std::uint64_t length) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw FormatError("cannot open " + file.string());
    Bytes out(static_cast<std::size_t>(length));
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length)))
        throw FormatError("cannot read " + std::to_string(length) + " bytes at " +
                          std::to_string(offset) + " of " + file.string());
    return out;
}

// The file beside library with the given extension, matching an existing name regardless of
// ASCII case.
fs::path Sibling(const fs::path& library, std::string_view extension) {
    const std::string name = ChangeFileExt(library.filename().string(), extension);
    // A bare file name has an empty parent path, which cannot be searched as a folder; "." stands
    // in for it.
    const fs::path folder = library.parent_path().empty() ? fs::path(".") : library.parent_path();
    // Without a match the expected name is returned all the same, and the constructor's file_size
    // call then throws for it.
    return FindIgnoringCase(folder, name).value_or(library.parent_path() / name);
}

std::vector<std::int32_t> ReadEntries(const fs::path& file, std::uint64_t at, std::size_t count) {
    const Bytes raw = ReadRange(file, at, 4 * static_cast<std::uint64_t>(count));
    std::vector<std::int32_t> entries(count);
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = LoadLe<std::int32_t>(raw.data() + 4 * i);
    return entries;
}

} // namespace

ImageLibraryReader::ImageLibraryReader(const fs::path& library)
    : library_(library) {
    librarySize_ = fs::file_size(library);
    if (SameText(ExtractFileExt(library.filename().string()), ".data")) {
        format_ = TWZLDATAFormat::wDATA;
        index_ = library;
        dataHeader_ = TWMPackageImages::ReadFileHeader(ReadRange(library, 0, kDataHeaderSize));
        imageCount_ = dataHeader_->ImageCount;
        recordsFrom_ = kDataHeaderSize;
        // Offset and size are widened to 64 bits because four times a large image count overflows
        // 32 bits.
        const std::int64_t at = dataHeader_->IndexOffSet;
        const std::int64_t bytes = 4 * static_cast<std::int64_t>(std::max(imageCount_, 0));
        // The index must start after the 80-byte header and end within the file: 100 images at
        // offset 5000 need a file of at least 5400 bytes. Otherwise entries_ stays empty and the
        // region stays 0 .. 0.
        indexFits_ = imageCount_ >= 0 && at >= static_cast<std::int64_t>(kDataHeaderSize) &&
                     at + bytes <= static_cast<std::int64_t>(librarySize_);
        if (indexFits_) {
            indexFrom_ = static_cast<std::uint64_t>(at);
            indexTo_ = static_cast<std::uint64_t>(at + bytes);
            entries_ = ReadEntries(library, indexFrom_, static_cast<std::size_t>(imageCount_));
        }
    } else {
        format_ = TWZLDATAFormat::wWZL;
        index_ = Sibling(library, ".wzx");
        wzlHeader_ = TWZLImageHeader::Decode(ReadRange(library, 0, kWzlHeaderSize));
        recordsFrom_ = kWzlHeaderSize;
        const std::uint64_t indexSize = fs::file_size(index_);
        // A .wzx shorter than its header is accepted: the image count then stays 0 and no entries
        // are read.
        wzxHeader_ = ReadRange(index_, 0, std::min<std::uint64_t>(indexSize, kWzxHeaderSize));
        if (wzxHeader_.size() == kWzxHeaderSize)
            imageCount_ = LoadLe<std::int32_t>(wzxHeader_.data() + kWzxCountAt);
        // The division drops a torn last entry: 10 bytes after the header hold 2 entries. Taking
        // the smaller of this and the declared count keeps a false count from sizing the buffer.
        const std::uint64_t held =
            indexSize > kWzxHeaderSize ? (indexSize - kWzxHeaderSize) / 4 : 0;
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(held, static_cast<std::uint64_t>(std::max(imageCount_, 0))));
        entries_ = ReadEntries(index_, kWzxHeaderSize, count);
    }
    // Values of 0 and -1 mark slots without a record, so they must not become boundaries.
    for (const std::int32_t e : entries_)
        if (e > 0)
            boundaries_.push_back(static_cast<std::uint64_t>(e));
    // Stays out for a .wzl library, whose index is another file and whose region is 0 .. 0.
    if (indexTo_ > indexFrom_) {
        boundaries_.push_back(indexFrom_);
        boundaries_.push_back(indexTo_);
    }
    // The end of the file closes the last record and guarantees that Record finds a boundary above
    // any offset it accepts.
    boundaries_.push_back(librarySize_);
    std::sort(boundaries_.begin(), boundaries_.end());
    boundaries_.erase(std::unique(boundaries_.begin(), boundaries_.end()), boundaries_.end());
}

std::int32_t ImageLibraryReader::Entry(std::int32_t index) const {
    if (index < 0 || index >= imageCount_)
        throw FormatError("image " + std::to_string(index) + " is outside the library");
    const auto i = static_cast<std::size_t>(index);
    // An image that the header counts but the index lacks is an empty slot, not an error.
    return i < entries_.size() ? entries_[i] : kEmptyImage;
}

ImageLibraryCounts ImageLibraryReader::Counts() const {
    ImageLibraryCounts counts;
    for (const std::int32_t e : entries_) {
        if (e == kMissingImage)
            ++counts.missing;
        else if (e == kEmptyImage)
            ++counts.empty;
        else
            ++counts.present;
    }
    // Only a .wzl library has its lacking entries added; a .data library whose index does not fit
    // reports zero for all three counts.
    if (imageCount_ > 0 && static_cast<std::size_t>(imageCount_) > entries_.size() &&
        format_ == TWZLDATAFormat::wWZL)
        counts.empty += static_cast<std::size_t>(imageCount_) - entries_.size();
    return counts;
}

ImageRecordSpan ImageLibraryReader::Record(std::int32_t index) const {
    const std::int32_t e = Entry(index);
    if (e == kEmptyImage)
        return {};
    const auto offset = static_cast<std::uint64_t>(e);
    // The sign is tested first because a negative entry has already wrapped to a huge unsigned
    // offset.
    if (e < 0 || offset < recordsFrom_ || offset >= librarySize_ ||
        (offset >= indexFrom_ && offset < indexTo_))
        throw FormatError(
            "image " + std::to_string(index) + " of " + library_.string() +
            (e == kMissingImage ? " is not in the library" : " points outside its records"));
    // The offset is itself a boundary, so the search must be for a strictly greater one. With
    // boundaries 80, 500 and 900, offset 80 gives 420 bytes and offset 500 gives 400.
    const auto next = std::upper_bound(boundaries_.begin(), boundaries_.end(), offset);
    return {offset, *next - offset};
}

Bytes ImageLibraryReader::ReadRecord(std::int32_t index) const {
    const ImageRecordSpan span = Record(index);
    return span.length == 0 ? Bytes{} : ReadAt(span.offset, span.length);
}

Bytes ImageLibraryReader::ReadAt(std::uint64_t offset, std::uint64_t length) const {
    if (!in_.is_open()) {
        in_.open(library_, std::ios::binary);
        if (!in_)
            throw FormatError("cannot open " + library_.string());
    }
    Bytes out(static_cast<std::size_t>(length));
    in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length))) {
        // The failed state would otherwise make the next read on this kept stream fail too.
        in_.clear();
        throw FormatError("cannot read " + std::to_string(length) + " bytes at " +
                          std::to_string(offset) + " of " + library_.string());
    }
    return out;
}

} // namespace kelp
