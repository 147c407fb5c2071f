/*
 * Starts a verified installer from its open descriptor in a child process and waits for it. A
 * failed exec, a nonzero exit and an end by signal each become an error message.
 */
#include "update/installer.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tovra::update {

tl::expected<void, std::string> run_installer(int fd, const std::string& name,
                                              const std::vector<std::string>& arguments) {
    // argv is built before fork, so the child needs no allocation. Its pointers stay valid for as
    // long as words lives.
    std::vector<std::string> words{name};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // A pipe that closes on a successful exec tells the parent whether the exec worked.
    int status_pipe[2];
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
        return tl::make_unexpected(
            fmt::format("Unable to start the update installer: {}", std::strerror(errno)));
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(status_pipe[0]);
        ::close(status_pipe[1]);
        return tl::make_unexpected(
            fmt::format("Unable to start the update installer: {}", std::strerror(error)));
    }
    if (child == 0) {
        // Only async-signal-safe calls until exec. A script's interpreter reads the script
        // through /dev/fd/N, so the descriptor must survive the exec.
        ::close(status_pipe[0]);
        ::fcntl(fd, F_SETFD, 0);
        ::fexecve(fd, argv.data(), environ);
        const int error = errno;
        [[maybe_unused]] auto ignored = ::write(status_pipe[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(status_pipe[1]);
    // The parent closes its write end first, so read sees end-of-file once the child's copy closes
    // on exec. If the exec fails, the child's errno arrives instead as one int.
    int exec_error = 0;
    ssize_t got;
    while ((got = ::read(status_pipe[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    ::close(status_pipe[0]);
    int status = 0;
    // The child is reaped in every case, including when the exec failed and it left with status
    // 127.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return tl::make_unexpected(
                fmt::format("Unable to follow the update installer: {}", std::strerror(errno)));
        }
    }
    // A full int read means the exec failed. This is checked before the exit status, which would
    // only show 127.
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        return tl::make_unexpected(
            fmt::format("Unable to start the update installer: {}", std::strerror(exec_error)));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status)) {
        return tl::make_unexpected(
            fmt::format("The update installer failed with exit status {}.", WEXITSTATUS(status)));
    }
    // The child neither exited with status 0 nor exited with another status, so it ended by a
    // signal.
    return tl::make_unexpected(std::string{"The update installer was stopped before it finished."});
}

}  // namespace tovra::update
