#include "format/launcher/source_review.h"

#include "base/utf.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace kelp {
namespace {

constexpr std::array<std::string_view, 13> kAllowedExtensions{
    ".RAR", ".DATA", ".WZL", ".WZX", ".WIL", ".WIX", ".MP3",
    ".WAV", ".MAP",  ".LST", ".DAT", ".TXT", ".HTML"};

bool SameAscii(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return up(x) == up(y);
    });
}

bool Below(const fs::path& file, const fs::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    // the folder's trailing separator shows as an empty last step
    const bool folderDone = f == folder.end() || (std::next(f) == folder.end() && f->empty());
    return folderDone && p != file.end();
}

// A hostile skin may name thousands of files with control characters in them: the message
// names a few, escaped, and counts the rest.
std::string Describe(const std::vector<ReviewedSource>& refused) {
    constexpr std::size_t kNamed = 10;
    std::string text = "embedded files outside the skin's folder or of other kinds need "
                       "--allow-source PATH or --allow-all-sources:";
    for (std::size_t i = 0; i < refused.size() && i < kNamed; ++i)
        text += " " + EscapeControls(refused[i].fileName.substr(0, 300));
    if (refused.size() > kNamed)
        text += " and " + std::to_string(refused.size() - kNamed) + " more";
    return text;
}

} // namespace

bool AllowedEmbeddedKind(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string_view name =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view ext = name.substr(dot);
    return std::any_of(kAllowedExtensions.begin(), kAllowedExtensions.end(),
                       [ext](std::string_view allowed) { return SameAscii(ext, allowed); });
}

fs::path ResolveSource(const fs::path& file) {
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    if (ec)
        return file.lexically_normal();
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : resolved;
}

std::vector<ReviewedSource> ReviewSources(const std::vector<EmbeddedSource>& sources,
                                          const std::optional<fs::path>& skinFolder) {
    const std::optional<fs::path> folder =
        skinFolder ? std::optional<fs::path>(ResolveSource(*skinFolder)) : std::nullopt;
    std::vector<ReviewedSource> reviewed;
    reviewed.reserve(sources.size());
    for (const EmbeddedSource& source : sources) {
        ReviewedSource r;
        r.fileName = source.fileName;
        r.resolved = ResolveSource(source.fileName);
        std::error_code ec;
        if (fs::is_regular_file(r.resolved, ec))
            if (const std::uintmax_t size = fs::file_size(r.resolved, ec); !ec)
                r.size = size;
        r.outsideFolder = !folder || !Below(r.resolved, *folder);
        // the kind is judged by what would be stored, and by what a link leads to
        r.otherKind = !AllowedEmbeddedKind(source.fileName) ||
                      !AllowedEmbeddedKind(r.resolved.filename().string());
        reviewed.push_back(std::move(r));
    }
    return reviewed;
}

bool SourceConsent::Allows(const ReviewedSource& source) const {
    if (!source.NeedsConsent() || allowAll)
        return true;
    return std::any_of(allowed.begin(), allowed.end(), [&source](const fs::path& path) {
        return ResolveSource(path) == source.resolved;
    });
}

std::vector<ReviewedSource> SourcesLackingConsent(const std::vector<ReviewedSource>& reviewed,
                                                  const SourceConsent& consent) {
    std::vector<ReviewedSource> lacking;
    for (const ReviewedSource& source : reviewed)
        if (!consent.Allows(source))
            lacking.push_back(source);
    return lacking;
}

SourcesNotAllowed::SourcesNotAllowed(std::vector<ReviewedSource> refusedSources)
    : std::runtime_error(Describe(refusedSources))
    , refused(std::move(refusedSources)) {}

} // namespace kelp
