#pragma once

#include <string>
#include <tl/expected.hpp>
#include <vector>

namespace tovra::update {

// Runs the installer open on fd (an executable file, or a script with a #! line) with the given
// arguments and waits for it; any exit status but 0 is an error. The program is executed from
// the descriptor itself, so it is exactly the file that was verified through it, whatever
// happens to its name meanwhile. name is argv[0]. Worker thread.
tl::expected<void, std::string> run_installer(int fd, const std::string& name,
                                              const std::vector<std::string>& arguments);

}  // namespace tovra::update
