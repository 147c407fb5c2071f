#pragma once
// The wire format of the browser SDK's streaming channel (protocol version 8): form-encoded
// forward requests carrying numbered messages, and length-prefixed chunks of numbered arrays
// on the back channel.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "firestore/status.hpp"

namespace lc::firestore::webchannel {

// application/x-www-form-urlencoded -> key/value ('+' is a space); the last value of a key wins.
std::map<std::string, std::string, std::less<>> parse_form(std::string_view body);

struct ForwardMessage {
    std::int64_t id = 0;       // ofs + index
    nlohmann::json payload;    // the parsed JSON of reqN___data__
};

struct ForwardBody {
    std::optional<std::string> headers;  // the encoded HTTP header block sent with the handshake
    std::vector<ForwardMessage> messages;
};

// Parses "count=N&ofs=K&req0___data__=...&...": every message from 0 to count-1 must be there
// and be JSON.
tl::expected<ForwardBody, Error> parse_forward_body(std::string_view body);

// Reads one header ("Authorization") from the CRLF-separated block of the handshake.
std::optional<std::string> header_from_block(std::string_view block, std::string_view name);

// JSON text with every non-ASCII character escaped, so bytes equal UTF-16 code units.
std::string ascii_json(const nlohmann::json& value);
// "<length>\n<text>": one back-channel chunk.
std::string frame(std::string_view json_text);
// [[id, payload], ...] framed as one chunk.
std::string frame_arrays(const std::vector<std::pair<std::int64_t, std::string>>& arrays);

}  // namespace lc::firestore::webchannel
