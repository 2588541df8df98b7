#include "format/launcher/skin_manifest.h"

#include "base/format_error.h"
#include "base/text_compare.h"
#include "format/stream/skin_document.h"
#include "format/stream/skin_names.h"

namespace kelp {
namespace {

namespace n = skin_names;

void Visit(const StreamObject& o, SkinManifest& manifest) {
    if (o.className == n::TuTreeView || o.className == n::TuServerCombobox)
        manifest.hasServerView = true;
    if (o.className == n::TuStartBtton)
        manifest.hasStartButton = true;
    for (const StreamObject& child : o.children)
        Visit(child, manifest);
}

} // namespace

SkinManifest ReadSkinManifest(const StreamObject& root) {
    SkinManifest manifest;
    // The search starts at the children, so the root's own class never counts as a control.
    for (const StreamObject& child : root.children)
        Visit(child, manifest);
    for (const PropertyEntry& entry : root.properties) {
        // A property of this name that is not a collection is passed over and leaves an earlier
        // list in place.
        if (!SameText(entry.name, n::EmbeddedFiles) || entry.value.type != ValueType::vaCollection)
            continue;
        manifest.embedded.clear(); // the last assignment wins, as when a form reads it
        for (const CollectionItem& item : entry.value.items) {
            EmbeddedSource source;
            for (const PropertyEntry& p : item.properties) {
                if (SameText(p.name, n::EmbeddedPath) && p.value.IsString())
                    source.path = p.value.text;
                else if (SameText(p.name, n::EmbeddedFileName) && p.value.IsString())
                    source.fileName = p.value.text;
                else if (SameText(p.name, n::EmbeddedZLib))
                    source.zlib = p.value.type == ValueType::vaTrue;
                else if (SameText(p.name, n::EmbeddedReplace))
                    source.replace = p.value.type == ValueType::vaTrue;
            }
            // Added even when some properties were absent or of the wrong type; those fields keep
            // their defaults, an empty string or false.
            manifest.embedded.push_back(std::move(source));
        }
    }
    return manifest;
}

SkinManifest ReadSkinDocumentManifest(ByteView skinDocument) {
    return ReadSkinManifest(ReadComponentStream(DecodeSkinDocument(skinDocument)));
}

GeneratedLauncher
GenerateSkinLauncher(ByteView launcherTemplate, ByteView skinDocument, std::string_view listText,
                     const std::filesystem::path& target, const SourceConsent& consent,
                     std::optional<std::string> name, const GenerateProgress& progress) {
    const SkinManifest manifest = ReadSkinDocumentManifest(skinDocument);
    if (!manifest.CanMakeLauncher())
        throw FormatError("the skin needs a server list (TuTreeView or TuServerCombobox) and a "
                          "start button (TuStartBtton) to make a launcher");
    if (std::vector<ReviewedSource> lacking =
            SourcesLackingConsent(ReviewSources(manifest.embedded, consent.skinFolder), consent);
        !lacking.empty())
        throw SourcesNotAllowed(std::move(lacking));
    return GenerateLauncher(launcherTemplate, skinDocument, manifest.embedded, listText, target,
                            std::move(name), RandomIv, progress);
}

} // namespace kelp
