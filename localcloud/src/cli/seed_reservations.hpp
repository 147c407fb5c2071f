#pragma once
// The demo company's reservations: a few hundred trips over the two months before the seeding
// day and the month after it, built from the company's seeded profiles, clients, vehicle and
// service types, so that every list, detail and income figure has believable data to show.

#include <cstddef>
#include <cstdint>
#include <string>
#include <tl/expected.hpp>

#include "firestore/documents.hpp"
#include "store/sqlite.hpp"

namespace lc::cli {

struct SeededReservations {
    std::size_t reservations = 0;
    std::size_t cancelled = 0;
    std::size_t with_payments = 0;
};

// Writes the reservations of the company account `company_uid`, numbered through the same
// sequence the company API uses. `now_seconds` is the seeding instant; trips fall from 60 days
// before to 30 days after it. The same inputs always give the same reservations.
tl::expected<SeededReservations, std::string> seed_reservations(store::Database& database,
                                                                firestore::Engine& engine,
                                                                const std::string& company_uid,
                                                                std::int64_t now_seconds);

}  // namespace lc::cli
