#pragma once

// The skin's see-through parts. A form with TransparentColor shows nothing where it would paint
// its TransparentColorValue: on a compositing display the windows are translucent and the
// pictures keep their alpha; elsewhere the window's shape leaves those pixels out.

namespace kelp::launcher {

// Whether windows may have see-through pixels here: a compositing X server with an ARGB visual,
// Wayland, or another platform with 32 bits per pixel.
bool TranslucentWindows();

} // namespace kelp::launcher
