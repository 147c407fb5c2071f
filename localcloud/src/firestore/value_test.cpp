/*
 * Tests the value layer's contract: the total order of compare_values across and within types,
 * numeric equality between integers and doubles, what normalize_value accepts and how it rewrites
 * it, the 1 MiB document limit as apply_write enforces it, conversion of plain JSON to the REST
 * form, and timestamp round trips. Every value is built from JSON text through v, so each case
 * reads as it would arrive on the wire. The table-driven tests stream the offending input into
 * each expectation, so a failure names its case.
 */
#include <gtest/gtest.h>

#include "firestore/value.hpp"
#include "firestore/write.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

// json::parse throws on malformed text, so a bad literal here aborts the test instead of failing
// one check.
Value v(const char* text) { return json::parse(text); }

// Worked cases in the list: "1042" as a string sorts after "" and before "Z" because digits are
// below capital letters in bytes; "a/b" sorts before "a-c/b" because paths compare segment by
// segment ("a" is a prefix of "a-c"), although '-' is below '/' as a byte; __id10__ follows
// __id2__ by number, not text; [1] < [1,0] < [2] element by element; {"a":2} < {"b":1} because
// keys decide before values; geo points order by latitude first.
TEST(ValueOrder, SortsAcrossTypesAndWithinEachType) {
    // Each entry sorts strictly before the next one.
    const std::vector<Value> ascending = {
        v(R"({"nullValue":"NULL_VALUE"})"),
        v(R"({"booleanValue":false})"),
        v(R"({"booleanValue":true})"),
        v(R"({"doubleValue":"NaN"})"),
        v(R"({"doubleValue":"-Infinity"})"),
        v(R"({"integerValue":"-9223372036854775808"})"),
        v(R"({"doubleValue":-1.5})"),
        v(R"({"integerValue":"1041"})"),
        v(R"({"doubleValue":1041.5})"),
        v(R"({"integerValue":"9007199254740993"})"),  // above 2^53: must not round to the double below
        v(R"({"doubleValue":"Infinity"})"),
        v(R"({"timestampValue":"1969-12-31T23:59:59.999999Z"})"),
        v(R"({"timestampValue":"2026-01-01T00:00:00Z"})"),
        v(R"({"timestampValue":"2026-01-01T00:00:00.000000001Z"})"),
        v(R"({"stringValue":""})"),
        v(R"({"stringValue":"1042"})"),
        v(R"({"stringValue":"Z"})"),
        v(R"({"stringValue":"a"})"),
        v(R"({"stringValue":"é"})"),  // UTF-8 byte order: above every ASCII letter
        v(R"({"bytesValue":"AA=="})"),
        v(R"({"bytesValue":"/w=="})"),
        v(R"({"referenceValue":"projects/p/databases/(default)/documents/a/__id-5__"})"),  // numeric ids first,
        v(R"({"referenceValue":"projects/p/databases/(default)/documents/a/__id2__"})"),   // by their number
        v(R"({"referenceValue":"projects/p/databases/(default)/documents/a/__id10__"})"),
        v(R"({"referenceValue":"projects/p/databases/(default)/documents/a/b"})"),
        v(R"({"referenceValue":"projects/p/databases/(default)/documents/a-c/b"})"),
        v(R"({"geoPointValue":{"latitude":-10,"longitude":50}})"),
        v(R"({"geoPointValue":{"latitude":10,"longitude":-50}})"),
        v(R"({"arrayValue":{}})"),
        v(R"({"arrayValue":{"values":[{"integerValue":"1"}]}})"),
        v(R"({"arrayValue":{"values":[{"integerValue":"1"},{"integerValue":"0"}]}})"),
        v(R"({"arrayValue":{"values":[{"integerValue":"2"}]}})"),
        v(R"({"mapValue":{}})"),
        v(R"({"mapValue":{"fields":{"a":{"integerValue":"2"}}}})"),
        v(R"({"mapValue":{"fields":{"b":{"integerValue":"1"}}}})"),
    };
    // Only neighbours are checked; as the order is total, a new value only needs inserting at its
    // place in the list.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_TRUE(compare_values(ascending[i], ascending[i + 1]) < 0)
            << ascending[i].dump() << " should sort before " << ascending[i + 1].dump();
        // The reverse check catches a comparator that reports "less" in both directions.
        EXPECT_TRUE(compare_values(ascending[i + 1], ascending[i]) > 0) << ascending[i + 1].dump();
    }
}

// Each case also tests compare_values, since values_equal is its result compared with zero.
TEST(ValueEquality, NumbersCompareByValueOtherTypesStrictly) {
    struct Case {
        const char* left;
        const char* right;
        bool equal;
    };
    // NaN equals NaN here, unlike IEEE doubles, so the order stays total; 01:00+01:00 equals
    // 00:00Z because both normalise to the same instant; maps are equal when their fields are
    // numerically equal.
    for (const auto& [left, right, equal] : std::initializer_list<Case>{
             {R"({"integerValue":"1042"})", R"({"doubleValue":1042.0})", true},
             {R"({"integerValue":"1042"})", R"({"stringValue":"1042"})", false},
             {R"({"doubleValue":"NaN"})", R"({"doubleValue":"NaN"})", true},
             {R"({"timestampValue":"2026-01-01T01:00:00+01:00"})", R"({"timestampValue":"2026-01-01T00:00:00Z"})", true},
             {R"({"nullValue":"NULL_VALUE"})", R"({"booleanValue":false})", false},
             {R"({"mapValue":{"fields":{"a":{"integerValue":"1"}}}})", R"({"mapValue":{"fields":{"a":{"doubleValue":1}}}})", true},
         }) {
        EXPECT_EQ(values_equal(v(left), v(right)), equal) << left << " vs " << right;
    }
}

TEST(ValueNormalize, RefusesNestedArraysAndMalformedScalars) {
    struct Case {
        const char* given;
        const char* expected;  // nullptr: refused
    };
    for (const auto& [given, expected] : std::initializer_list<Case>{
             {R"({"integerValue":12})", R"({"integerValue":"12"})"},
             {R"({"integerValue":"12x"})", nullptr},
             {R"({"integerValue":"99999999999999999999"})", nullptr},
             {R"({"doubleValue":"NaN"})", R"({"doubleValue":"NaN"})"},
             {R"({"doubleValue":"nan"})", nullptr},
             {R"({"timestampValue":"2026-12-15T12:00:00.120Z"})", R"({"timestampValue":"2026-12-15T12:00:00.120000Z"})"},
             {R"({"timestampValue":"2026-12-15 12:00"})", nullptr},
             {R"({"arrayValue":{"values":[{"arrayValue":{}}]}})", nullptr},
             {R"({"arrayValue":{"values":[{"mapValue":{"fields":{"ring":{"arrayValue":{}}}}}]}})",
              R"({"arrayValue":{"values":[{"mapValue":{"fields":{"ring":{"arrayValue":{}}}}}]}})"},
             {R"({"bytesValue":"not base64!"})", nullptr},
             {R"({"stringValue":"a","integerValue":"1"})", nullptr},
             {R"({"mysteryValue":1})", nullptr},
         }) {
        const auto normal = normalize_value(v(given));
        if (expected == nullptr) {
            EXPECT_FALSE(normal) << given;
            // The guard keeps error() from being called on a success value after EXPECT_FALSE has
            // already recorded the failure.
            if (!normal) {
                EXPECT_EQ(normal.error().code, Code::InvalidArgument);
            }
        } else {
            // Google Test streams the message only when the assertion fails, so error() is read
            // only on a refusal.
            ASSERT_TRUE(normal) << given << ": " << normal.error().message;
            EXPECT_EQ(*normal, v(expected)) << given;
        }
    }
    // The field name alone causes the refusal here, since reserved names match __.*__.
    EXPECT_FALSE(normalize_fields(v(R"({"__reserved__":{"nullValue":null}})")));
}

TEST(ValueSize, DocumentsOverOneMebibyteAreRefused) {
    const DatabaseId database{"p"};
    // One document "things/big" holding a single string field of the given length.
    const auto write_with = [](std::size_t characters) {
        return set_write("things/big", {{"text", string_value(std::string(characters, 'x'))}});
    };
    // 1,000,000 characters stays below the limit of 1,048,576 even with the name and field
    // overhead added.
    EXPECT_TRUE(apply_write(write_with(1000 * 1000), nullptr, {1, 0}, database));
    // Here the text alone already reaches max_document_size, so the document exceeds it.
    const auto refused = apply_write(write_with(1024 * 1024), nullptr, {1, 0}, database);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, Code::InvalidArgument);
    EXPECT_NE(refused.error().message.find("maximum allowed size"), std::string::npos);
}

TEST(PlainValues, ConvertToTheRestForm) {
    // Worked cases: 1 is whole and becomes integerValue "1", 1.5 becomes a double, null becomes
    // NULL_VALUE, and the array and object convert element by element.
    const auto fields = plain_to_fields(json::parse(R"({"n":1,"d":1.5,"s":"x","b":true,"z":null,"a":[1,"y"],"m":{"k":2}})"));
    EXPECT_EQ(fields, v(R"({"n":{"integerValue":"1"},"d":{"doubleValue":1.5},"s":{"stringValue":"x"},
        "b":{"booleanValue":true},"z":{"nullValue":"NULL_VALUE"},
        "a":{"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"y"}]}},
        "m":{"mapValue":{"fields":{"k":{"integerValue":"2"}}}}})"));
}

TEST(Timestamps, FormatAndParseRoundTrip) {
    // Each text is already in canonical form, so formatting the parsed value must reproduce it
    // exactly: negative seconds before 1970, six digits for .5, all nine digits when nanoseconds
    // need them, and years 0001 and 9999 at the ends of the range.
    for (const auto text : {"1970-01-01T00:00:00Z", "1969-12-31T23:59:59.500000Z", "2026-12-15T12:34:56.123456789Z",
                            "0001-01-01T00:00:00Z", "9999-12-31T23:59:59.999999999Z"}) {
        const auto parsed = parse_timestamp(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(format_timestamp(*parsed), text);
    }
    // A five-digit year is outside the range, and month 13 is refused rather than rolled over.
    EXPECT_FALSE(parse_timestamp("10000-01-01T00:00:00Z"));
    EXPECT_FALSE(parse_timestamp("2026-13-01T00:00:00Z"));
}

}  // namespace
}  // namespace lc::firestore
