#pragma once

// Reading an image library as it lies on disk, complete or micro: its header, its index, and
// where each record lies. A record's length is not stored; it runs to the next record or to
// the index table or the end of the file, whichever comes first.

#include "base/bytes.h"
#include "format/resources/image_library.h"
#include "format/resources/image_part_info.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace kelp {

struct ImageRecordSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct ImageLibraryCounts {
    std::uint64_t present = 0; // entries that point at a record
    std::uint64_t missing = 0; // -1: not delivered yet
    std::uint64_t empty = 0;   // 0, including entries a short .wzx lacks
};

class ImageLibraryReader {
public:
    // By extension: ".data" is a .data library, anything else a .wzl with the .wzx beside it
    // (matched regardless of case). A file too short for its header is a FormatError.
    explicit ImageLibraryReader(const std::filesystem::path& library);

    TWZLDATAFormat Format() const { return format_; }
    const std::filesystem::path& LibraryPath() const { return library_; }
    const std::filesystem::path& IndexPath() const { return index_; }
    std::uint64_t LibrarySize() const { return librarySize_; }

    // The image count the header declares (the .wzx's for a .wzl library).
    std::int32_t ImageCount() const { return imageCount_; }
    // Entries the file actually holds; a .wzx may hold fewer than its count, and a .data
    // library whose index does not fit its file holds none.
    const std::vector<std::int32_t>& Entries() const { return entries_; }
    std::int32_t Entry(std::int32_t index) const;
    bool IndexFits() const { return indexFits_; }
    ImageLibraryCounts Counts() const;

    const std::optional<TWZLImageHeader>& WzlHeader() const { return wzlHeader_; }
    ByteView WzxHeader() const { return wzxHeader_; }
    const std::optional<TPackDataHeader>& DataHeader() const { return dataHeader_; }

    // The record of a present image; an empty span for an empty slot. A missing image, or an
    // entry pointing into the header, the index or past the end, is a FormatError.
    ImageRecordSpan Record(std::int32_t index) const;
    Bytes ReadRecord(std::int32_t index) const;
    Bytes ReadAt(std::uint64_t offset, std::uint64_t length) const;

private:
    TWZLDATAFormat format_ = TWZLDATAFormat::wNone;
    std::filesystem::path library_;
    std::filesystem::path index_;
    std::uint64_t librarySize_ = 0;
    std::int32_t imageCount_ = 0;
    std::vector<std::int32_t> entries_;
    bool indexFits_ = true;
    std::optional<TWZLImageHeader> wzlHeader_;
    Bytes wzxHeader_;
    std::optional<TPackDataHeader> dataHeader_;
    std::uint64_t recordsFrom_ = 0;
    std::uint64_t indexFrom_ = 0; // the index region inside a .data file
    std::uint64_t indexTo_ = 0;
    std::vector<std::uint64_t> boundaries_; // sorted: record starts, index region, end of file
    mutable std::ifstream in_;
};

} // namespace kelp
