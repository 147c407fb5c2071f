/*
 * Tests how a CSV export is saved into a downloads folder. The requested name is cleaned to a
 * small character set, a free name is chosen by numbering, and the file is created exclusively, so
 * no existing file is overwritten and no link is followed. save_csv_into ties these together,
 * takes an optional opener that the tests replace to simulate a race, and reports failures as
 * readable messages. Download paths are reserved by creating an empty file, and each test works
 * inside its own temporary folder.
 */
#include "commands/save_csv.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace tovra::commands {
namespace {

namespace fs = std::filesystem;

class TemporaryFolder {
  public:
    // mkdtemp creates the folder and rewrites pattern with its name.
    TemporaryFolder() {
        char pattern[] = "/tmp/tovra-save-csv-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // Owner permissions are restored first because one test removes write access, without
        // which the contents could not be deleted. Errors are ignored.
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    void touch(const std::string& name) const { std::ofstream(path_ / name) << "taken"; }

  private:
    fs::path path_;
};

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SaveCsvName, CleansEveryCharacterOutsideTheSafeSet) {
    struct Case {
        std::string_view given, expected;
    };
    // Any character outside ASCII letters, digits, dot, dash and underscore becomes one
    // underscore, and a UTF-8 sequence counts as one character. An empty name becomes a default
    // file name.
    for (auto [given, expected] : std::initializer_list<Case>{
             {"Tovra reservations/May.csv", "Tovra_reservations_May.csv"},
             {"", "tovra-reservations.csv"},
             {"ÄÖÜ", "___"},  // one underscore per character, not per byte
             {"日本語.csv", "___.csv"},
             {"emoji-😀.csv", "emoji-_.csv"},
             {"../../etc/passwd", ".._.._etc_passwd"},
             {"C:\\temp\\x.csv", "C__temp_x.csv"},
             {"a\tb\nc", "a_b_c"},
             {"ok-name_1.2.csv", "ok-name_1.2.csv"},
             {"\xff\xfe.csv", "__.csv"},  // stray bytes: one each
             {"\xe2\x82.csv", "_.csv"},   // a cut-off sequence counts once
         }) {
        EXPECT_EQ(clean_file_name(given), expected) << given;
    }
}

TEST(SaveCsvName, NumbersTakenNamesAndKeepsAnExtension) {
    TemporaryFolder folder;
    const auto name = [&](std::string_view cleaned) {
        auto created = create_free_file(folder.path(), cleaned, 4242);
        EXPECT_TRUE(created) << cleaned;
        return created ? created->path().filename().string() : std::string{};
    };
    struct Case {
        std::vector<std::string> existing;
        std::string_view cleaned, expected;
    };
    // The number goes before the last extension. A name without an extension, a dotfile or a name
    // with a trailing dot gets .csv, and a name made only of dots becomes export.
    for (const auto& [existing, cleaned, expected] : std::initializer_list<Case>{
             {{}, "report.csv", "report.csv"},
             {{"report.csv"}, "report.csv", "report (1).csv"},
             {{"report.csv", "report (1).csv"}, "report.csv", "report (2).csv"},
             {{"report"}, "report", "report (1).csv"},
             {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar (1).gz"},
             {{".hidden"}, ".hidden", ".hidden (1).csv"},
             {{"name."}, "name.", "name (1).csv"},
             {{}, "..", "export (1).csv"},  // ".." always exists: the folder's parent
             {{}, ".", "export (1).csv"},
         }) {
        for (const auto& file : existing) folder.touch(file);
        const auto chosen = name(cleaned);
        EXPECT_EQ(chosen, expected) << cleaned;
        // Removes the files so the next case starts from an empty folder.
        for (const auto& file : existing) fs::remove(folder.path() / file);
        fs::remove(folder.path() / chosen);
    }
}

TEST(SaveCsvName, FallsBackToTheProcessIdAndNeverReplacesEvenThatName) {
    TemporaryFolder folder;
    folder.touch("full.csv");
    // Takes every numbered name up to highest_number, so numbering cannot find a free name.
    for (int n = 1; n <= highest_number; ++n) folder.touch("full (" + std::to_string(n) + ").csv");
    auto saved = save_csv_into(folder.path(), "full.csv", "new");
    ASSERT_TRUE(saved) << saved.error();
    // The last resort is the base name with the process id appended.
    EXPECT_EQ(saved->filename(), fmt::format("full-{}.csv", ::getpid()));

    // That last-resort name now exists too, and it is not overwritten: the save fails with the
    // system's error text, and the first file keeps its contents.
    auto again = save_csv_into(folder.path(), "full.csv", "newer");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "Unable to save CSV: File exists");
    EXPECT_EQ(read(*saved), "new");
}

TEST(SaveCsv, ANameTakenAfterTheChoiceIsNeverReplaced) {
    // Another program creates each name just before the host opens it, the last resort too.
    TemporaryFolder folder;
    std::vector<std::string> tried;
    // For the first three attempts, another file takes the chosen name just before the exclusive
    // open, so that open fails and the next number is tried.
    const ExclusiveOpen racing = [&](const fs::path& path) {
        tried.push_back(path.filename().string());
        if (tried.size() <= 3) {
            std::ofstream(path) << "theirs";
        }
        return open_new_file(path);
    };
    auto saved = save_csv_into(folder.path(), "report.csv", "ours", racing);
    ASSERT_TRUE(saved) << saved.error();
    // Each failed open leads to a fresh name, and the fourth name succeeds.
    EXPECT_EQ(tried, (std::vector<std::string>{"report.csv", "report (1).csv", "report (2).csv",
                                               "report (3).csv"}));
    EXPECT_EQ(read(*saved), "ours");
    for (const auto& name : {"report.csv", "report (1).csv", "report (2).csv"}) {
        EXPECT_EQ(read(folder.path() / name), "theirs") << name;
    }
}

TEST(SaveCsv, DownloadsReserveTheirNameByCreatingTheFile) {
    TemporaryFolder folder;
    // Reserving creates the missing folder and an empty file, so the second reservation finds the
    // name taken.
    auto first = reserve_download_path_in(folder.path() / "Downloads", "income report.csv");
    auto second = reserve_download_path_in(folder.path() / "Downloads", "income report.csv");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "income_report.csv");
    EXPECT_EQ(second->filename(), "income_report (1).csv");
    EXPECT_TRUE(fs::is_regular_file(*first) && fs::file_size(*first) == 0);
    EXPECT_TRUE(fs::is_regular_file(*second));
}

TEST(SaveCsv, WritesBytesIntoAFreshFolderAndNeverOverwrites) {
    TemporaryFolder home;
    const auto downloads = home.path() / "nested" / "Downloads";
    // A byte-order mark, CRLF line ends and UTF-8 text must come back byte for byte.
    const std::string contents = "\xEF\xBB\xBFid,name\r\n1,\"Zoë\"\r\n";
    // The nested folders do not exist yet and are created by the save.
    auto first = save_csv_into(downloads, "report.csv", contents);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, downloads / "report.csv");
    EXPECT_EQ(read(*first), contents);
    auto second = save_csv_into(downloads, "report.csv", "other");
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, downloads / "report (1).csv");
    EXPECT_EQ(read(*first), contents);
}

TEST(SaveCsv, ADanglingLinkCountsAsTakenAndIsNotFollowed) {
    TemporaryFolder folder;
    // A link whose target is missing counts as an existing name for the exclusive create, so the
    // target is never created.
    fs::create_symlink(folder.path() / "elsewhere.txt", folder.path() / "report.csv");
    auto saved = save_csv_into(folder.path(), "report.csv", "x");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->filename(), "report (1).csv");
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.txt"));
}

TEST(SaveCsv, ReportsEachFailureWithItsMessage) {
    TemporaryFolder folder;
    folder.touch("file");
    // A path that runs through a regular file cannot become a folder, so the preparation step
    // fails.
    auto not_a_folder = save_csv_into(folder.path() / "file" / "Downloads", "a.csv", "x");
    ASSERT_FALSE(not_a_folder);
    EXPECT_TRUE(not_a_folder.error().starts_with("Unable to prepare Downloads: "))
        << not_a_folder.error();

    if (::geteuid() != 0) {  // root writes anyway
        // With read and search rights only, creating a file inside the folder fails with
        // permission denied.
        fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
        auto refused = save_csv_into(folder.path(), "a.csv", "x");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "Unable to save CSV: Permission denied");
    }
    // A 300-byte name is longer than a file name may be, so the open fails with "File name too
    // long".
    auto too_long = save_csv_into(folder.path(), std::string(300, 'a'), "x");
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error(), "Unable to save CSV: File name too long");
}

}  // namespace
}  // namespace tovra::commands
