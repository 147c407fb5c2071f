#pragma once
// The tovra-localcloud command line: serve, seed, accounts, outbox, reset.

namespace lc::cli {

// Exit codes: 0 done, 1 failed, 2 usage error, 3 the data directory is in use by a server.
int run(int argc, char** argv);

}  // namespace lc::cli
