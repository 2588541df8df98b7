#pragma once

namespace kelp::skin {

// Settings that must be in place before the QApplication exists: the embedded browser shares
// OpenGL contexts, runs without Chromium's sandbox when started as root (CI machines), and
// without a display the offscreen platform is used.
void PrepareApplication();

} // namespace kelp::skin
