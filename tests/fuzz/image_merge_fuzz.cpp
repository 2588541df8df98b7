// libFuzzer: merging a hostile part file, optionally into a hostile existing library. Input:
// byte 0 flags (1: a .data library, 2: an existing library file follows), byte 1 the image
// count - 1 (mod 64), bytes 2 and 3 pick the part's range; with flag 2, a 16-bit length and
// that many bytes of the existing .data file (or .wzx, beside a .wzl header); the rest is the
// part. After a merge every index entry must be -1, 0 or inside the file, and the same part
// merged again must answer "already present".

#include "base/byte_cursor.h"
#include "base/format_error.h"
#include "base/game_path.h"
#include "format/resources/image_library.h"
#include "format/resources/image_merge.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void Write(const fs::path& file, kelp::ByteView data) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

kelp::Bytes Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return kelp::Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The part's entries as the merge left them: each 0, or the start of bytes in the file.
void CheckEntries(const fs::path& folder, bool isData, std::int32_t imageCount, std::int32_t first,
                  std::int32_t last) {
    using namespace kelp;
    const Bytes library = Read(folder / (isData ? "lib.data" : "lib.wzl"));
    const Bytes index = isData ? library : Read(folder / "lib.wzx");
    std::uint64_t at = kWzxHeaderSize;
    std::uint64_t recordsFrom = kWzlHeaderSize;
    if (isData) {
        const std::int32_t offset = TWMPackageImages::ReadFileHeader(library).IndexOffSet;
        Require(offset >= static_cast<std::int32_t>(kDataHeaderSize));
        at = static_cast<std::uint64_t>(offset);
        recordsFrom = kDataHeaderSize;
    }
    Require(at + 4 * static_cast<std::uint64_t>(imageCount) <= index.size());
    for (std::int32_t i = first; i <= last; ++i) {
        const auto e = LoadLe<std::int32_t>(index.data() + at + 4 * static_cast<std::uint64_t>(i));
        Require(e == kEmptyImage || (e > 0 && static_cast<std::uint64_t>(e) >= recordsFrom &&
                                     static_cast<std::uint64_t>(e) < library.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    static const fs::path scratch =
        fs::temp_directory_path() / ("kelp-merge-fuzz-" + std::to_string(::getpid()));
    if (size < 4)
        return 0;
    const bool isData = data[0] & 1;
    const std::int32_t imageCount = data[1] % 64 + 1;
    const std::int32_t first = data[2] % imageCount;
    const std::int32_t last = first + data[3] % (imageCount - first);
    ByteView rest(data + 4, size - 4);

    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const std::string name = isData ? "lib.data" : "lib.wzl";
    if (data[0] & 2) {
        if (rest.size() < 2)
            return 0;
        const std::size_t length =
            std::min<std::size_t>(LoadLe<std::uint16_t>(rest.data()), rest.size() - 2);
        const ByteView existing = rest.subspan(2, length);
        rest = rest.subspan(2 + length);
        if (isData) {
            Write(scratch / "lib.data", existing);
        } else {
            Write(scratch / "lib.wzl", Bytes(kWzlHeaderSize, 0));
            Write(scratch / "lib.wzx", existing);
        }
    }
    TPackDataHeader header;
    header.ImageCount = imageCount;
    const auto sealed = TWMPackageImages::SealHeader(header);
    const GamePathResolver game(scratch);
    try {
        if (MergeImagePart(game, name, first, last, imageCount,
                           isData ? TWZLDATAFormat::wDATA : TWZLDATAFormat::wWZL, rest, sealed)) {
            CheckEntries(scratch, isData, imageCount, first, last);
            Require(!MergeImagePart(game, name, first, last, imageCount,
                                    isData ? TWZLDATAFormat::wDATA : TWZLDATAFormat::wWZL, rest,
                                    sealed));
        }
    } catch (const FormatError&) {
    }
    fs::remove_all(scratch);
    return 0;
}
