#pragma once

// Reading a generated launcher from its end: the record, the skin, the embedded files.

#include "base/bytes.h"
#include "format/launcher/payload.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelp {

class LauncherFile {
public:
    // Reads and checks the record: a file too short for a trailer, or a record whose skin
    // lies outside the file, is a FormatError.
    explicit LauncherFile(std::filesystem::path file);

    const PayloadRecord& Record() const { return record_; }
    std::uint64_t Size() const { return size_; }
    const std::filesystem::path& Path() const { return file_; }

    Bytes ReadSkin() const;

    struct Entry {
        EmbeddedEntryHeader header;
        std::uint64_t headerOffset = 0;
        std::uint64_t dataOffset = 0;
    };
    struct Walk {
        std::vector<Entry> entries;
        std::string problem; // why the walk stopped before the trailer, empty when it did not
    };
    // The entries between the skin and the trailer; one whose data would run into the trailer
    // ends the walk.
    Walk Entries() const;

private:
    std::ifstream Open() const;

    std::filesystem::path file_;
    std::uint64_t size_ = 0;
    PayloadRecord record_;
};

} // namespace kelp
