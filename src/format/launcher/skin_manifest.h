#pragma once

// What the launcher generator needs to know of a skin, read from its component stream
// without building any window.

#include "format/launcher/launcher_writer.h"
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

} // namespace kelp
