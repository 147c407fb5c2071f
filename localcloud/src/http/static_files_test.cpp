/*
 * Checks resolve_static_path against a temporary tree: an app directory with index.html and
 * assets/main.js, and secret.txt one level above it, so an escape would show up as a match. Each
 * case pairs a request path with the expected file or nullopt. The cases cover the index fallback,
 * a missing asset, '..' and backslash escapes and a relative path. content_type_for is checked for
 * a plain name, upper-case extensions and a name without one.
 */
#include "http/static_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace lc::http {
namespace {

class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the fixture's address together make the directory name unique per
        // run and per instance, so concurrent tests do not share files.
        root_ = std::filesystem::temp_directory_path() /
                ("tovra-static-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(root_ / "app/assets");
        std::ofstream(root_ / "app/index.html") << "<!doctype html>";
        std::ofstream(root_ / "app/assets/main.js") << "1";
        std::ofstream(root_ / "secret.txt") << "outside";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::filesystem::path root_;
};

TEST_F(StaticFilesTest, ServesFilesFallsBackForAppRoutesAndNeverLeavesTheRoot) {
    // The root under test is app, not root_, so secret.txt lies outside it and must never be
    // returned.
    const auto app = root_ / "app";
    struct Case {
        std::string_view path;
        std::optional<std::filesystem::path> expected;
    };
    for (const auto& [path, expected] : std::initializer_list<Case>{
             {"/", app / "index.html"},
             {"/assets/main.js", app / "assets/main.js"},
             {"/reservations/today", app / "index.html"},
             {"/assets/missing.js", std::nullopt},
             {"/../secret.txt", std::nullopt},
             {"/assets/../../secret.txt", std::nullopt},
             {"/..", std::nullopt},
             {"/assets\\..\\..\\secret.txt", std::nullopt},
             {"relative", std::nullopt},
         }) {
        EXPECT_EQ(resolve_static_path(app, path), expected) << path;
    }
}

TEST(ContentType, FollowsTheExtension) {
    EXPECT_EQ(content_type_for("a/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(content_type_for("x.WOFF2"), "font/woff2");
    EXPECT_EQ(content_type_for("noext"), "application/octet-stream");
}

}  // namespace
}  // namespace lc::http
