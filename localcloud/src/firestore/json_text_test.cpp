#include "firestore/json_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lc::firestore {
namespace {

using nlohmann::json;

// The escaped text says the same as the original and is what an ASCII serialisation gives.
TEST(AsciiEscaped, WritesEveryCharacterBeyondAsciiAsAnEscape) {
    for (const json& value : {json("plain text"), json("Élodie → Zürich"), json("😀 and 𝄞"),
                              json({{"ключ", {"значение", 1.5, nullptr}}}),
                              json("quote \" backslash \\ control \x01")}) {
        const std::string text = value.dump();
        const std::string escaped = ascii_escaped(text);
        EXPECT_EQ(escaped, value.dump(-1, ' ', true)) << text;
        for (const char c : escaped) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << text;
        EXPECT_EQ(json::parse(escaped), value);
    }
    // Bytes that are not UTF-8 (the store never writes them) still give valid JSON.
    EXPECT_EQ(ascii_escaped("\"a\xC3\x28\xFF\""), "\"a\\ufffd(\\ufffd\"");
}

}  // namespace
}  // namespace lc::firestore
