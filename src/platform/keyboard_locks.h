#pragma once

// The keyboard's lock lights, for a status bar that shows them.

#include <optional>

namespace kelp::platform {

struct KeyboardLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lights the X server named by DISPLAY keeps; nothing when there is no X server to ask.
std::optional<KeyboardLocks> ReadKeyboardLocks();

} // namespace kelp::platform
