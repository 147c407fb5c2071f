// `serve` as the operator starts it: the real program, run as a child process.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Outcome {
    int exit_code = -1;
    std::string errors;  // what the program wrote to stderr
};

// Starts `serve` on `data` and waits for it; a server that does start is stopped after 10 s.
Outcome serve_on(const std::filesystem::path& data) {
    const std::string command = "timeout 10 '" TOVRA_LOCALCLOUD_BIN "' serve --port 0 --data '" +
                                data.string() + "' 2>&1 >/dev/null";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) outcome.errors += buffer;
    const int status = ::pclose(pipe);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(Serve, AModuleThatCannotStartStopsTheServerWithOneLineSayingWhy) {
    const auto data =
        std::filesystem::temp_directory_path() / ("tovra-serve-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    std::ofstream(data / "objects") << "not a folder";  // where Storage keeps its files

    const Outcome outcome = serve_on(data);
    EXPECT_NE(outcome.exit_code, 0);
    EXPECT_NE(outcome.exit_code, 124) << "the server started anyway";
    const std::string expected =
        "serve: Storage could not start: Unable to create " + (data / "objects").string();
    EXPECT_EQ(outcome.errors.rfind(expected, 0), 0u) << outcome.errors;
    EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << "one line: " << outcome.errors;
    std::filesystem::remove_all(data);
}

}  // namespace
