#pragma once
// The list query and the records the reservations list tests share (list_filter_test.cpp and
// list_index_test.cpp).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/reservations/list_filter.hpp"

namespace lc::api::reservations {

inline ListQuery query_of(const std::map<std::string, std::string>& parameters) {
    auto parsed = parse_list_query([&](std::string_view name) -> std::optional<std::string> {
        auto it = parameters.find(std::string(name));
        if (it == parameters.end() || it->second.empty()) return std::nullopt;
        return it->second;
    });
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error());
    return parsed.value_or(ListQuery{});
}

// Records in the shapes the workspace stores: members directly or nested, numbers as text,
// statuses as ids or objects, a record without a pickup time.
inline std::vector<nlohmann::json> list_records() {
    return {
        {{"id", "a"},
         {"readableId", 1001},
         {"day", 1000},
         {"reservationStatus", "confirmed"},
         {"paymentStatus", "paid"},
         {"companyProfileId", "p1"},
         {"generatedPrice", 90},
         {"passengers",
          {{{"firstName", "Olivia"}, {"lastName", "Bennett"}, {"phone", "+1 212 555 0101"}}}},
         {"pu", {{"formatted_address", "JFK Terminal 4, Queens"}}},
         {"do", {{"formatted_address", "768 5th Ave"}}}},
        {{"id", "b"},
         {"readableId", 1002},
         {"day", 2000},
         {"reservationStatus", "cancelled"},
         {"paymentStatus", "unpaid"},
         {"companyProfile", {{"id", "p2"}}},
         {"generatedPrice", 300},
         {"client", {{"name", "Hale Partners"}, {"email", "office@hale.example"}}},
         {"pu", {{"description", "Grand Central"}}},
         {"waypoints", {{{"formatted_address", "Lincoln Center"}}}},
         {"do", "Hoboken"}},
        {{"id", "c"},
         {"readableId", "1003"},
         {"day", 3000},
         {"reservationStatus", "confirmed"},
         {"paymentStatus", {{"id", "paid"}, {"name", "Paid"}}},
         {"companyProfileId", "p1"},
         {"autoRate", false},
         {"manualRatesPack", {{"roundedPrice", 150}}},
         {"passenger", {{"name", "Priya Raman"}, {"email", "priya@example.com"}}}},
        {{"id", "d"},
         {"readableId", 1004},
         {"reservationStatus", "confirmed"}},  // no pickup time yet
    };
}

}  // namespace lc::api::reservations
