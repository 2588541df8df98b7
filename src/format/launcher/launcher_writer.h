#pragma once

// Writing a generated launcher: template, skin document, embedded files, trailer.

#include "base/bytes.h"
#include "format/cipher/envelope.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// One embedded file as the skin lists it.
struct EmbeddedSource {
    std::string path;     // target folder on the player's machine
    std::string fileName; // full path of the source on this machine
    bool zlib = false;
    bool replace = false;
};

struct GeneratedLauncher {
    std::uint64_t templateSize = 0;
    std::uint64_t skinSize = 0;
    std::uint64_t fileSize = 0;
    std::string name;
    std::vector<std::string> written; // embedded file names, with their stored sizes
    std::vector<std::string> skipped; // and why each was left out
    // The operator's messages for the files that exist but could not be read, each
    // "无法内嵌资源文件被占用:" and the path; missing and empty files go without one.
    std::vector<std::string> unreadable;
};

// Told of the embedded bytes read so far out of all there are to read; answering false stops the
// generation, which then throws GenerationCancelled and leaves no file.
using GenerateProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct GenerationCancelled : std::runtime_error {
    GenerationCancelled()
        : std::runtime_error("generation cancelled") {}
};

// listText holds the server-list addresses one per line; the first three lines count. The name
// defaults to the target's file name without folder and extension. The file appears complete
// or not at all.
GeneratedLauncher GenerateLauncher(ByteView launcherTemplate, ByteView skinDocument,
                                   const std::vector<EmbeddedSource>& embedded,
                                   std::string_view listText, const std::filesystem::path& target,
                                   std::optional<std::string> name = std::nullopt,
                                   const IvSource& iv = RandomIv,
                                   const GenerateProgress& progress = {});

} // namespace kelp
