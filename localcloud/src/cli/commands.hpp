#pragma once
// One function per sub-command; each takes the words after its name and returns an exit code.

#include <string>
#include <vector>

namespace lc::cli {

using Words = std::vector<std::string>;

int serve_command(const Words& words);
int seed_command(const Words& words);
int accounts_command(const Words& words);
int outbox_command(const Words& words);
int reset_command(const Words& words);

constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
constexpr int exit_in_use = 3;

}  // namespace lc::cli
