/*
 * Gives three modules route registrations that add nothing, and makes the seed, accounts, outbox
 * and reset commands return 1 without doing anything.
 */
#include "cli/commands.hpp"
#include "services.hpp"
namespace lc::auth { void register_routes(Services&) {} }
namespace lc::storage { void register_routes(Services&) {} }
namespace lc::api { void register_routes(Services&) {} }
namespace lc::cli {
int seed_command(const Words&) { return 1; }
int accounts_command(const Words&) { return 1; }
int outbox_command(const Words&) { return 1; }
int reset_command(const Words&) { return 1; }
}
