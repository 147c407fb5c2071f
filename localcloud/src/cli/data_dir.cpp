/*
 * Finds, creates and guards the data directory. prepare_data_dir turns a path into an absolute,
 * existing, owner-only directory, and DataDirLock takes a non-blocking exclusive flock on its
 * "lock" file, keeping the descriptor until destruction. Commands call named_data_dir and then
 * lock_data_dir, or open_data_dir for both, since the lock file lives inside the directory. The
 * two wrappers print the reason and turn failures into exit codes 1 or 3.
 */
#include "cli/data_dir.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "cli/commands.hpp"
#include "try.hpp"

namespace lc::cli {

std::filesystem::path default_data_dir() {
    // An empty XDG_DATA_HOME counts as unset. With no usable HOME either, the path is relative to
    // the working directory until prepare_data_dir makes it absolute.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "tovra-localcloud";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local/share/tovra-localcloud";
}

tl::expected<std::filesystem::path, std::string> prepare_data_dir(const std::filesystem::path& dir) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(dir, error).lexically_normal();
    if (error) {
        return tl::unexpected(fmt::format("Unable to resolve the data directory {}: {}",
                                          dir.string(), error.message()));
    }
    // lexically_normal keeps a trailing slash as an empty filename, so "/srv/data/" stays that way
    // and parent_path turns it into "/srv/data".
    if (absolute.has_filename() == false && absolute.has_parent_path()) {
        absolute = absolute.parent_path();  // drop a trailing slash
    }
    std::filesystem::create_directories(absolute, error);
    if (error) {
        return tl::unexpected(fmt::format("Unable to create the data directory {}: {}",
                                          absolute.string(), error.message()));
    }
    // Accounts, keys and files live here: checked at every start, not only when created, since
    // a copy or an archive tool may have widened it.
    struct stat status {};
    if (::stat(absolute.c_str(), &status) != 0) {
        return tl::unexpected(fmt::format("Unable to read the data directory {}: {}",
                                          absolute.string(), std::strerror(errno)));
    }
    // Any group or other bit triggers the chmod: 0755 & 077 is 055, so the directory becomes 0700.
    if ((status.st_mode & 077) != 0) {
        if (::chmod(absolute.c_str(), 0700) != 0) {
            return tl::unexpected(
                fmt::format("The data directory {} is open to other users and could not be "
                            "made private: {}",
                            absolute.string(), std::strerror(errno)));
        }
    }
    return absolute;
}

tl::expected<DataDirLock, DataDirLock::Error> DataDirLock::acquire(const std::filesystem::path& dir) {
    const auto file = dir / "lock";
    // O_CLOEXEC keeps child processes from inheriting the descriptor, and with it the lock.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return tl::unexpected(Error{Failure::Error, fmt::format("Unable to open the lock file {}: {}",
                                                                file.string(), std::strerror(errno))});
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int saved = errno;
        char holder[32] = {};
        // Reads the pid written by the current holder. It is empty if the holder has locked but
        // not yet written, and the message then leaves out the pid.
        ssize_t got = ::pread(fd, holder, sizeof holder - 1, 0);
        ::close(fd);
        if (saved == EWOULDBLOCK) {
            std::string pid = got > 0 ? std::string(holder, static_cast<std::size_t>(got)) : "";
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
            return tl::unexpected(Error{
                Failure::InUse,
                fmt::format("Another tovra-localcloud{} is using the data directory {}. Stop it "
                            "first, or pass another --data directory.",
                            pid.empty() ? "" : fmt::format(" (pid {})", pid), dir.string())});
        }
        return tl::unexpected(Error{Failure::Error, fmt::format("Unable to lock {}: {}",
                                                                file.string(), std::strerror(saved))});
    }
    std::string pid = fmt::format("{}\n", ::getpid());
    // Truncating first keeps a shorter pid from leaving the tail of an older one: "99\n" written
    // over "123456\n" would read "99\n456\n". Write failures are ignored because the pid only
    // feeds the message.
    if (::ftruncate(fd, 0) == 0) (void)::pwrite(fd, pid.data(), pid.size(), 0);
    return DataDirLock(fd);
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

tl::expected<std::filesystem::path, std::string> named_data_dir(const std::optional<std::string>& named) {
    return prepare_data_dir(named.value_or(default_data_dir().string()));
}

tl::expected<DataDirLock, int> lock_data_dir(const std::filesystem::path& dir) {
    auto lock = DataDirLock::acquire(dir);
    if (!lock) {
        std::fprintf(stderr, "%s\n", lock.error().message.c_str());
        return tl::unexpected(lock.error().kind == DataDirLock::Failure::InUse ? exit_in_use : exit_failed);
    }
    return std::move(*lock);
}

tl::expected<OpenDataDir, int> open_data_dir(const std::optional<std::string>& named) {
    auto dir = named_data_dir(named);
    if (!dir) {
        std::fprintf(stderr, "%s\n", dir.error().c_str());
        return tl::unexpected(exit_failed);
    }
    // The directory is prepared before locking because the lock file is created inside it. The
    // returned OpenDataDir holds the lock for as long as the caller keeps it.
    auto lock = TRY(lock_data_dir(*dir));
    return OpenDataDir{std::move(*dir), std::move(lock)};
}

}  // namespace lc::cli
