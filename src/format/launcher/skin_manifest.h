#pragma once

// What the launcher generator needs to know of a skin, read from its component stream
// without building any window.

#include "format/launcher/launcher_writer.h"
#include "format/launcher/source_review.h"
#include "format/stream/component_stream.h"

#include <vector>

namespace kelp {

struct SkinManifest {
    bool hasServerView = false;  // a TuTreeView or a TuServerCombobox
    bool hasStartButton = false; // a TuStartBtton
    std::vector<EmbeddedSource> embedded;

    // A launcher needs somewhere to choose a server and a button to start the game.
    bool CanMakeLauncher() const { return hasServerView && hasStartButton; }
};

SkinManifest ReadSkinManifest(const StreamObject& root);
// The same of a whole skin document, as a skin file holds it.
SkinManifest ReadSkinDocumentManifest(ByteView skinDocument);

// A launcher made of the skin document and the files it lists to embed; FormatError, and no
// file, for a skin a launcher cannot be made of; SourcesNotAllowed, and no file, when it names
// a file outside its folder or of another kind that the consent does not cover.
GeneratedLauncher GenerateSkinLauncher(ByteView launcherTemplate, ByteView skinDocument,
                                       std::string_view listText,
                                       const std::filesystem::path& target,
                                       const SourceConsent& consent,
                                       std::optional<std::string> name = std::nullopt,
                                       const GenerateProgress& progress = {});

} // namespace kelp
