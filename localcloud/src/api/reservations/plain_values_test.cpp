/*
 * Checks append_plain_record against a reference built by plain_of_fields from the same text. The
 * cases are hand-picked documents covering each kind of stored value and odd spellings, three
 * hundred random nested documents, and malformed texts that must be refused. Each accepted case is
 * appended after a leading "[", and the result is parsed and compared with the decoded record.
 * Each refused case must leave its output string exactly as it was.
 */
#include "api/reservations/plain_values.hpp"

#include <gtest/gtest.h>

#include <random>

namespace lc::api::reservations {
namespace {

using nlohmann::json;

// What the decoder makes of the same text: the reference the text reader must match.
json decoded_record(const std::string& fields_text, const std::string& id) {
    // The whole text is parsed and decoded, and "id" is set last, so a stored "id" field is
    // overwritten; the text reader has to reach the same result.
    json record = plain_of_fields(json::parse(fields_text));
    record["id"] = id;
    return record;
}

void expect_same_as_decoded(const std::string& fields_text, const std::string& id = "r1") {
    // The "[" already in `out` shows that the reader appends rather than replaces; substr(1) drops
    // it again before parsing.
    std::string out = "[";
    ASSERT_TRUE(append_plain_record(out, fields_text, id)) << fields_text;
    // Exceptions are off here, so bad output becomes a discarded value and the assertion can print
    // the text instead of throwing.
    const json read = json::parse(out.substr(1), nullptr, false);
    ASSERT_FALSE(read.is_discarded()) << out;
    EXPECT_EQ(read, decoded_record(fields_text, id)) << fields_text;
}

TEST(PlainRecordText, ReadsEveryKindOfValueAsTheDecoderDoes) {
    const char* const cases[] = {
        R"({})",
        R"({"s":{"stringValue":"Grand \"Central\" \u00e9\n"},"b":{"booleanValue":true}})",
        R"({"n":{"nullValue":null},"e":{},"r":{"referenceValue":"projects/p/databases/(default)/documents/a/b"}})",
        R"({"i":{"integerValue":"-42"},"big":{"integerValue":"9223372036854775807"},"lead":{"integerValue":"007"}})",
        R"({"bad":{"integerValue":"12x"},"plus":{"integerValue":"+1"},"num":{"integerValue":5}})",
        R"({"d":{"doubleValue":1.5},"neg":{"doubleValue":-0.0},"exp":{"doubleValue":1e-7},"nan":{"doubleValue":"NaN"},"inf":{"doubleValue":"-Infinity"}})",
        R"({"t":{"timestampValue":"2026-12-15T12:00:00.123456Z"},"off":{"timestampValue":"2026-12-15T12:00:00+05:30"},"junk":{"timestampValue":"soon"}})",
        R"({"g":{"geoPointValue":{"latitude":40.6413,"longitude":-73.7781}},"half":{"geoPointValue":{"latitude":1}}})",
        R"({"bytes":{"bytesValue":"AAEC"},"unknown":{"fancyValue":1},"two":{"stringValue":"a","integerValue":"1"}})",
        R"({"a":{"arrayValue":{}},"a2":{"arrayValue":{"values":[]}},"a3":{"arrayValue":{"values":[{"integerValue":"1"},{"mapValue":{}},{"stringValue":"x"}]}}})",
        R"({"m":{"mapValue":{"fields":{"inner":{"mapValue":{"fields":{"deep":{"arrayValue":{"values":[{"geoPointValue":{"latitude":0,"longitude":0}}]}}}}}}}}})",
        R"({"odd":{"mapValue":{"fields":[]}},"odd2":{"arrayValue":{"values":{}}},"odd3":{"stringValue":{"x":1}}})",
        // The document's own `id` field gives way to the document id, however it is spelt.
        R"({"id":{"stringValue":"stored"},"x":{"integerValue":"1"}})",
        R"({"\u0069d":{"stringValue":"stored"}})",
        R"( { "spaced" : { "stringValue" : "a b" } , "k" : { "booleanValue" : false } } )",
        R"({"\u2028name\"":{"stringValue":"😀 \ud83d\ude00"}})",
    };
    // Every case runs with the default id "r1", so the two cases with a stored "id" check that the
    // document id wins over the field.
    for (const char* text : cases) expect_same_as_decoded(text);
}

// Random nested documents, as the store serialises them, read both ways.
json random_value(std::mt19937& random, int depth) {
    // Past depth 3 the modulus is 8, so only the scalar picks 0 to 7 remain and nesting stops; at
    // lower depths picks 8 and 9 open an array or a map one level deeper.
    const auto pick = random() % (depth > 3 ? 8 : 10);
    switch (pick) {
        case 0: return {{"nullValue", nullptr}};
        case 1: return {{"booleanValue", random() % 2 == 0}};
        // random() gives 0 to 2^32-1, and subtracting 2^31 spreads the integers across the signed
        // 32-bit range; for example, 0 becomes -2147483648.
        case 2: return {{"integerValue", std::to_string(static_cast<std::int64_t>(random()) - (1ll << 31))}};
        case 3: return {{"doubleValue", std::uniform_real_distribution<double>(-1e9, 1e9)(random)}};
        // 1 + random() % 9 gives months 1 to 9, so the fixed "0" before it keeps the month two
        // digits long.
        case 4: return {{"timestampValue", "2026-0" + std::to_string(1 + random() % 9) + "-15T08:30:00Z"}};
        case 5: return {{"stringValue", std::string("Ünïcode \"quoted\" \\ /\t") + std::to_string(random())}};
        case 6: return {{"geoPointValue", {{"latitude", 40.5}, {"longitude", -73.9}}}};
        case 7: return {{"referenceValue", "projects/p/databases/(default)/documents/c/" + std::to_string(random() % 100)}};
        case 8: {
            json values = json::array();
            for (auto i = random() % 4; i > 0; --i) values.push_back(random_value(random, depth + 1));
            return {{"arrayValue", {{"values", values}}}};
        }
        default: {
            json fields = json::object();
            for (auto i = random() % 4; i > 0; --i)
                fields["f" + std::to_string(random() % 20)] = random_value(random, depth + 1);
            return {{"mapValue", {{"fields", fields}}}};
        }
    }
}

TEST(PlainRecordText, RandomDocumentsReadTheSameAsDecoded) {
    // A fixed seed makes every round, and any failure, repeatable.
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        json fields = json::object();
        for (auto i = random() % 12; i > 0; --i)
            fields["field" + std::to_string(random() % 30)] = random_value(random, 0);
        // The dump is compact and keeps non-ASCII characters as they are, because ensure_ascii is
        // false; the replace handler stops dump from throwing on invalid UTF-8. Each round gets
        // its own id.
        expect_same_as_decoded(fields.dump(-1, ' ', false, json::error_handler_t::replace),
                               "id-" + std::to_string(round));
    }
}

TEST(PlainRecordText, RefusesTextThatIsNotAFieldMapAndLeavesTheAnswerAsItWas) {
    const std::string cases[] = {
        "",
        "[]",
        "null",
        "{",
        R"({"a":{"stringValue":"x"}} trailing)",
        R"({"a":{"stringValue":"x"},})",
        R"({"a" {"stringValue":"x"}})",
        R"({"a":{"stringValue":"unterminated}})",
        "{\"a\":{\"stringValue\":\"control \x01\"}}",
        "{\"a\":{\"stringValue\":\"bad utf-8 \xC3\x28\"}}",
        "{\"a\":{\"stringValue\":\"surrogate \xED\xA0\x80\"}}",
        R"({"a":{"stringValue":"\x"}})",
        R"({"a":{"integerValue":01}})",
        R"({"a":{"geoPointValue":{"latitude":}}})",
        std::string(200, '[') + std::string(200, ']'),
        R"({"deep":)" + std::string(300, '[') + std::string(300, ']') + "}",
    };
    // Every case starts from the same "kept" text, so any partial append before a refusal would
    // show up as a changed string.
    for (const auto& text : cases) {
        std::string out = "kept";
        EXPECT_FALSE(append_plain_record(out, text, "r1")) << text;
        EXPECT_EQ(out, "kept") << text;
    }
}

}  // namespace
}  // namespace lc::api::reservations
