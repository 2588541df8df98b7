/*
 * Finds the parts of a launcher by working back from its end. The constructor measures the file,
 * opens the trailer in its last kTrailerSize bytes and keeps the record, whose skin offset and
 * size then tell ReadSkin what to read and Entries where to start walking. Each of these calls
 * opens its own stream, so they share no read position.
 */
#include "format/launcher/launcher_file.h"

#include "base/format_error.h"

#include <algorithm>

namespace kelp {
namespace {

constexpr std::size_t kSkinChunk = std::size_t{1} << 20;

// A short read sets failbit, so a file that ends early raises FormatError instead of handing back
// a partly filled buffer.
void ReadExactly(std::ifstream& in, std::uint64_t at, std::uint8_t* to, std::size_t size) {
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(size)))
        throw FormatError("the launcher file cannot be read");
}

} // namespace

LauncherFile::LauncherFile(std::filesystem::path file)
    : file_(std::move(file)) {
    std::ifstream in = Open();
    in.seekg(0, std::ios::end);
    size_ = static_cast<std::uint64_t>(in.tellg());
    if (size_ < kTrailerSize)
        throw FormatError("not a launcher: shorter than its trailer");
    Bytes trailer(kTrailerSize);
    ReadExactly(in, size_ - kTrailerSize, trailer.data(), trailer.size());
    record_ = OpenTrailer(trailer);
    // Widened before adding: in 32 bits 0xFFFFFFFF + 2 would wrap to 1 and pass the check below,
    // which also bounds what ReadSkin allocates.
    const std::uint64_t skinEnd = std::uint64_t{record_.skinOffset} + record_.skinSize;
    if (skinEnd > size_ - kTrailerSize)
        throw FormatError("not a launcher, or a damaged one: its record places the skin outside "
                          "the file");
}

std::ifstream LauncherFile::Open() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        throw FormatError("cannot open " + file_.string());
    return in;
}

Bytes LauncherFile::ReadSkin() const {
    std::ifstream in = Open();
    Bytes skin(record_.skinSize);
    for (std::size_t done = 0; done < skin.size(); done += kSkinChunk) {
        const std::size_t n = std::min(kSkinChunk, skin.size() - done);
        ReadExactly(in, record_.skinOffset + done, skin.data() + done, n);
    }
    return skin;
}

LauncherFile::Walk LauncherFile::Entries() const {
    Walk walk;
    std::ifstream in = Open();
    const std::uint64_t end = size_ - kTrailerSize;
    std::uint64_t at = std::uint64_t{record_.skinOffset} + record_.skinSize;
    Bytes header(kEntryHeaderSize);
    while (at < end) {
        if (end - at < kEntryHeaderSize) {
            walk.problem = "an embedded file header at offset " + std::to_string(at) +
                           " runs into the trailer";
            break;
        }
        ReadExactly(in, at, header.data(), header.size());
        Entry entry{DecodeEntryHeader(header), at, at + kEntryHeaderSize};
        // The header check above keeps dataOffset at or below end, so this subtraction cannot
        // wrap.
        if (entry.header.dataSize > end - entry.dataOffset) {
            walk.problem =
                "the data of embedded file \"" + entry.header.fileName + "\" runs into the trailer";
            break;
        }
        // A header at 1000 with a dataSize of 50 has its data at 1408 and the next header at 1458.
        // An entry without data still moves on by 408, so the loop ends.
        at = entry.dataOffset + entry.header.dataSize;
        walk.entries.push_back(std::move(entry));
    }
    return walk;
}

} // namespace kelp
