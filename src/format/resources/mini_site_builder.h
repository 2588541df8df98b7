#pragma once

// The operator's side of micro clients: a resource site built from complete image libraries
// and plain files, and the stripped libraries a player's game folder starts with.

#include "format/cipher/envelope.h"
#include "format/resources/image_part_info.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kelp {

struct MiniSiteInput {
    std::string name;           // Windows-style name below the game folder, "Data\Prguse.wzl"
    std::filesystem::path file; // where it lies on this machine
};

struct MiniSiteLibrary {
    std::string name;
    TWZLDATAFormat format = TWZLDATAFormat::wNone;
    std::int32_t imageCount = 0;
    std::int32_t partCount = 0;
    std::string md5;
};

struct MiniSiteFile {
    std::string name;
    std::string md5;
    std::string sitePath; // the ".z" file
};

struct MiniSiteSummary {
    std::vector<MiniSiteLibrary> libraries;
    std::vector<MiniSiteFile> files;
    std::uint64_t packageSize = 0;
};

// Names ending ".wzl" (with the .wzx beside the file) and ".data" are libraries, which must
// be complete: every entry present or empty. A ".wzx" whose ".wzl" is also given belongs to
// it; anything else is a plain file. Two inputs with one name, or two libraries with one name
// apart from the extension, are a FormatError. Digests are upper-case hex MD5 of the files.
MiniSiteSummary BuildMiniSite(std::span<const MiniSiteInput> inputs,
                              const std::filesystem::path& siteFolder, std::string_view password,
                              std::int32_t imagesPerPart = 100, const IvSource& iv = RandomIv);

// The micro-client form of a library at target (its index file beside it): the library's own
// headers, every index entry -1, no records.
void StripImageLibrary(const std::filesystem::path& library, const std::filesystem::path& target,
                       const IvSource& iv = RandomIv);

} // namespace kelp
