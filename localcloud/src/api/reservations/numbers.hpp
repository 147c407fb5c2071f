#pragma once
// Reservation numbers ("#1042"), one sequence per company account.

#include <cstdint>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "store/sqlite.hpp"

namespace lc::api::reservations {

inline constexpr std::int64_t first_reservation_number = 1001;

// The company's next number. A single SQLite statement reads and advances the counter, so no
// two callers get the same number, whichever connection or process asks. A number handed out
// for a write that later fails is skipped, never reused.
tl::expected<std::int64_t, std::string> next_reservation_number(store::Database& database,
                                                                std::string_view tenant_uid);

}  // namespace lc::api::reservations
