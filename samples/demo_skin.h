#pragma once

#include "skin/form.h"

#include <memory>

namespace kelp::samples {

// The demo launcher window, every picture drawn by code. scale enlarges the pictures (the
// benchmark's big skin); 1 gives the sample skin.
std::unique_ptr<skin::TuForm> BuildDemoSkin(int scale = 1);

// Small picture files for tests.
Bytes DemoPng(int width, int height, unsigned rgb, bool softEdges = false);
Bytes DemoGif();

} // namespace kelp::samples
