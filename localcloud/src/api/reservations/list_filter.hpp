#pragma once
// The reservations list query (GET reservations/filter): which of a company's reservations
// match, in which order, and which page of them is answered. Pure over plain records.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace lc::api::reservations {

struct ListQuery {
    std::int64_t page = 1;
    std::int64_t page_size = 25;
    std::string sort = "day";  // "day", "readableId", "createdAt", "generatedPrice"
    bool descending = false;
    std::string search;  // trimmed, lower-cased
    std::string company_profile_id;
    std::string reservation_status;
    std::string payment_status;
    std::optional<std::int64_t> from_day;
    std::optional<std::int64_t> to_day;
};

inline constexpr std::int64_t max_page_size = 500;

// Reads the query from its parameters (a lookup that answers nullopt for absent or empty
// values); the payment status comes as `paymentStatus` or `.paymentStatus`. Bad values give a
// message naming the parameter.
using ParameterLookup = std::function<std::optional<std::string>(std::string_view)>;
tl::expected<ListQuery, std::string> parse_list_query(const ParameterLookup& parameter);

// Whether one plain reservation record matches the filters (not the paging).
bool matches(const ListQuery& query, const nlohmann::json& reservation);

// What the filters and orders of the list read from one reservation (its list members, with
// the search texts), computed once when it is written so a page needs no other reading.
struct ListColumns {
    std::string company_profile_of;  // company_profile_id_of
    std::string company_profile_id;  // the plain companyProfileId member
    std::string reservation_status;
    std::string payment_status;
    // The sort keys by `sort` name (`day` also serves the date range), and the reservation
    // number ties fall back to.
    std::optional<double> day, readable_id, created_at, generated_price;
    std::string search;  // what a search text must be part of
};
ListColumns list_columns(const nlohmann::json& reservation);

struct ListPage {
    std::vector<nlohmann::json> results;
    std::int64_t total = 0;  // matches over all pages
};

// Filters, sorts (ties by reservation number, then id) and cuts out the page.
ListPage list_page(const ListQuery& query, std::vector<nlohmann::json> reservations);

}  // namespace lc::api::reservations
