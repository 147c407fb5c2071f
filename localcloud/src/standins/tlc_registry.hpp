#pragma once
// The TLC registry fixture (localcloud/fixtures/tlc_registry.json): the rows of the two NYC Open
// Data datasets the workspace queries ("xjfq-wh2d" drivers, "8wbx-tsch" vehicles), answered with
// Socrata's simple-filter rules, and the licence and plate standings the company API's TLC
// checks read from the same rows. Pure logic: no server, no clock (callers pass today's date).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

namespace lc::standins::tlc {

inline constexpr std::string_view drivers_dataset = "xjfq-wh2d";
inline constexpr std::string_view vehicles_dataset = "8wbx-tsch";

struct Dataset {
    std::vector<std::string> columns;
    std::vector<nlohmann::json> rows;
};

// A Socrata answer: status and JSON body.
struct Answer {
    int status = 200;
    nlohmann::json body;
};

enum class Standing { Active, Expired, Unknown };

struct DriverStanding {
    Standing standing = Standing::Unknown;
    std::string official_name;  // "Marcus Bell" from the registry's "BELL,MARCUS"
    std::string expires;        // "YYYY-MM-DD", or "" when the row has no expiration date
};

struct VehicleStanding {
    Standing standing = Standing::Unknown;
    std::string plate;  // upper case, without spaces
    std::string base_number;
    std::string base_name;
    std::string expires;
};

class Registry {
  public:
    // The fixture's JSON text; an error names what is wrong with it.
    static tl::expected<Registry, std::string> parse(std::string_view text);
    // The compiled-in fixture, parsed once. Any thread.
    static const Registry& fixture();

    // GET /resource/{dataset_id}.json with these query pairs (decoded, in arrival order): rows
    // whose columns equal every non-"$" key exactly (case-sensitive); [] when none match; 400
    // for an unknown column or an unsupported "$" parameter; 404 for an unknown dataset; 500
    // for a value the fixture lists as failing. "$limit" and "$offset" page the rows.
    Answer query(std::string_view dataset_id,
                 const std::vector<std::pair<std::string, std::string>>& pairs) const;

    // Licence (trimmed, any case) and plate (spaces removed, any case) standings on `today`
    // ("YYYY-MM-DD").
    DriverStanding driver(std::string_view licence, std::string_view today) const;
    VehicleStanding vehicle(std::string_view plate, std::string_view today) const;

  private:
    std::vector<std::pair<std::string, Dataset>> datasets_;
    std::vector<std::string> failing_values_;
    const Dataset* find(std::string_view id) const;
};

// "T 662-291c " -> "T662-291C": white space removed, upper case.
std::string normalized_plate(std::string_view plate);
// Trimmed, upper case.
std::string normalized_licence(std::string_view licence);
// Today's date in New York ("YYYY-MM-DD"), the registry's own calendar.
std::string today_in_new_york();

}  // namespace lc::standins::tlc
