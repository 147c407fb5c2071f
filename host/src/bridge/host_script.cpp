/*
 * Builds the JavaScript injected into the page: a presence script that installs the page-side
 * bridge, and small scripts that deliver events to it. The presence script is a fixed template
 * whose placeholders are filled with JSON-encoded values. Its deliver function is the target that
 * event_delivery_script calls with a channel id and an event.
 */
#include "bridge/host_script.hpp"

#include <fmt/format.h>

namespace tovra::bridge {
namespace {

// Kept as one raw string so the page-side half of the bridge reads as the JavaScript it is.
// Placeholders: {version}, {local_cloud}, {secret} (JSON literals), {handler}.
// The secret lives only in this closure. The functions the call path needs are taken before any
// page script runs, so a page that replaces JSON.stringify or postMessage later never sees it.
constexpr std::string_view presence_template = R"JS((() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers[{handler}];
  if (!handler) return;
  const secret = {secret};
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const post = handler.postMessage.bind(handler);
  const channels = new Map();
  let nextChannel = 1;
  let nextCall = 1;
  const deliver = (message) => {
    const onEvent = message && channels.get(message.channel);
    if (onEvent) {
      try { onEvent(message.event); } catch (error) { console.error('[host] channel listener failed', error); }
    }
  };
  const invoke = (command, args) => {
    const id = nextCall++;
    const request = stringify({ id, command, args: args === undefined ? {} : args, secret });
    const channel = args && typeof args.channel === 'number' ? args.channel : undefined;
    const finish = () => { if (channel !== undefined) channels.delete(channel); };
    return post(request).then((text) => {
      finish();
      const reply = parse(text);
      if (reply.ok) return reply.result;
      throw new Error(reply.error);
    }, (error) => {
      finish();
      throw new Error(error && error.message ? error.message : String(error));
    });
  };
  const channel = (onEvent) => {
    if (typeof onEvent !== 'function') throw new TypeError('channel(onEvent) needs a function');
    const id = nextChannel++;
    channels.set(id, onEvent);
    return Object.freeze({ id });
  };
  Object.defineProperty(window, '__TOVRA_HOST_DELIVER__', { value: deliver });
  Object.defineProperty(window, '__TOVRA_HOST__', {
    value: Object.freeze({ present: true, version: {version}, localCloud: {local_cloud}, invoke, channel }),
  });
})();
)JS";

void replace_placeholder(std::string& text, std::string_view placeholder, std::string_view value) {
    // Scanning resumes after the inserted value, so a value that contains the placeholder text is
    // not expanded again and the loop cannot run forever.
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

}  // namespace

// Substitution is plain text replacement rather than fmt::format, so the template's own JavaScript
// braces need no escaping.
std::string host_presence_script(std::string_view version, std::string_view local_cloud,
                                 std::string_view page_secret) {
    // An empty local_cloud becomes JSON null, so the page sees localCloud as null rather than as
    // an empty string.
    const Json local = local_cloud.empty() ? Json(nullptr) : Json(std::string{local_cloud});
    std::string script{presence_template};
    replace_placeholder(script, "{version}", Json(std::string{version}).dump());
    replace_placeholder(script, "{local_cloud}", local.dump());
    // Each value is dumped as a JSON string, so any quotes and backslashes in it are escaped
    // before it lands in the script source.
    replace_placeholder(script, "{secret}", Json(std::string{page_secret}).dump());
    replace_placeholder(script, "{handler}", Json(std::string{message_handler_name}).dump());
    return script;
}

std::string event_delivery_script(std::int64_t channel, const Json& event) {
    const Json message{{"channel", channel}, {"event", event}};
    // This name must match the one the presence script defines. The page's deliver looks the
    // channel up in its map and ignores ids it does not hold.
    return fmt::format("window.__TOVRA_HOST_DELIVER__({});",
                       message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace tovra::bridge
