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
    auto data_dir = prepare_data_dir(arguments->value("data").value_or(default_data_dir().string()));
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
    auto lock = DataDirLock::acquire(*data_dir);
    if (!lock) {
        std::fprintf(stderr, "%s\n", lock.error().message.c_str());
        return lock.error().kind == DataDirLock::Failure::InUse ? exit_in_use : exit_failed;
    }
    if (auto wiped = wipe_data(*data_dir, RemoveKeys::Yes); !wiped) {
        std::fprintf(stderr, "%s\n", wiped.error().c_str());
        return exit_failed;
    }
    std::printf("Removed all data in %s. Run `tovra-localcloud seed demo` to start again.\n",
                data_dir->c_str());
    return exit_ok;
}

}  // namespace lc::cli
