#pragma once

// Complete image libraries written byte by byte, as the game installation holds them, for the
// tests of the merge, the site builder and the round trip.

#include "base/ansi_text.h"
#include "base/byte_cursor.h"
#include "base/bytes.h"
#include "format/resources/image_library.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace kelp::test {

// One record per image; an empty record is an empty slot (index entry 0).
using LibraryImages = std::vector<Bytes>;

inline LibraryImages RandomImages(std::size_t count, std::uint32_t seed, std::size_t maxSize,
                                  std::size_t emptyEvery = 13) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(1, maxSize);
    std::uniform_int_distribution<int> byte(0, 255);
    LibraryImages images(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (emptyEvery != 0 && i % emptyEvery == emptyEvery - 1)
            continue;
        images[i].resize(size(random));
        for (auto& b : images[i])
            b = static_cast<std::uint8_t>(byte(random));
    }
    return images;
}

// Where tests that create and rename files thousands of times keep them: memory when the
// system offers a memory file system, since each rename on a disk waits for its journal.
inline std::filesystem::path ScratchFolder(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto status = std::filesystem::status(shm, ec);
    const bool usable = !ec && std::filesystem::is_directory(status) &&
                        (status.permissions() & std::filesystem::perms::others_write) !=
                            std::filesystem::perms::none;
    return (usable ? shm : std::filesystem::temp_directory_path()) / name;
}

inline void WriteBytes(const std::filesystem::path& file, ByteView data) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

inline Bytes ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records after the header, entries pointing at them.
inline std::vector<std::int32_t> AppendRecords(Bytes& file, const LibraryImages& images) {
    std::vector<std::int32_t> entries;
    for (const Bytes& record : images) {
        entries.push_back(record.empty() ? kEmptyImage : static_cast<std::int32_t>(file.size()));
        Append(file, record);
    }
    return entries;
}

// library.wzl with library.wzx beside it.
inline void WriteCompleteWzl(const std::filesystem::path& library, const LibraryImages& images,
                             const std::string& title = "WEMADE Entertainment inc.") {
    TWZLImageHeader header;
    WriteShortString(header.Title, title);
    header.IndexCount = static_cast<std::int32_t>(images.size());
    header.ColorCount = 256;
    header.VerFlag = 0x1F;
    Bytes wzl = header.Encode();
    const std::vector<std::int32_t> entries = AppendRecords(wzl, images);
    Bytes wzx = EncodeWzxHeader(title, static_cast<std::int32_t>(images.size()));
    for (const std::int32_t e : entries)
        AppendLe(wzx, e);
    WriteBytes(library, wzl);
    std::filesystem::path index = library;
    WriteBytes(index.replace_extension(".wzx"), wzx);
}

// header | records | index, as the game's own .data files lie.
inline void WriteCompleteData(const std::filesystem::path& library, const LibraryImages& images,
                              std::uint16_t xVersion = 0, const std::string& password = "") {
    TPackDataHeader header;
    WriteShortString(header.Title, "Data Library");
    WriteShortString(header.Password, password);
    header.ImageCount = static_cast<std::int32_t>(images.size());
    header.XVersion = xVersion;
    Bytes file(kDataHeaderSize, 0);
    const std::vector<std::int32_t> entries = AppendRecords(file, images);
    header.IndexOffSet = static_cast<std::int32_t>(file.size());
    for (const std::int32_t e : entries)
        AppendLe(file, e);
    const auto sealed = TWMPackageImages::SealHeader(header);
    std::copy(sealed.begin(), sealed.end(), file.begin());
    WriteBytes(library, file);
}

} // namespace kelp::test
