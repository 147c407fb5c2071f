#pragma once
// The data directory: where it is by default, and the lock that keeps a second server (or a
// seed or reset while a server runs) off it.

#include <filesystem>
#include <optional>
#include <string>

#include <tl/expected.hpp>

namespace lc::cli {

// $XDG_DATA_HOME/tovra-localcloud, else ~/.local/share/tovra-localcloud.
std::filesystem::path default_data_dir();

// Creates the directory if needed, makes it private (0700) when it is not, and returns its
// absolute form.
tl::expected<std::filesystem::path, std::string> prepare_data_dir(const std::filesystem::path& dir);

// An exclusive flock on <data>/lock, held for the object's lifetime. The lock file records the
// holder's pid for the error message.
class DataDirLock {
public:
    enum class Failure { InUse, Error };
    struct Error {
        Failure kind;
        std::string message;
    };
    static tl::expected<DataDirLock, Error> acquire(const std::filesystem::path& dir);
    DataDirLock(DataDirLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DataDirLock& operator=(DataDirLock&&) = delete;
    DataDirLock(const DataDirLock&) = delete;
    ~DataDirLock();

private:
    explicit DataDirLock(int fd) : fd_(fd) {}
    int fd_;
};

// How every command opens its data directory. `named` is the --data value; the default
// directory when absent.
tl::expected<std::filesystem::path, std::string> named_data_dir(const std::optional<std::string>& named);
// The lock on `dir`; on failure the reason is printed on stderr and the value is the exit code
// (exit_in_use when another process holds it).
tl::expected<DataDirLock, int> lock_data_dir(const std::filesystem::path& dir);
struct OpenDataDir {
    std::filesystem::path path;
    DataDirLock lock;
};
// named_data_dir, then lock_data_dir; failures printed, the value is the exit code.
tl::expected<OpenDataDir, int> open_data_dir(const std::optional<std::string>& named);

}  // namespace lc::cli
