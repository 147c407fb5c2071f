#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace tovra::bridge {

using Json = nlohmann::json;

// A page's call: JSON text {"id", "command", "args", "secret"}.
struct BridgeRequest {
    Json id;  // number or text, echoed in the answer
    std::string command;
    Json args;           // always an object ({} when the page sent none)
    std::string secret;  // the page secret it was sent with ("" when none)
};

struct BridgeParseError {
    Json id;  // the request's id when it could be read, else null
    std::string message;
};

// Never throws; any malformed text becomes an error a developer can act on. Any thread.
tl::expected<BridgeRequest, BridgeParseError> parse_bridge_request(std::string_view text);

// Answers: {"id", "ok": true, "result"} and {"id", "ok": false, "error"}.
std::string success_reply(const Json& id, const Json& result);
std::string failure_reply(const Json& id, std::string_view message);

}  // namespace tovra::bridge
