/*
 * Dispatches on the first argument. A known sub-command name receives every later word, and its
 * return value becomes the exit code. Help prints the usage text to standard output with exit 0,
 * while no argument or an unknown name prints it to standard error with exit 2. Option parsing is
 * left to each sub-command.
 */
#include "cli/cli.hpp"

#include <cstdio>
#include <string_view>

#include "cli/commands.hpp"

namespace lc::cli {

namespace {

constexpr const char* usage_text = R"(Usage: tovra-localcloud COMMAND [OPTIONS]

  serve [--port N] [--data DIR] [--static DIR] [--project ID] [--dev-origins O1,O2] [--allow-sign-up]
  seed demo [--data DIR] [--force] [--project ID]
  accounts create --email E --role R [--verified] [--display-name N] [--data DIR]
                                           (password read from standard input)
  accounts set-password --email E [--data DIR]   (password read from standard input)
  accounts set-claims --email E --claims JSON [--data DIR]
  accounts list [--data DIR]
  accounts disable|enable --email E [--data DIR]   (a disabled account cannot sign in or use its tokens)
  outbox [--data DIR]
  reset --yes [--data DIR]                 (deletes every account, document and file)

Defaults: --port 5001, --data $XDG_DATA_HOME/tovra-localcloud, --static <binary dir>/../app,
--project tovra-local. --dev-origins admits further page origins (such as the Vite dev server,
"http://127.0.0.1:5173"); --allow-sign-up lets anyone create an account through Auth's sign-up.
)";

}  // namespace

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(usage_text, stderr);
        return exit_usage;
    }
    std::string_view command = argv[1];
    // Skips the program name and the command: "seed demo --force" gives command "seed" and words
    // {"demo", "--force"}.
    Words words(argv + 2, argv + argc);
    if (command == "serve") return serve_command(words);
    if (command == "seed") return seed_command(words);
    if (command == "accounts") return accounts_command(words);
    if (command == "outbox") return outbox_command(words);
    if (command == "reset") return reset_command(words);
    // Help is checked only as the first word, so "--help" after a sub-command name goes to that
    // sub-command instead.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage_text, stdout);
        return exit_ok;
    }
    std::fprintf(stderr, "Unknown command \"%s\".\n\n%s", argv[1], usage_text);
    return exit_usage;
}

}  // namespace lc::cli
