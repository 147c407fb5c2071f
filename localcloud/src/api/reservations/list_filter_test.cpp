/*
 * Checks parse_list_query and list_page against the shared sample records from list_records,
 * building each query from a parameter map through query_of. Table cases run in loops, and each
 * failure prints its parameters or sort so the failing row is named.
 */
#include "api/reservations/list_filter.hpp"

#include <gtest/gtest.h>

#include <map>

#include "api/reservations/list_test_records.hpp"

namespace lc::api::reservations {
namespace {

// Collects each result's id in page order, which is what the cases compare.
std::vector<std::string> ids_of(const ListPage& page) {
    std::vector<std::string> ids;
    for (const auto& record : page.results) ids.push_back(record["id"]);
    return ids;
}

TEST(ReservationListFilter, EachMemberNarrowsTheListAsTheWorkspaceAsks) {
    struct Case {
        std::map<std::string, std::string> parameters;
        std::vector<std::string> expected;
    };
    // Each row gives parameters and the ids expected in order; with no parameters all four come
    // back. The search rows cover trimming and case folding, the "#" form of a reservation number,
    // and hits in stops, drop-offs and contact members. The date rows cover inclusive bounds and
    // "2000.9" floored to 2000.
    for (const auto& [parameters, expected] : std::vector<Case>{
             {{}, {"a", "b", "c", "d"}},
             {{{"search", "  olivia "}}, {"a"}},
             {{{"search", "BENNETT"}}, {"a"}},
             {{{"search", "555 0101"}}, {"a"}},
             {{{"search", "1003"}}, {"c"}},
             {{{"search", "#1002"}}, {"b"}},
             {{{"search", "lincoln"}}, {"b"}},  // a stop
             {{{"search", "hoboken"}}, {"b"}},  // a drop-off given as text
             {{{"search", "hale.example"}}, {"b"}},
             {{{"search", "nobody"}}, {}},
             {{{"reservationStatus", "confirmed"}}, {"a", "c", "d"}},
             {{{"paymentStatus", "paid"}}, {"a", "c"}},
             {{{".paymentStatus", "paid"}}, {"a", "c"}},
             {{{"paymentStatus", "paid"}, {".paymentStatus", "paid"}}, {"a", "c"}},
             {{{"companyProfileId", "p2"}}, {"b"}},
             {{{"companyProfileId", "p1"}, {"reservationStatus", "confirmed"}}, {"a", "c"}},
             // Both edges of the range are inclusive; a reservation without pickup time is outside
             // any range.
             {{{"fromDate", "1000"}, {"toDate", "2000"}}, {"a", "b"}},
             {{{"fromDate", "1001"}, {"toDate", "2999"}}, {"b"}},
             {{{"fromDate", "2000.9"}}, {"b", "c"}},
             {{{"toDate", "999"}}, {}},
         }) {
        EXPECT_EQ(ids_of(list_page(query_of(parameters), list_records())), expected)
            << nlohmann::json(parameters).dump();
    }
}

TEST(ReservationListFilter, SortsEachWayAndLeavesUnsortableRecordsLast) {
    struct Case {
        std::string sort, order;
        std::vector<std::string> expected;
    };
    // d falls in no date range above, so it has no pickup and stays last in both day orders.
    // createdAt is absent everywhere, so every record falls through to reservation number order.
    for (const auto& [sort, order, expected] : std::vector<Case>{
             {"day", "asc", {"a", "b", "c", "d"}},
             {"day", "desc", {"c", "b", "a", "d"}},
             {"readableId",
              "desc",
              {"d", "c", "b", "a"}},  // numbers stored as text sort as numbers
             {"generatedPrice",
              "desc",
              {"b", "c", "a", "d"}},  // the list's price, manual pricing included
             {"createdAt", "asc", {"a", "b", "c", "d"}},  // none has one: reservation number order
         }) {
        EXPECT_EQ(ids_of(list_page(query_of({{"sort", sort}, {"sortOrder", order}}), list_records())),
                  expected)
            << sort << " " << order;
    }
}

// Three reservations are confirmed, so page 2 of size 2 holds only the third, and total still
// reports all three. Page 9 starts at record 16, past all four, so it is empty yet reports a total
// of 4.
TEST(ReservationListFilter, PagesCountEveryMatchNotJustThePage) {
    auto second =
        list_page(query_of({{"page", "2"}, {"pageSize", "2"}, {"reservationStatus", "confirmed"}}),
                  list_records());
    EXPECT_EQ(second.total, 3);
    EXPECT_EQ(ids_of(second), (std::vector<std::string>{"d"}));
    auto beyond = list_page(query_of({{"page", "9"}, {"pageSize", "2"}}), list_records());
    EXPECT_EQ(beyond.total, 4);
    EXPECT_TRUE(beyond.results.empty());
}

TEST(ReservationListFilter, RefusesParametersItCannotHonour) {
    struct Case {
        std::map<std::string, std::string> parameters;
        std::string message;
    };
    // Each row pairs a refused parameter set with its exact message. "1e300" and "-1e300" parse as
    // reals but fall outside 64 bits, and "price; DROP" shows that sort admits only its four
    // names.
    for (const auto& [parameters, message] : std::vector<Case>{
             {{{"page", "0"}}, "\"page\" must be a whole number from 1 to 1000000, not \"0\""},
             {{{"pageSize", "ten"}},
              "\"pageSize\" must be a whole number from 1 to 500, not \"ten\""},
             {{{"pageSize", "100000"}},
              "\"pageSize\" must be a whole number from 1 to 500, not \"100000\""},
             {{{"sort", "price; DROP"}},
              "\"sort\" must be day, readableId, createdAt or generatedPrice, not \"price; DROP\""},
             {{{"sortOrder", "up"}}, "\"sortOrder\" must be asc or desc, not \"up\""},
             {{{"fromDate", "yesterday"}}, "\"fromDate\" must be Unix seconds, not \"yesterday\""},
             // Beyond any 64-bit number of seconds (casting it was undefined behaviour).
             {{{"toDate", "1e300"}}, "\"toDate\" must be Unix seconds, not \"1e300\""},
             {{{"page", "-1e300"}},
              "\"page\" must be a whole number from 1 to 1000000, not \"-1e300\""},
             {{{"paymentStatus", "paid"}, {".paymentStatus", "unpaid"}},
              "\"paymentStatus\" and \".paymentStatus\" name different payment statuses"},
         }) {
        // The lookup answers nullopt for names missing from the map, as parse_list_query expects
        // for absent parameters.
        auto parsed = parse_list_query([&](std::string_view name) -> std::optional<std::string> {
            auto it = parameters.find(std::string(name));
            return it == parameters.end() ? std::nullopt : std::optional(it->second);
        });
        // ASSERT ends the case before error() would be read from a parse that succeeded.
        ASSERT_FALSE(parsed) << message;
        EXPECT_EQ(parsed.error(), message);
    }
}

}  // namespace
}  // namespace lc::api::reservations
