#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/bridge_message.hpp"

namespace tovra::bridge {

// Name of the script-message handler the page posts to.
inline constexpr std::string_view message_handler_name = "tovra";

// The answer to a message that does not come from the workspace's main page.
inline constexpr std::string_view refused_sender_message =
    "The host answers only the workspace's main page.";

// The document-start script that defines the frozen window.__TOVRA_HOST__ presence object.
// local_cloud is announced to the page; empty means none (cloud profile). page_secret is sent
// with every message and stays inside the script's closure.
std::string host_presence_script(std::string_view version, std::string_view local_cloud,
                                 std::string_view page_secret);

// The script the host evaluates to hand an event to a channel's onEvent.
std::string event_delivery_script(std::int64_t channel, const Json& event);

}  // namespace tovra::bridge
