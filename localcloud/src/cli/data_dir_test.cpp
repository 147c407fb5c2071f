/*
 * Creates a pid-named temporary directory and widens it to 0755 after a first prepare_data_dir. It
 * then checks that a second call brings the permission bits back to exactly 0700, removing the
 * directory before and after.
 */
#include "cli/data_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lc::cli {
namespace {

TEST(DataDir, IsMadePrivateAtEveryStartNotOnlyWhenCreated) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("tovra-data-dir-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(prepare_data_dir(dir));
    ::chmod(dir.c_str(), 0755);  // widened later, e.g. by a copy
    ASSERT_TRUE(prepare_data_dir(dir));
    struct stat status {};
    ASSERT_EQ(::stat(dir.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lc::cli
