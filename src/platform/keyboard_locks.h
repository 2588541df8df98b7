#pragma once

// The keyboard's lock lights, for a status bar that shows them.

#include <optional>

struct xcb_connection_t;

namespace kelp::platform {

struct KeyboardLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lights as the X server behind connection keeps them; nothing when it does not answer.
std::optional<KeyboardLocks> ReadKeyboardLocks(xcb_connection_t* connection);

} // namespace kelp::platform
