/*
 * Exercises the compiled-in fixture through Registry. It covers query's exact-match filtering and
 * paging, its 400, 404 and 500 answers, driver and vehicle standings on a fixed date, and parse's
 * refusal of malformed fixture text. The expected counts and names come from the fixture's rows.
 */
#include "standins/tlc_registry.hpp"

#include <gtest/gtest.h>

namespace lc::standins::tlc {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(OpenDataStandIn, FiltersByExactCaseSensitiveEqualityOnEveryKey) {
    const auto& registry = Registry::fixture();
    struct Case {
        std::string_view dataset;
        Pairs query;
        std::size_t rows;
    };
    // Filters compare raw strings, so a trailing space or a lower-case plate, which driver and
    // vehicle would normalize, matches nothing here. Base B03104 has 7 active vehicles, so $limit
    // 2 returns 2, and $offset 6 skips six and returns the last.
    for (const auto& [dataset, query, rows] : std::initializer_list<Case>{
             {drivers_dataset, {{"license_number", "5801234"}}, 1},
             {drivers_dataset, {{"license_number", "5801234 "}}, 0},  // exact, no trimming
             {drivers_dataset, {{"license_number", "0000000"}}, 0},
             {vehicles_dataset, {{"dmv_license_plate_number", "T662291C"}}, 1},
             {vehicles_dataset, {{"dmv_license_plate_number", "t662291c"}}, 0},  // case counts
             {vehicles_dataset, {{"base_number", "B03104"}, {"active", "YES"}}, 7},
             {vehicles_dataset, {{"base_number", "B03104"}, {"active", "NO"}}, 0},
             {vehicles_dataset, {{"base_number", "B03104"}, {"$limit", "2"}}, 2},
             {vehicles_dataset, {{"base_number", "B03104"}, {"$offset", "6"}}, 1},
         }) {
        auto answer = registry.query(dataset, query);
        ASSERT_EQ(answer.status, 200) << answer.body.dump();
        ASSERT_TRUE(answer.body.is_array());
        EXPECT_EQ(answer.body.size(), rows) << dataset << " " << query.front().second;
    }
    // A matched row is returned as stored, so a column it lacks stays absent from the answer.
    auto row = registry.query(drivers_dataset, {{"license_number", "5807890"}}).body.at(0);
    EXPECT_FALSE(row.contains("type"));  // a row with status_code and no type
    EXPECT_EQ(row["status_code"], "ACTIVE");
}

TEST(OpenDataStandIn, RefusesUnknownColumnsDatasetsAndParametersAndFailsOnFailingValues) {
    const auto& registry = Registry::fixture();
    auto unknown_column = registry.query(drivers_dataset, {{"licence", "5801234"}});
    EXPECT_EQ(unknown_column.status, 400);
    EXPECT_EQ(unknown_column.body["code"], "query.soql.no-such-column");
    EXPECT_EQ(unknown_column.body["message"], "No such column: licence");
    EXPECT_EQ(registry.query(drivers_dataset, {{"$where", "1=1"}}).status, 400);
    // "-1" fails the unsigned parse, so this $limit is malformed rather than ignored.
    EXPECT_EQ(registry.query(drivers_dataset, {{"$limit", "-1"}}).status, 400);
    EXPECT_EQ(registry.query("abcd-1234", {}).status, 404);
    // Gives 500 because 5550500 is listed under the fixture's failingValues.
    EXPECT_EQ(registry.query(drivers_dataset, {{"license_number", "5550500"}}).status, 500);
}

TEST(TlcRegistry, LicenceAndPlateStandings) {
    const auto& registry = Registry::fixture();
    const std::string today = "2026-12-15";
    // Surrounding spaces are trimmed before matching, unlike in query.
    EXPECT_EQ(registry.driver(" 5801234 ", today).standing, Standing::Active);
    EXPECT_EQ(registry.driver("5801234", today).official_name, "Marcus Bell");
    EXPECT_EQ(registry.driver("5804567", today).standing, Standing::Expired);
    EXPECT_EQ(registry.driver("5804567", today).expires, "2024-08-31");
    EXPECT_EQ(registry.driver("5809123", today).standing, Standing::Active);  // no expiry date
    EXPECT_EQ(registry.driver("5806789", today).standing, Standing::Unknown);
    EXPECT_EQ(registry.driver("", today).standing, Standing::Unknown);
    // On a later date the same licence is past its expiry and turns Expired.
    EXPECT_EQ(registry.driver("5801234", "2028-05-15").standing, Standing::Expired);

    // Spaces anywhere are dropped and letters raised, giving the plate T662291C.
    auto car = registry.vehicle("t66 2291c", today);
    EXPECT_EQ(car.standing, Standing::Active);
    EXPECT_EQ(car.plate, "T662291C");
    EXPECT_EQ(car.base_number, "B03104");
    EXPECT_EQ(car.base_name, "HUDSON CROWN LIMOUSINE LLC");
    EXPECT_EQ(registry.vehicle("T660914C", today).standing, Standing::Expired);
    // A matched row whose base_name is absent or not text reads as empty.
    EXPECT_EQ(registry.vehicle("T661188C", today).base_name, "");
    EXPECT_EQ(registry.vehicle("T000000C", today).standing, Standing::Unknown);
}

TEST(TlcRegistry, ParseRefusesMalformedFixtures) {
    // Refused in turn: a top level that is not an object, a row key outside the columns, and a
    // non-string value; the last, well-formed case passes.
    EXPECT_FALSE(Registry::parse("[]"));
    EXPECT_FALSE(
        Registry::parse(R"({"datasets": {"x": {"columns": ["a"], "rows": [{"b": "1"}]}}})"));
    EXPECT_FALSE(Registry::parse(R"({"datasets": {"x": {"columns": ["a"], "rows": [{"a": 1}]}}})"));
    EXPECT_TRUE(
        Registry::parse(R"({"datasets": {"x": {"columns": ["a"], "rows": [{"a": "1"}]}}})"));
}

}  // namespace
}  // namespace lc::standins::tlc
