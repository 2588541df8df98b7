#pragma once

// Which of a skin's embedded files the operator has to confirm before a launcher carries them:
// a traded skin may name any file on this machine, and every player would receive it.

#include "format/launcher/launcher_writer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// The resource and archive kinds the launcher's players need, by the name's extension,
// compared ignoring case.
bool AllowedEmbeddedKind(std::string_view fileName);

struct ReviewedSource {
    std::string fileName;              // as the skin names it
    std::filesystem::path resolved;    // what reading it would open, links followed
    std::optional<std::uint64_t> size; // nothing when it is no readable regular file
    bool outsideFolder = false;        // not below the skin file's folder
    bool otherKind = false;            // not one of the allowed kinds

    bool NeedsConsent() const { return outsideFolder || otherKind; }
};

// Every source in order. Without a folder (a skin never saved) every source counts as outside.
std::vector<ReviewedSource> ReviewSources(const std::vector<EmbeddedSource>& sources,
                                          const std::optional<std::filesystem::path>& skinFolder);

// What the operator allowed beyond the skin's folder and kinds.
struct SourceConsent {
    std::optional<std::filesystem::path> skinFolder;
    std::vector<std::filesystem::path> allowed; // compared after resolving, as reviewed
    bool allowAll = false;

    bool Allows(const ReviewedSource& source) const;
};

// Thrown before any file is written; names the sources nobody allowed.
struct SourcesNotAllowed : std::runtime_error {
    explicit SourcesNotAllowed(std::vector<ReviewedSource> refused);
    std::vector<ReviewedSource> refused;
};

// The sources that need consent and lack it; empty when generation may go on.
std::vector<ReviewedSource> SourcesLackingConsent(const std::vector<ReviewedSource>& reviewed,
                                                  const SourceConsent& consent);

// The absolute path with every link that exists followed, as reading the file would.
std::filesystem::path ResolveSource(const std::filesystem::path& file);

} // namespace kelp
