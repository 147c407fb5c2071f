#pragma once

#include <filesystem>
#include <string>
#include <tl/expected.hpp>
#include <vector>

namespace tovra::update {

// Runs an installer executable with the given arguments and waits for it; any exit status but
// 0 is an error. Worker thread.
tl::expected<void, std::string> run_installer(const std::filesystem::path& installer,
                                              const std::vector<std::string>& arguments);

}  // namespace tovra::update
