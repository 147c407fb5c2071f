#include "update/installer.hpp"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tovra::update {

tl::expected<void, std::string> run_installer(const std::filesystem::path& installer,
                                              const std::vector<std::string>& arguments) {
    std::vector<std::string> words{installer.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    if (int error = posix_spawn(&child, installer.c_str(), nullptr, nullptr, argv.data(), environ);
        error != 0) {
        return tl::make_unexpected(
            fmt::format("Unable to start the update installer: {}", std::strerror(error)));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return tl::make_unexpected(
                fmt::format("Unable to follow the update installer: {}", std::strerror(errno)));
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status)) {
        return tl::make_unexpected(
            fmt::format("The update installer failed with exit status {}.", WEXITSTATUS(status)));
    }
    return tl::make_unexpected(std::string{"The update installer was stopped before it finished."});
}

}  // namespace tovra::update
