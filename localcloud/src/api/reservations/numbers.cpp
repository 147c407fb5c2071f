/*
 * Hands out per-tenant reservation numbers from a SQLite table holding one row per tenant with the
 * last number issued. The table is created on first use, and one upsert statement both starts and
 * advances the counter.
 */
#include "api/reservations/numbers.hpp"

#include <fmt/format.h>

namespace lc::api::reservations {

tl::expected<std::int64_t, std::string> next_reservation_number(store::Database& database,
                                                                std::string_view tenant_uid) {
    // Creating the table on every call lets the function run on a fresh database without a
    // separate setup step.
    if (auto schema = database.exec("CREATE TABLE IF NOT EXISTS reservation_numbers ("
                                    " tenant TEXT PRIMARY KEY, last INTEGER NOT NULL)");
        !schema) {
        return tl::unexpected(
            fmt::format("Unable to prepare reservation numbers: {}", schema.error()));
    }
    auto statement = database.prepare(
        "INSERT INTO reservation_numbers (tenant, last) VALUES (?, ?) "
        "ON CONFLICT (tenant) DO UPDATE SET last = last + 1 RETURNING last");
    if (!statement)
        return tl::unexpected(
            fmt::format("Unable to allocate a reservation number: {}", statement.error()));
    statement->bind_all(tenant_uid, first_reservation_number);
    auto row = statement->step();
    // An error result means the step failed, and a false value means no row came back.
    if (!row || !*row) {
        return tl::unexpected(fmt::format("Unable to allocate a reservation number: {}",
                                          row ? std::string("no number returned") : row.error()));
    }
    // The number is read while the returned row is current, before the statement is stepped again.
    const std::int64_t number = statement->column_int64(0);
    // Runs the statement to its end so the change is committed before the number is used.
    while (true) {
        auto more = statement->step();
        if (!more)
            return tl::unexpected(
                fmt::format("Unable to allocate a reservation number: {}", more.error()));
        if (!*more) break;
    }
    return number;
}

}  // namespace lc::api::reservations
