#pragma once

namespace kelp::cli {

// Exit codes: 0 success, 1 failure, 2 usage error; messages go to standard error.
int Main(int argc, char** argv);

} // namespace kelp::cli
