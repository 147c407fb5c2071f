/*
 * Turns a page message's JSON text into a BridgeRequest and builds the JSON answers sent back.
 * Parsing runs with exceptions off and checks the fields in a fixed order, so the first problem
 * found becomes the error.
 */
#include "bridge/bridge_message.hpp"

namespace tovra::bridge {

tl::expected<BridgeRequest, BridgeParseError> parse_bridge_request(std::string_view text) {
    Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded()) {
        return tl::make_unexpected(
            BridgeParseError{nullptr, "The host message is not valid JSON."});
    }
    if (!message.is_object()) {
        return tl::make_unexpected(
            BridgeParseError{nullptr, "The host message must be a JSON object."});
    }
    // Only integer or text ids are accepted. From here on, errors carry the id so the page can
    // match them to its call; the earlier errors carry null.
    auto id = message.find("id");
    if (id == message.end() || !(id->is_number_integer() || id->is_string())) {
        return tl::make_unexpected(
            BridgeParseError{nullptr, "The host message needs an \"id\" (a number or text)."});
    }
    auto command = message.find("command");
    if (command == message.end() || !command->is_string() ||
        command->get_ref<const std::string&>().empty()) {
        return tl::make_unexpected(
            BridgeParseError{*id, "The host message needs a \"command\" name (text)."});
    }
    Json args = Json::object();
    // A missing or null "args" leaves the empty object in place; any other value that is not an
    // object is refused.
    if (auto given = message.find("args"); given != message.end() && !given->is_null()) {
        if (!given->is_object()) {
            return tl::make_unexpected(
                BridgeParseError{*id, "The arguments of a host command must be a JSON object."});
        }
        args = *given;
    }
    std::string secret;
    // A secret of any type other than text is treated as absent and compared as an empty string.
    if (auto given = message.find("secret"); given != message.end() && given->is_string()) {
        secret = given->get<std::string>();
    }
    return BridgeRequest{*id, command->get<std::string>(), std::move(args), std::move(secret)};
}

std::string success_reply(const Json& id, const Json& result) {
    // The replace error handler makes dump substitute invalid UTF-8 instead of throwing, so such
    // bytes in an id, result or message do not make building the reply throw.
    return Json{{"id", id}, {"ok", true}, {"result", result}}.dump(-1, ' ', false,
                                                                   Json::error_handler_t::replace);
}

std::string failure_reply(const Json& id, std::string_view message) {
    return Json{{"id", id}, {"ok", false}, {"error", std::string{message}}}.dump(
        -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tovra::bridge
