#pragma once

// What the display can do for the launcher's see-through windows.

namespace kelp::platform {

// Whether the X server named by DISPLAY has a compositing manager running and a 32-bit
// true-colour visual: only then are the alpha values of a window's pixels honoured. False
// when there is no X server to ask.
bool X11CompositingActive();

} // namespace kelp::platform
