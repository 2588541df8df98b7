#pragma once

namespace kelp::skin {

// Settings that must be in place before the QApplication exists: the embedded browser runs
// without Chromium's sandbox when started as root (CI machines), and without a display the
// offscreen platform is used.
void PrepareApplication();

// What the embedded browser engine needs before it loads: OpenGL contexts shared with one
// global context. Making that context loads the GL driver (tens of MiB, and under X a good
// part of the start), so it is made when the first page is about to be shown, not when the
// application starts. Call on the GUI thread once the QApplication exists; the browser
// component's loader does.
void PrepareBrowsers();

} // namespace kelp::skin
