#pragma once

namespace kelp::skin {

// Settings that must be in place before the QApplication exists: the embedded browser runs
// without Chromium's sandbox when started as root (CI machines), and without a display the
// offscreen platform is used.
void PrepareApplication();

// What the embedded browser needs before the QApplication exists: shared OpenGL contexts.
// That loads the GL driver, tens of MiB, so a program whose windows hold no browser goes
// without.
void PrepareBrowsers();

} // namespace kelp::skin
