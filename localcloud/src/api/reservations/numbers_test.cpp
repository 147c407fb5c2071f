#include "api/reservations/numbers.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

namespace lc::api::reservations {
namespace {

TEST(ReservationNumbers, ConcurrentAllocationsNeverRepeatANumber) {
    const auto directory =
        std::filesystem::temp_directory_path() / ("tovra-numbers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const auto file = directory / "cloud.db";
    constexpr int threads = 6;
    constexpr int per_thread = 40;
    std::vector<std::vector<std::int64_t>> taken(threads);
    // The file is made (and turned to write-ahead logging) first, as the server does once at
    // start: a switch of journal mode in several connections at once can fail at once as locked.
    ASSERT_TRUE(store::Database::open(file));
    std::vector<std::thread> workers;
    // Each worker has its own connection, as separate processes or requests would.
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            auto database = store::Database::open(file);
            ASSERT_TRUE(database) << database.error();
            for (int i = 0; i < per_thread; ++i) {
                auto number =
                    next_reservation_number(*database, t % 2 == 0 ? "COMPANY-A" : "COMPANY-B");
                ASSERT_TRUE(number) << number.error();
                taken[t].push_back(*number);
            }
        });
    }
    for (auto& worker : workers) worker.join();
    std::set<std::int64_t> company_a, company_b;
    for (int t = 0; t < threads; ++t) {
        for (auto number : taken[t])
            EXPECT_TRUE((t % 2 == 0 ? company_a : company_b).insert(number).second) << number;
    }
    // Every number from the first onward, once each, per company.
    const std::int64_t per_company = threads / 2 * per_thread;
    EXPECT_EQ(*company_a.begin(), first_reservation_number);
    EXPECT_EQ(*company_a.rbegin(), first_reservation_number + per_company - 1);
    EXPECT_EQ(company_b.size(), static_cast<std::size_t>(per_company));
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace lc::api::reservations
