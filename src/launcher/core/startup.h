#pragma once

// The launcher's process: from reading its own payload to the end of the message loop.

namespace kelp::launcher {

int RunLauncher(int argc, char** argv);

} // namespace kelp::launcher
