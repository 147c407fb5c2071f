#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "bridge/bridge_message.hpp"

namespace tovra::bridge {

// Carries answers and events back to the page. Implemented by the platform; every method may be
// called from any thread (the implementation moves the work to the UI thread).
class ReplyTransport {
  public:
    virtual ~ReplyTransport() = default;
    virtual void send_reply(std::string reply_json) = 0;
    virtual void evaluate_in_page(std::string script) = 0;
};

// One call of a host command. Answers exactly once: the first resolve/reject wins, later ones
// are ignored, and a call dropped unanswered is rejected. Thread-safe.
class Call {
  public:
    Call(Json id, std::string command, Json args, std::shared_ptr<ReplyTransport> transport);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    const std::string& command() const { return command_; }
    const Json& args() const { return args_; }

    void resolve(const Json& result);
    void reject(std::string_view message);
    // Delivers an event on the channel named by the "channel" argument; a call without one
    // drops events. Ignored once the call has answered (the channel has ended).
    void emit(const Json& event);

  private:
    Json id_;
    std::string command_;
    Json args_;
    std::shared_ptr<ReplyTransport> transport_;
    std::atomic<bool> answered_{false};
};

using Handler = std::function<void(std::shared_ptr<Call>)>;

// Named handlers. Register at start on the main thread; dispatch on the main thread.
class CommandTable {
  public:
    // page_secret: what every message must carry (see bridge/page_secret.hpp).
    explicit CommandTable(std::string page_secret);

    void add(std::string name, Handler handler);
    bool contains(std::string_view name) const;
    // Parses one message and hands it to its handler; malformed messages, messages without the
    // page secret and unknown names are answered with an error. A handler's exception becomes
    // its call's error.
    void dispatch(std::string_view message_text, std::shared_ptr<ReplyTransport> transport) const;

  private:
    std::string page_secret_;
    std::map<std::string, Handler, std::less<>> handlers_;
};

// Argument readers whose errors name the argument.
tl::expected<std::string, std::string> text_argument(const Json& args, std::string_view name);
tl::expected<std::int64_t, std::string> integer_argument(const Json& args, std::string_view name);

}  // namespace tovra::bridge
