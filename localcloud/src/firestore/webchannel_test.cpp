/*
 * Tests the web channel framing helpers. It covers how forward requests parse into numbered
 * messages and a header block, which broken bodies are refused, and how back-channel chunks get
 * their length prefix.
 */
#include <gtest/gtest.h>

#include "firestore/webchannel_framing.hpp"

namespace lc::firestore::webchannel {
namespace {

TEST(WebChannelForward, ParsesNumberedMessagesAndTheHeaderBlock) {
    // With ofs=5 and count=2 the message ids come out as 5 and 6. The header lookup below ignores
    // case, since "authorization" finds the Authorization line. A header absent from the block
    // gives nullopt.
    const auto body = parse_forward_body(
        "headers=X-Goog-Api-Client%3Agl-js%2F%20fire%2F12.19.0%0D%0AAuthorization%3ABearer%20abc.def.ghi%0D%0A"
        "&count=2&ofs=5&req0___data__=%7B%22removeTarget%22%3A2%7D&req1___data__=%7B%22a%22%3A%22x%2By%20%C3%A9%22%7D");
    ASSERT_TRUE(body) << body.error().message;
    ASSERT_EQ(body->messages.size(), 2u);
    EXPECT_EQ(body->messages[0].id, 5);
    EXPECT_EQ(body->messages[0].payload["removeTarget"], 2);
    EXPECT_EQ(body->messages[1].id, 6);
    EXPECT_EQ(body->messages[1].payload["a"], "x+y é");
    ASSERT_TRUE(body->headers);
    EXPECT_EQ(header_from_block(*body->headers, "authorization"), "Bearer abc.def.ghi");
    EXPECT_EQ(header_from_block(*body->headers, "Content-Type"), std::nullopt);
}

TEST(WebChannelForward, RefusesBrokenBodies) {
    // Refused: a missing message, bad JSON, a non-numeric count, a negative count without ofs, and
    // an oversized count. An empty body, by contrast, is a valid request with no messages.
    for (const auto text : {"count=1&ofs=0", "count=1&ofs=0&req0___data__=%7Bnot json", "count=x&ofs=0",
                            "count=-1", "count=100000&ofs=0"}) {
        EXPECT_FALSE(parse_forward_body(text)) << text;
    }
    const auto empty = parse_forward_body("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->messages.empty());
}

TEST(WebChannelBack, ChunkLengthCountsUtf16UnitsBecauseJsonIsAscii) {
    const std::string text = ascii_json(nlohmann::json{{"name", "Zoë 🚕"}});
    EXPECT_EQ(text, R"({"name":"Zo\u00eb \ud83d\ude95"})");
    EXPECT_EQ(frame(text), std::to_string(text.size()) + "\n" + text);
    EXPECT_EQ(frame_arrays({{1, R"([{"a":1}])"}, {2, R"(["noop"])"}}), "28\n[[1,[{\"a\":1}]],[2,[\"noop\"]]]");
}

}  // namespace
}  // namespace lc::firestore::webchannel
