/*
 * Hands the process arguments to kelp's command line and returns its exit code.
 */
#include "tools/kelp_cli.h"

int main(int argc, char** argv) {
    return kelp::cli::Main(argc, argv);
}
