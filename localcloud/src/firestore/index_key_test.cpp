/*
 * Checks the key encoding against compare_values on a table covering every value type, then the
 * key range of numbers, then which index entries a document gets. The ordering test compares every
 * pair of table rows in both directions. The entries test builds its expected list with the same
 * encoders it tests, so it fixes which entries exist and of what kind, not their bytes.
 */
#include "firestore/index_key.hpp"

#include <gtest/gtest.h>

namespace lc::firestore {
namespace {

using nlohmann::json;

// Parses the JSON text of one value and returns it as a Value.
Value v(const char* text) {
    return json::parse(text);
}

// Covers edge cases: NaN below -Infinity, int64's minimum equal to the double -2^63, 2^53+1 as an
// integer no double can hold, the smallest subnormal above zero, and strings with embedded NUL
// bytes, whose escaping must keep "a" < "a\0" < "a\0b" < "a\1".
TEST(IndexKey, SortsEveryTypeInFirestoreOrder) {
    // Ascending; rows in the same group compare equal and must share one key.
    const std::vector<std::vector<const char*>> groups = {
        {R"({"nullValue":null})"},
        {R"({"booleanValue":false})"},
        {R"({"booleanValue":true})"},
        {R"({"doubleValue":"NaN"})"},
        {R"({"doubleValue":"-Infinity"})"},
        {R"({"integerValue":"-9223372036854775808"})", R"({"doubleValue":-9223372036854775808.0})"},
        {R"({"integerValue":"-9223372036854775807"})"},
        {R"({"doubleValue":-1.5})"},
        {R"({"integerValue":"-1"})", R"({"doubleValue":-1.0})"},
        {R"({"doubleValue":-0.0})", R"({"doubleValue":0.0})", R"({"integerValue":"0"})"},
        {R"({"doubleValue":5e-324})"},
        {R"({"integerValue":"1"})", R"({"doubleValue":1.0})"},
        {R"({"doubleValue":1.5})"},
        {R"({"integerValue":"9007199254740992"})", R"({"doubleValue":9007199254740992.0})"},
        {R"({"integerValue":"9007199254740993"})"},
        {R"({"doubleValue":9007199254740994.0})", R"({"integerValue":"9007199254740994"})"},
        {R"({"integerValue":"9223372036854775806"})"},
        {R"({"integerValue":"9223372036854775807"})"},
        {R"({"doubleValue":9223372036854775808.0})"},
        {R"({"doubleValue":"Infinity"})"},
        {R"({"timestampValue":"1969-12-31T23:59:59.999999Z"})"},
        {R"({"timestampValue":"1970-01-01T00:00:00Z"})"},
        {R"({"timestampValue":"1970-01-01T00:00:00.000001Z"})"},
        {R"({"timestampValue":"2026-12-15T10:00:00Z"})"},
        {R"({"stringValue":""})"},
        {R"({"stringValue":"a"})"},
        {R"({"stringValue":"a\u0000"})"},
        {R"({"stringValue":"a\u0000b"})"},
        {R"({"stringValue":"a\u0001"})"},
        {R"({"stringValue":"ab"})"},
        {R"({"stringValue":"b"})"},
        {R"({"stringValue":"é"})"},
        {R"({"bytesValue":""})"},
        {R"({"bytesValue":"AA=="})"},
        {R"({"bytesValue":"AAE="})"},
        {R"({"bytesValue":"AQ=="})"},
        {R"({"bytesValue":"/w=="})"},
        {R"({"referenceValue":"projects/p/databases/(default)/documents/a/b"})"},
        {R"({"referenceValue":"projects/p/databases/(default)/documents/a/b/c/d"})"},
        {R"({"referenceValue":"projects/p/databases/(default)/documents/a-c/b"})"},
        {R"({"referenceValue":"projects/p/databases/(default)/documents/b/a"})"},
        {R"({"geoPointValue":{"latitude":-10,"longitude":5}})"},
        {R"({"geoPointValue":{"latitude":0,"longitude":-5}})"},
        {R"({"geoPointValue":{"latitude":0,"longitude":5}})"},
        {R"({"arrayValue":{}})", R"({"arrayValue":{"values":[]}})"},
        {R"({"arrayValue":{"values":[{"nullValue":null}]}})"},
        {R"({"arrayValue":{"values":[{"integerValue":"1"}]}})"},
        {R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"a"}]}})",
         R"({"arrayValue":{"values":[{"doubleValue":1.0},{"stringValue":"a"}]}})"},
        {R"({"arrayValue":{"values":[{"integerValue":"2"}]}})"},
        {R"({"arrayValue":{"values":[{"stringValue":"a"}]}})"},
        {R"({"arrayValue":{"values":[{"mapValue":{}}]}})"},
        {R"({"mapValue":{}})", R"({"mapValue":{"fields":{}}})"},
        {R"({"mapValue":{"fields":{"":{"nullValue":null}}}})"},
        {R"({"mapValue":{"fields":{"a":{"integerValue":"1"}}}})"},
        {R"({"mapValue":{"fields":{"a":{"integerValue":"1"},"b":{"nullValue":null}}}})"},
        {R"({"mapValue":{"fields":{"a":{"integerValue":"2"}}}})"},
        {R"({"mapValue":{"fields":{"a":{"mapValue":{"fields":{"x":{"stringValue":"y"}}}}}}})"},
        {R"({"mapValue":{"fields":{"b":{"nullValue":null}}}})"},
    };
    // Flattens the table into (group index, value) pairs so that each value can be compared with
    // every other one, including itself.
    std::vector<std::pair<std::size_t, Value>> values;
    for (std::size_t group = 0; group < groups.size(); ++group) {
        for (const char* text : groups[group]) values.emplace_back(group, v(text));
    }
    for (const auto& [group_a, a] : values) {
        for (const auto& [group_b, b] : values) {
            // The expected order comes from the group indices alone: values in one group must
            // compare equal, and earlier groups must sort lower.
            const auto expected = group_a <=> group_b;
            // ASSERT rather than EXPECT: if compare_values disagrees with the table, the table is
            // wrong, and checking the encoding against it would prove nothing.
            ASSERT_EQ(compare_values(a, b), expected)
                << a.dump() << " vs " << b.dump() << " (the table itself)";
            // std::string::compare returns an int, and <=> 0 turns it into an ordering that can be
            // compared with the expected group order.
            EXPECT_EQ(encode_value(a).compare(encode_value(b)) <=> 0, expected)
                << a.dump() << " vs " << b.dump();
        }
    }
}

// A number's type range must hold the extreme numbers (NaN, -Infinity, int64's minimum, Infinity).
// The type just below (booleans) must sort before the range, and the type just above (timestamps,
// even the earliest) must sort at or after its end.
TEST(IndexKey, TypeRangesHoldExactlyTheirType) {
    // Any number will do here, since type_start and type_end depend only on the type.
    const Value number = v(R"({"integerValue":"5"})");
    for (const char* text :
         {R"({"doubleValue":"NaN"})", R"({"doubleValue":"-Infinity"})",
          R"({"integerValue":"-9223372036854775808"})", R"({"doubleValue":"Infinity"})"}) {
        const auto key = encode_value(v(text));
        EXPECT_LE(type_start(number), key);
        EXPECT_LT(key, type_end(number));
    }
    EXPECT_GE(encode_value(v(R"({"booleanValue":true})")), std::string());
    EXPECT_LT(encode_value(v(R"({"booleanValue":true})")), type_start(number));
    EXPECT_GE(encode_value(v(R"({"timestampValue":"0001-01-01T00:00:00Z"})")), type_end(number));
}

// One document with a top-level array, a map and an integer exercises every entry rule at once.
TEST(IndexKey, EntriesCoverTopLevelFieldsAndArrayElementsWithMapsAndArraysByType) {
    const auto fields = json::parse(R"({
        "tags": {"arrayValue": {"values": [{"stringValue": "x"}, {"stringValue": "x"}, {"integerValue": "1"},
                                           {"mapValue": {"fields": {"k": {"integerValue": "2"}}}}]}},
        "client": {"mapValue": {"fields": {"name": {"stringValue": "Ann"}}}},
        "day": {"integerValue": "5"}
    })");
    // An empty map and an empty array serve as type representatives, since index_key gives every
    // map or array the key of its type.
    const auto map = v(R"({"mapValue":{"fields":{}}})");
    const auto array = v(R"({"arrayValue":{"values":[]}})");
    // tags gets a Value entry keyed by the array type and three Element entries. The duplicate "x"
    // gives one entry, the integer 1 shares the key of the double 1.0, and the nested map is keyed
    // by its type. client gets only a map-type entry.
    std::vector<IndexEntry> expected = {
        {encode_field(FieldPath{{"tags"}}), EntryKind::Value, type_start(array)},
        {encode_field(FieldPath{{"tags"}}), EntryKind::Element, encode_value(v(R"({"stringValue":"x"})"))},
        {encode_field(FieldPath{{"tags"}}), EntryKind::Element, encode_value(v(R"({"doubleValue":1.0})"))},
        {encode_field(FieldPath{{"tags"}}), EntryKind::Element, type_start(map)},
        {encode_field(FieldPath{{"client"}}), EntryKind::Value, type_start(map)},
        {encode_field(FieldPath{{"day"}}), EntryKind::Value, encode_value(v(R"({"integerValue":"5"})"))},
    };
    // index_entries returns its entries sorted, and IndexEntry's defaulted <=> orders by field,
    // then kind, then key, so the expected list is sorted the same way.
    std::sort(expected.begin(), expected.end());
    // No entry for client.name or tags' map's k; the repeated element once.
    EXPECT_EQ(index_entries(fields), expected);
    // A map's key may stand for many different maps, so it is type-only; a null's key stands for
    // exactly one value.
    EXPECT_TRUE(is_type_only_key(index_key(map)));
    EXPECT_FALSE(is_type_only_key(index_key(v(R"({"nullValue":null})"))));
    EXPECT_FALSE(is_indexed_field(FieldPath{{"client", "name"}}));
    // Maps and arrays keep their place among the other types.
    EXPECT_LT(index_key(v(R"({"geoPointValue":{"latitude":90,"longitude":180}})")), index_key(array));
    EXPECT_LT(index_key(array), index_key(map));
    // A field named "a.b" and the nested field a.b are different fields.
    EXPECT_NE(encode_field(FieldPath{{"a.b"}}), encode_field(FieldPath{{"a", "b"}}));
}

}  // namespace
}  // namespace lc::firestore
