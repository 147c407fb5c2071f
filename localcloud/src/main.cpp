/*
 * Entry point: hands the arguments to the command-line runner and returns its status.
 */
#include "cli/cli.hpp"

int main(int argc, char** argv) { return lc::cli::run(argc, argv); }
