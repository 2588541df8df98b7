#pragma once

// What the resource package says about one image library that is delivered in parts: its
// kind, image count, part table and new-file header, and the download state of each part.

#include "base/bytes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kelp {

enum class TWZLDATAFormat : std::uint8_t { wNone = 0, wWZL = 1, wDATA = 2 };
enum class TSoundFormat : std::uint8_t { sfNone = 0, sfWav = 1, sfMp3 = 2, sfOgg = 3 };
enum class TPartState : std::uint8_t {
    psEmpty = 0,
    psDowing = 1,
    PsMerge = 2,
    PsOk = 3,
    psError = 4
};

// Both inclusive.
struct TPartStartEnd {
    std::int32_t StartIndex = 0;
    std::int32_t EndIndex = 0;
};

inline constexpr std::uint32_t kWzlPartInfoMagic = 0xFFCCBBEE;
inline constexpr std::uint32_t kDataPartInfoMagic = 0xFFBBCCDD;
inline constexpr std::size_t kDataHeaderSize = 80;
inline constexpr std::size_t kPartInfoMd5Size = 32;

class TImageFilePartInfo {
public:
    TImageFilePartInfo() = default;
    TImageFilePartInfo(const TImageFilePartInfo&) = delete;
    TImageFilePartInfo& operator=(const TImageFilePartInfo&) = delete;

    // Parses a part-information blob. An unknown magic leaves a library without parts; a blob
    // shorter than its counts, or a part table whose ends do not rise strictly from 0 to
    // ImageCount - 1, is a FormatError and leaves the object as it was.
    void LoadFromStream(ByteView blob);

    // Part 0 for an index outside the library.
    std::int32_t GetIndexPart(std::int32_t index) const;
    bool GetPartIndex(std::int32_t part, std::int32_t& startIndex, std::int32_t& endIndex) const;

    // Written by several service threads without a lock, each value whole.
    TPartState GetPartState(std::int32_t index) const;
    void SetPartStat(std::int32_t index, TPartState value);
    // The current tick for a part outside the table, so an unknown part looks freshly asked.
    std::uint32_t GetPartRequestTime(std::int32_t partIndex) const;
    void SetPartRequestTime(std::int32_t partIndex, std::uint32_t time);

    void writeDataHeader(std::ostream& stream) const;
    ByteView DataHeader() const { return FDataHeader; }

    const std::string& MD5() const { return FMD5; }
    TWZLDATAFormat Format() const { return FFormat; }
    std::int32_t ImageCount() const { return FImageCount; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string name) { FFileName = std::move(name); }
    std::int32_t PartCount() const { return FPartCount; }

private:
    // The part of an image is found by a binary search over the part ends rather than a table
    // of one entry per image: ImageCount comes from the package and is not backed by its bytes.
    std::vector<TPartStartEnd> FPartStartEnd;
    std::int32_t FPartCount = 0;
    std::vector<std::atomic<TPartState>> FPartDownState;
    std::int32_t FImageCount = 0;
    std::string FMD5;
    TWZLDATAFormat FFormat = TWZLDATAFormat::wNone;
    std::array<std::uint8_t, kDataHeaderSize> FDataHeader{};
    std::string FFileName;
    std::vector<std::atomic<std::uint32_t>> FPartRequestTime;
};

} // namespace kelp
