/*
 * Hands the command line to RunLauncher and returns its exit code.
 */
#include "launcher/core/startup.h"

int main(int argc, char** argv) {
    return kelp::launcher::RunLauncher(argc, argv);
}
