// `reset --yes`: removes every account, document, file and the signing key.
#include <cstdio>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/data_dir.hpp"
#include "cli/maintenance.hpp"

namespace lc::cli {

int reset_command(const Words& words) {
    auto arguments = Arguments::parse(words, {"data"}, {"yes"});
    if (!arguments || !arguments->positional().empty()) {
        std::fputs("Usage: tovra-localcloud reset --yes [--data DIR]\n", stderr);
        return exit_usage;
    }
    // Resolved before the --yes check, so the refusal names the absolute path. This already
    // creates the directory and makes it private even when nothing is deleted.
    auto data_dir = named_data_dir(arguments->value("data"));
    if (!data_dir) {
        std::fprintf(stderr, "%s\n", data_dir.error().c_str());
        return exit_failed;
    }
    if (!arguments->flag("yes")) {
        std::fprintf(stderr,
                     "reset deletes every account, document and stored file in %s, and the "
                     "signing key. Nothing was deleted; run it again with --yes to do it.\n",
                     data_dir->c_str());
        return exit_usage;
    }
    // The lock is held until the function returns, so a running server (exit 3) or a concurrent
    // seed stops the wipe.
    auto lock = lock_data_dir(*data_dir);
    if (!lock) return lock.error();
    // RemoveKeys::Yes also deletes the keys directory, which seed --force keeps.
    if (auto wiped = wipe_data(*data_dir, RemoveKeys::Yes); !wiped) {
        std::fprintf(stderr, "%s\n", wiped.error().c_str());
        return exit_failed;
    }
    std::printf("Removed all data in %s. Run `tovra-localcloud seed demo` to start again.\n",
                data_dir->c_str());
    return exit_ok;
}

}  // namespace lc::cli
