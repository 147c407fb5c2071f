/*
 * Routes page messages to named host handlers and gives each routed call exactly one answer.
 * dispatch parses the message, checks the page secret, looks up the handler and then wraps the
 * request in a shared Call. The handler may keep that Call, emit events on it and answer later
 * from any thread. Whichever comes first of resolve, reject or the Call's destruction sends the
 * single reply through the transport.
 */
#include "bridge/command_table.hpp"

#include <fmt/format.h>

#include <exception>

#include "bridge/host_script.hpp"
#include "bridge/page_secret.hpp"

namespace tovra::bridge {

Call::Call(Json id, std::string command, Json args, std::shared_ptr<ReplyTransport> transport)
    : id_(std::move(id)),
      command_(std::move(command)),
      args_(std::move(args)),
      transport_(std::move(transport)) {}

// Runs when the last shared owner drops the call; if a handler has already answered, this reject
// does nothing.
Call::~Call() {
    reject(fmt::format("The host command {} ended without an answer.", command_));
}

void Call::resolve(const Json& result) {
    // exchange tests and sets the flag in one atomic step, so two threads answering at once still
    // send only one reply.
    if (answered_.exchange(true)) return;
    transport_->send_reply(success_reply(id_, result));
}

void Call::reject(std::string_view message) {
    if (answered_.exchange(true)) return;
    transport_->send_reply(failure_reply(id_, message));
}

void Call::emit(const Json& event) {
    if (answered_.load()) return;
    auto channel = args_.find("channel");
    // Events need an integer "channel" argument, the id the page got from channel(); without one,
    // events are dropped silently.
    if (channel == args_.end() || !channel->is_number_integer()) return;
    transport_->evaluate_in_page(event_delivery_script(channel->get<std::int64_t>(), event));
}

CommandTable::CommandTable(std::string page_secret) : page_secret_(std::move(page_secret)) {}

void CommandTable::add(std::string name, Handler handler) {
    // A second add under the same name replaces the earlier handler.
    handlers_.insert_or_assign(std::move(name), std::move(handler));
}

bool CommandTable::contains(std::string_view name) const {
    return handlers_.find(name) != handlers_.end();
}

void CommandTable::dispatch(std::string_view message_text,
                            std::shared_ptr<ReplyTransport> transport) const {
    auto request = parse_bridge_request(message_text);
    if (!request) {
        transport->send_reply(failure_reply(request.error().id, request.error().message));
        return;
    }
    if (!page_secret_matches(request->secret, page_secret_)) {
        transport->send_reply(failure_reply(request->id, refused_sender_message));
        return;
    }
    auto handler = handlers_.find(request->command);
    if (handler == handlers_.end()) {
        transport->send_reply(
            failure_reply(request->id, fmt::format("Command not found: {}", request->command)));
        return;
    }
    // The transport moves into the call, so after this line only the call can reply.
    auto call = std::make_shared<Call>(request->id, request->command, std::move(request->args),
                                       std::move(transport));
    try {
        handler->second(call);
    } catch (const std::exception& error) {
        call->reject(fmt::format("The host command {} failed: {}", call->command(), error.what()));
    }
}

tl::expected<std::string, std::string> text_argument(const Json& args, std::string_view name) {
    auto value = args.find(name);
    if (value == args.end() || value->is_null()) {
        return tl::make_unexpected(fmt::format("Missing argument: {}", name));
    }
    if (!value->is_string()) {
        return tl::make_unexpected(fmt::format("The argument {} must be text.", name));
    }
    return value->get<std::string>();
}

tl::expected<std::int64_t, std::string> integer_argument(const Json& args, std::string_view name) {
    auto value = args.find(name);
    if (value == args.end() || value->is_null()) {
        return tl::make_unexpected(fmt::format("Missing argument: {}", name));
    }
    if (!value->is_number_integer()) {
        return tl::make_unexpected(fmt::format("The argument {} must be a whole number.", name));
    }
    return value->get<std::int64_t>();
}

}  // namespace tovra::bridge
