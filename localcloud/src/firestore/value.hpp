#pragma once
// Firestore values in their REST JSON form ({"stringValue": ...}, {"integerValue": "12"}, ...),
// kept as JSON end to end so that what is stored is what goes on the wire. Values are
// normalised once when they enter (integers as decimal text, non-finite doubles as "NaN" /
// "Infinity" / "-Infinity", timestamps in one canonical RFC 3339 form), so that comparing and
// serialising later never has to guess.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "firestore/status.hpp"

namespace lc::firestore {

using Value = nlohmann::json;
// A map of field name -> Value (the "fields" member of a document or a mapValue).
using Fields = nlohmann::json;

struct Timestamp {
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;
    auto operator<=>(const Timestamp&) const = default;
};

// RFC 3339 with an optional fraction of up to nine digits and a 'Z' or numeric offset.
std::optional<Timestamp> parse_timestamp(std::string_view text);
// "2026-12-15T12:00:00.123456Z": no fraction when whole, microseconds when they suffice.
std::string format_timestamp(Timestamp timestamp);
Value timestamp_value(Timestamp timestamp);

// The order in which Firestore sorts values of different types.
enum class TypeOrder {
    Null = 0,
    Boolean,
    Number,
    Timestamp,
    String,
    Bytes,
    Reference,
    GeoPoint,
    Array,
    Map,
    Invalid,
};

TypeOrder type_order(const Value& value);
// Firestore's total order: by type first, then within the type (NaN before every other number,
// integers and doubles compared numerically, strings by UTF-8 bytes, maps key by key).
std::strong_ordering compare_values(const Value& left, const Value& right);
inline bool values_equal(const Value& left, const Value& right) {
    return compare_values(left, right) == 0;
}
bool is_nan(const Value& value);

// A value unpacked once for sorting many documents: scalars compare without touching JSON
// again. Points into `value`, which must outlive the key.
struct SortKey {
    TypeOrder type = TypeOrder::Invalid;
    bool is_integer = false;
    std::int64_t integer = 0;
    double number = 0;
    Timestamp time;
    std::string_view text;
    const Value* value = nullptr;
};
SortKey sort_key(const Value& value);
// Same order as compare_values on the values the keys were made from.
std::strong_ordering compare_keys(const SortKey& left, const SortKey& right);

// Checks one incoming value and returns its normalised form; refuses arrays directly inside
// arrays, unknown value kinds and malformed scalars.
// Document ids of the form "__id<number>__" are numeric ids: they sort before every other id,
// by their number, as Firestore orders them.
std::optional<std::int64_t> numeric_document_id(std::string_view segment);
std::strong_ordering compare_path_segments(std::string_view a, std::string_view b);
// Document paths segment by segment, as Firestore orders document names.
std::strong_ordering compare_document_paths(std::string_view a, std::string_view b);

tl::expected<Value, Error> normalize_value(const Value& value);
// A list of whole values, such as the operand of `in`: its elements may themselves be arrays.
tl::expected<Value, Error> normalize_value_list(const Value& value);
// Same for a whole field map ({"name": Value, ...}); field names matching __.*__ are reserved.
tl::expected<Fields, Error> normalize_fields(const Fields& fields);

// Storage size as Firestore counts it toward the 1 MiB document limit.
std::size_t value_size(const Value& value);
std::size_t fields_size(const Fields& fields);
inline constexpr std::size_t max_document_size = 1024 * 1024;

// Plain JSON (numbers, strings, booleans, null, arrays, objects) -> REST values. Whole
// numbers become integers, others doubles; objects become maps.
Value plain_to_value(const nlohmann::json& plain);
Fields plain_to_fields(const nlohmann::json& object);

Value string_value(std::string_view text);
Value integer_value(std::int64_t number);
Value null_value();

// Reads an integerValue's number (already normalised).
std::int64_t integer_of(const Value& value);
// Reads a number value (integer or double) as a double.
double number_of(const Value& value);

}  // namespace lc::firestore
