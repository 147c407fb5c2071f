/*
 * Unit tests for the wire parsers. Each test is a table of inputs or one realistic request body.
 * They check both the decoded results and the malformed inputs that must be refused.
 */
#include "http/parse.hpp"

#include <gtest/gtest.h>

namespace lc::http {
namespace {

TEST(PercentDecode, DecodesEscapesAndRefusesBrokenOnes) {
    struct Case {
        std::string_view given;
        PlusMeans plus;
        std::optional<std::string> expected;
    };
    // nullopt marks input that must fail: "%" and "abc%" end mid-escape, "%4" has one hex digit
    // and "%zz" has none. "%00" checks that an embedded NUL survives in std::string.
    for (const auto& [given, plus, expected] : std::initializer_list<Case>{
             {"users%2Fu1%2Fbig%20file.bin", PlusMeans::Plus, "users/u1/big file.bin"},
             {"a+b", PlusMeans::Plus, "a+b"},
             {"a+b", PlusMeans::Space, "a b"},
             {"%e2%82%AC", PlusMeans::Plus, "\xe2\x82\xac"},
             {"%00", PlusMeans::Plus, std::string(1, '\0')},
             {"%", PlusMeans::Plus, std::nullopt},
             {"%4", PlusMeans::Plus, std::nullopt},
             {"abc%", PlusMeans::Plus, std::nullopt},
             {"%zz", PlusMeans::Plus, std::nullopt},
         }) {
        auto decoded = percent_decode(given, plus);
        EXPECT_EQ(decoded ? std::optional<std::string>(*decoded) : std::nullopt, expected) << given;
    }
}

TEST(PercentEncode, RoundTripsEveryByte) {
    std::string all;
    // All 256 byte values must come back unchanged when decoded under the default PlusMeans.
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    EXPECT_EQ(percent_decode(percent_encode(all)).value(), all);
    EXPECT_EQ(percent_encode("users/a b"), "users%2Fa%20b");
}

TEST(ParseQuery, KeepsEveryValueAndDecodesPlusAsSpace) {
    // Covers a key without '=' ("flag"), an empty pair ("&&"), an empty value ("empty="), a
    // repeated key ("x") and '+' read as a space.
    auto query = parse_query("name=users%2Fu1%2Fa+b&x=1&x=2&flag&&empty=").value();
    EXPECT_EQ(query.find("name")->second, "users/u1/a b");
    auto [first, last] = query.equal_range("x");
    ASSERT_EQ(std::distance(first, last), 2);
    EXPECT_EQ(first->second, "1");
    EXPECT_EQ(std::next(first)->second, "2");
    EXPECT_EQ(query.find("flag")->second, "");
    EXPECT_EQ(query.find("empty")->second, "");
    // "%G1" has a non-hex digit, so the whole query is refused.
    EXPECT_FALSE(parse_query("a=%G1"));
}

TEST(SplitTarget, KeepsEncodedSlashesInTheRawPath) {
    Request request;
    // The query is cut off before decoding; raw_path keeps %2F, while path turns it into '/'.
    ASSERT_TRUE(split_target("/v0/b/bucket/o/users%2Fu1%2Fx.png?alt=media&token=t", request));
    EXPECT_EQ(request.raw_path, "/v0/b/bucket/o/users%2Fu1%2Fx.png");
    EXPECT_EQ(request.path, "/v0/b/bucket/o/users/u1/x.png");
    EXPECT_EQ(request.query_value("alt"), "media");
    EXPECT_FALSE(split_target("no-slash", request));
    EXPECT_FALSE(split_target("/bad%zz", request));
}

TEST(HeaderParameter, ReadsPlainAndQuotedValues) {
    EXPECT_EQ(header_parameter("multipart/related; boundary=12345", "boundary"), "12345");
    // Checks no space after ';', a name in different case and a quoted value containing a space.
    EXPECT_EQ(header_parameter("multipart/related;Boundary=\"a b\"", "boundary"), "a b");
    EXPECT_EQ(header_parameter("multipart/related", "boundary"), std::nullopt);
}

TEST(ParseMultipart, ReadsTheSdkUploadBody) {
    // The second part holds a line starting with --b1 that is followed by neither "--" nor CRLF,
    // so that line must stay in the part's body.
    const std::string body =
        "--b1\r\nContent-Type: application/json; charset=utf-8\r\n\r\n{\"name\":\"users/u1/a\"}\r\n"
        "--b1\r\nContent-Type: image/png\r\n\r\n\x89PNG\r\n--b1-not-a-boundary\r\n--b1--";
    auto parts = parse_multipart(body, "b1").value();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(parts[0].body, "{\"name\":\"users/u1/a\"}");
    EXPECT_EQ(parts[1].body, "\x89PNG\r\n--b1-not-a-boundary");
}

TEST(ParseMultipart, RefusesMalformedBodies) {
    // In order: an empty body, text with no delimiter, a part never closed, a header line without
    // a colon, and a delimiter followed by neither CRLF nor "--".
    for (std::string_view body : {
             "",
             "no boundary at all",
             "--b1\r\nContent-Type: x\r\n\r\nnever closed",
             "--b1\r\nbroken header line\r\n\r\nx\r\n--b1--",
             "--b1garbage",
         }) {
        EXPECT_FALSE(parse_multipart(body, "b1")) << body;
    }
    // An empty boundary is refused before the body is looked at.
    EXPECT_FALSE(parse_multipart("--\r\n\r\n", ""));
}

}  // namespace
}  // namespace lc::http

namespace lc::http {
namespace {

TEST(JsonBodies, NestingIsMeasuredWithoutRecursionAndLimited) {
    EXPECT_EQ(json_nesting_depth(R"({"a":[1,{"b":[]}]})"), 4u);
    EXPECT_EQ(json_nesting_depth(R"({"text":"[[[[{{{{ \" [[[["})"),
              1u);  // brackets in strings do not count
    // 300000 openers are counted in one pass without recursion; parse_json_body then discards such
    // text instead of parsing it.
    EXPECT_EQ(json_nesting_depth(std::string(300000, '[')), 300000u);
    EXPECT_FALSE(parse_json_body(std::string(300000, '[') + std::string(300000, ']')).is_object());
    EXPECT_TRUE(
        parse_json_body(std::string(300000, '[') + std::string(300000, ']')).is_discarded());
    const std::string at_limit =
        std::string(max_json_depth, '[') + std::string(max_json_depth, ']');
    // Exactly max_json_depth levels still parse, because the limit is inclusive.
    EXPECT_TRUE(parse_json_body(at_limit).is_array());
    EXPECT_TRUE(parse_json_body("not json").is_discarded());
    EXPECT_EQ(json_member(nlohmann::json::parse(R"({"a":{"b":1}})"), "a")["b"], 1);
    EXPECT_TRUE(json_member(nlohmann::json::array(), "a").is_null());
}

}  // namespace
}  // namespace lc::http
