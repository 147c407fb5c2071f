#include "firestore/index_key.hpp"

#include <gtest/gtest.h>

namespace lc::firestore {
namespace {

using nlohmann::json;

Value v(const char* text) {
    return json::parse(text);
}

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
    std::vector<std::pair<std::size_t, Value>> values;
    for (std::size_t group = 0; group < groups.size(); ++group) {
        for (const char* text : groups[group]) values.emplace_back(group, v(text));
    }
    for (const auto& [group_a, a] : values) {
        for (const auto& [group_b, b] : values) {
            const auto expected = group_a <=> group_b;
            ASSERT_EQ(compare_values(a, b), expected)
                << a.dump() << " vs " << b.dump() << " (the table itself)";
            EXPECT_EQ(encode_value(a).compare(encode_value(b)) <=> 0, expected)
                << a.dump() << " vs " << b.dump();
        }
    }
}

TEST(IndexKey, TypeRangesHoldExactlyTheirType) {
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

TEST(IndexKey, EntriesCoverNestedFieldsAndArrayElements) {
    const auto fields = json::parse(R"({
        "tags": {"arrayValue": {"values": [{"stringValue": "x"}, {"stringValue": "x"}, {"integerValue": "1"}]}},
        "client": {"mapValue": {"fields": {"name": {"stringValue": "Ann"}}}}
    })");
    const auto entries = index_entries(fields);
    const auto has = [&](std::vector<std::string> path, EntryKind kind, const char* value) {
        const IndexEntry wanted{encode_field(FieldPath{std::move(path)}), kind,
                                encode_value(v(value))};
        return std::find(entries.begin(), entries.end(), wanted) != entries.end();
    };
    EXPECT_TRUE(has({"tags"}, EntryKind::Element, R"({"stringValue":"x"})"));
    EXPECT_TRUE(has({"tags"}, EntryKind::Element, R"({"doubleValue":1.0})"));
    EXPECT_TRUE(has(
        {"tags"}, EntryKind::Value,
        R"({"arrayValue":{"values":[{"stringValue":"x"},{"stringValue":"x"},{"integerValue":"1"}]}})"));
    EXPECT_TRUE(has({"client", "name"}, EntryKind::Value, R"({"stringValue":"Ann"})"));
    EXPECT_TRUE(has({"client"}, EntryKind::Value,
                    R"({"mapValue":{"fields":{"name":{"stringValue":"Ann"}}}})"));
    EXPECT_EQ(entries.size(), 5u);  // the repeated element once
    // A field named "a.b" and the nested field a.b are different fields.
    EXPECT_NE(encode_field(FieldPath{{"a.b"}}), encode_field(FieldPath{{"a", "b"}}));
}

}  // namespace
}  // namespace lc::firestore
