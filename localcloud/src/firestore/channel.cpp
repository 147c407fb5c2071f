/*
 * Serves listen and write streams over WebChannel HTTP requests. A POST without a session id opens
 * a Session, answers with the handshake array, then handles the messages sent with it. Later POSTs
 * carry forward messages and acknowledgements, and GETs attach a back channel, either a lasting
 * stream or a single poll answered once. Each Session numbers the arrays it sends, keeps
 * unacknowledged ones in pending_ and flushes them to the attached back channel. Listen sessions
 * pass messages to a WatchStream whose output returns as arrays, while write sessions do a
 * handshake and then commit through the Engine. Timers send keep-alives, end sessions whose ID
 * token expires or stops verifying, and sweep idle sessions every 30 seconds.
 */
#include "firestore/channel.hpp"

#include <charconv>
#include <chrono>
#include <deque>

#include <boost/asio/steady_timer.hpp>
#include <fmt/format.h>
#include <sodium.h>

#include "firestore/base64.hpp"
#include "firestore/watch.hpp"
#include "firestore/webchannel_framing.hpp"
#include "http/parse.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Sent in the handshake: the client declares the back channel dead after 1.5 times this.
constexpr int back_channel_timeout_ms = 30000;
// Shorter than the client's 45-second limit (1.5 × 30000 ms), so a noop reaches an attached client
// well before it gives up.
constexpr auto keep_alive_interval = std::chrono::seconds(20);
// A session nobody has touched for this long is gone (the client closed the tab).
constexpr auto idle_session_lifetime = std::chrono::minutes(3);
// Arrays a streaming client has not acknowledged yet, kept for a re-opened back channel.
constexpr std::size_t max_kept_arrays = 4096;

// 16 random bytes as 32 lowercase hex characters, used for session ids and the X-HTTP-Session-Id
// header.
std::string random_id() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    std::string out;
    for (const unsigned char byte : bytes) out += fmt::format("{:02x}", byte);
    return out;
}

http::HeaderList text_headers() {
    return {{"Content-Type", "text/plain; charset=utf-8"},
            {"Cache-Control", "no-cache, no-store, max-age=0"},
            {"X-Content-Type-Options", "nosniff"}};
}

http::Response text_response(int status, std::string body) {
    http::Response response;
    response.status = status;
    response.headers = text_headers();
    response.body = std::move(body);
    return response;
}

// from_chars accepts no '+' and no spaces, and end must reach the last character: "12x", "" and
// "+3" give nullopt, and "-1" gives -1.
std::optional<std::int64_t> query_integer(const http::Request& request, std::string_view key) {
    const auto value = request.query_value(key);
    if (!value) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), number);
    if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
    return number;
}

// One writeResults entry per write, in order; updateTime and transformResults appear only when
// present, so a write with neither yields {}.
json write_response(const std::string& stream_token, const CommitResult& result) {
    json write_results = json::array();
    for (const auto& write : result.write_results) {
        json entry = json::object();
        if (write.update_time) entry["updateTime"] = format_timestamp(*write.update_time);
        if (!write.transform_results.empty()) entry["transformResults"] = write.transform_results;
        write_results.push_back(std::move(entry));
    }
    return {{"streamToken", stream_token},
            {"writeResults", std::move(write_results)},
            {"commitTime", format_timestamp(result.commit_time)}};
}

}  // namespace

// A missing or empty header means an anonymous caller. A header that is not a bearer token, or
// whose token fails to verify, is an error rather than a fallback to anonymous.
tl::expected<Caller, Error> caller_from_authorization(std::optional<std::string_view> authorization,
                                                      const auth::TokenVerifier& tokens) {
    if (!authorization || authorization->empty()) return Caller::anonymous();
    const auto token = auth::token_from_authorization(*authorization, "Bearer");
    if (!token) return tl::unexpected(Error{Code::Unauthenticated, "The Authorization header is not a bearer token."});
    auto principal = tokens.verify_id_token(*token);
    if (!principal) {
        return tl::unexpected(Error{Code::Unauthenticated, std::string(auth::describe(principal.error()))});
    }
    return Caller::account(principal->uid);
}

// The verified ID token of a channel's caller, kept to end the channel when the token expires
// or the account is disabled.
struct CallerToken {
    std::string token;
    std::int64_t expires_at = 0;  // seconds since the epoch
};

// Parses like caller_from_authorization, but any failure gives nullopt, as does an exp claim that
// is missing or not an integer. Such a session gets no expiry timer and no keep-alive recheck.
std::optional<CallerToken> caller_token(std::optional<std::string_view> authorization,
                                        const auth::TokenVerifier& tokens) {
    if (!authorization) return std::nullopt;
    const auto token = auth::token_from_authorization(*authorization, "Bearer");
    if (!token) return std::nullopt;
    auto principal = tokens.verify_id_token(*token);
    if (!principal) return std::nullopt;
    const auto exp = principal->claims.find("exp");
    if (exp == principal->claims.end() || !exp->is_number_integer()) return std::nullopt;
    return CallerToken{std::string(*token), exp->get<std::int64_t>()};
}

// Held by ChannelService's map. Timers, the watch callback and the stream's close callback hold
// only weak pointers, so none of them keeps a session alive.
class ChannelService::Session : public std::enable_shared_from_this<Session> {
public:
  Session(std::string id, ChannelKind kind, Engine& engine, tl::expected<Caller, Error> caller,
          std::optional<CallerToken> token, const auth::TokenVerifier& tokens,
          boost::asio::any_io_executor executor)
      : id_(std::move(id)),
        kind_(kind),
        engine_(engine),
        caller_(caller.value_or(Caller::anonymous())),
        caller_error_(caller ? std::nullopt : std::optional<Error>(caller.error())),
        token_(std::move(token)),
        tokens_(tokens),
        keep_alive_(executor),
        token_expiry_(executor),
        last_touch_(Clock::now()) {}

  ~Session() { close_back_channel(); }

  void start() {
      // A session with a bad caller queues one error array and starts neither watch nor timers;
      // failed_ then makes receive skip every message.
      if (caller_error_) {
          fail(*caller_error_);
          return;
      }
      if (kind_ == ChannelKind::Listen) {
          std::weak_ptr<Session> weak = weak_from_this();
          watch_ = std::make_unique<WatchStream>(engine_, caller_, [weak](std::string message) {
              if (auto session = weak.lock()) session->push_array("[" + message + "]");
          });
      }
      schedule_keep_alive();
      schedule_token_expiry();
    }

    const std::string& id() const { return id_; }
    // Idle means no open stream, no held poll and no touch for more than three minutes; a stream
    // closing touches the session and restarts that count.
    bool idle() const {
        const bool attached = (stream_ && stream_->is_open()) || poll_ != nullptr;
        return !attached && Clock::now() - last_touch_ > idle_session_lifetime;
    }

    void receive(const std::vector<webchannel::ForwardMessage>& messages) {
        last_touch_ = Clock::now();
        for (const auto& message : messages) {
            // Forward ids only grow, so a retried POST is skipped: after id 5, a retry of 4 and 5
            // does nothing and 6 runs. Ids are recorded even when failed_, so retries stay
            // deduplicated.
            if (message.id <= last_message_id_) continue;  // a retried forward request
            last_message_id_ = message.id;
            if (failed_) continue;
            if (kind_ == ChannelKind::Listen) {
                watch_->handle(message.payload);
            } else {
                handle_write(message.payload);
            }
        }
    }

    // Drops every pending array numbered up to array_id: acknowledging 7 removes 1 to 7 and keeps
    // 8 onward.
    void acknowledge(std::int64_t array_id) {
        while (!pending_.empty() && pending_.front().first <= array_id) pending_.pop_front();
    }

    // Gives 0 before any array is pushed, the handshake's own array number.
    std::int64_t last_array_id() const { return next_array_id_ - 1; }

    // A new back channel replaces the old one, which is closed or answered empty first. Writing
    // restarts after `acknowledged`, so arrays lost with a dropped stream are sent again.
    void attach_stream(const std::shared_ptr<http::Exchange>& exchange, std::int64_t acknowledged) {
        last_touch_ = Clock::now();
        close_back_channel();
        acknowledge(acknowledged);
        stream_ = exchange->start_stream(200, text_headers());
        written_up_to_ = acknowledged;
        std::weak_ptr<Session> weak = weak_from_this();
        stream_->on_closed([weak] {
            if (auto session = weak.lock()) session->last_touch_ = Clock::now();
        });
        flush();
    }

    // The poll is answered at once if arrays are pending; otherwise it is held until the next push
    // or keep-alive noop.
    void attach_poll(const std::shared_ptr<http::Exchange>& exchange, std::int64_t acknowledged) {
        last_touch_ = Clock::now();
        close_back_channel();
        acknowledge(acknowledged);
        poll_ = exchange;
        flush();
    }

    void close_back_channel() {
        if (stream_) {
            stream_->close();
            stream_.reset();
        }
        if (poll_) {
            // A held poll gets an empty 200 rather than being dropped, so the client's request
            // completes.
            if (!poll_->answered()) poll_->respond(text_response(200, ""));
            poll_.reset();
        }
    }

private:
    void push_message(const json& message) { push_array("[" + webchannel::ascii_json(message) + "]"); }

    void push_array(std::string payload) {
        pending_.emplace_back(next_array_id_++, std::move(payload));
        // A streaming client acknowledges only when it next posts; keep what it may still need.
        while (pending_.size() > max_kept_arrays && pending_.front().first <= written_up_to_) pending_.pop_front();
        flush();
    }

    // A stream gets only arrays past written_up_to_ and stays open. A poll gets every pending
    // array, including ones already sent, because only acknowledgements remove them, and is
    // answered once and released.
    void flush() {
        if (stream_ && stream_->is_open()) {
            std::vector<std::pair<std::int64_t, std::string>> arrays;
            for (const auto& entry : pending_) {
                if (entry.first > written_up_to_) arrays.push_back(entry);
            }
            if (arrays.empty()) return;
            written_up_to_ = arrays.back().first;
            stream_->write(webchannel::frame_arrays(arrays));
        } else if (poll_ && !pending_.empty()) {
            const std::vector<std::pair<std::int64_t, std::string>> arrays(pending_.begin(), pending_.end());
            written_up_to_ = arrays.back().first;
            // Moved out before responding, so the session holds no exchange that has already been
            // answered.
            auto poll = std::move(poll_);
            poll_.reset();
            poll->respond(text_response(200, webchannel::frame_arrays(arrays)));
        }
    }

    void fail(const Error& error) {
        // Later messages are skipped, but the back channel stays attached and the error array is
        // delivered through it like any other.
        failed_ = true;
        push_array("[" + webchannel::ascii_json(json{{"error", status_json(error)}}) + "]");
    }

    void handle_write(const json& request) {
        if (!request.is_object()) return fail(invalid_argument("A write request must be an object."));
        // The first write-stream message is the handshake: it is answered with the stream id and
        // first token, and its content is not parsed as writes.
        if (!handshake_done_) {
            handshake_done_ = true;
            push_message({{"streamId", id_}, {"streamToken", next_stream_token()}});
            return;
        }
        auto writes = parse_writes(http::json_member(request, "writes"), engine_.database());
        // A parse or commit error fails the whole session, not just this request; every later
        // write is skipped.
        if (!writes) return fail(writes.error());
        auto result = engine_.commit(std::move(*writes), caller_);
        if (!result) return fail(result.error());
        push_message(write_response(next_stream_token(), *result));
    }

    // A session speaks for its caller only while the caller's ID token is valid. At expiry the
    // stream ends as UNAUTHENTICATED: the SDK then fetches a fresh token and reconnects, with
    // its listeners intact (refusing a target instead would drop that listener for good).
    void schedule_token_expiry() {
        // Anonymous callers, and tokens without a usable exp, have no expiry to enforce.
        if (!token_) return;
        const auto now = std::chrono::system_clock::now();
        const auto expires =
            std::chrono::system_clock::time_point(std::chrono::seconds(token_->expires_at));
        // A token already past exp gets a zero wait, so the session ends on the next turn of the
        // loop.
        token_expiry_.expires_after(
            std::max(expires - now, std::chrono::system_clock::duration::zero()));
        std::weak_ptr<Session> weak = weak_from_this();
        token_expiry_.async_wait([weak](const boost::system::error_code& error) {
            if (error) return;
            if (auto session = weak.lock())
                session->end_unauthenticated(
                    "The ID token has expired; reconnect with a fresh one.");
        });
    }

    // Checked with every keep-alive: an account disabled meanwhile loses its channel within one
    // interval, not only when its token expires.
    void check_caller_still_valid() {
        // The stored token is verified again, so a token the verifier now refuses, such as one
        // whose account check fails, ends the session at the next keep-alive.
        if (!token_ || tokens_.verify_id_token(token_->token)) return;
        end_unauthenticated("The ID token is no longer valid; reconnect with a fresh one.");
    }

    void end_unauthenticated(std::string message) {
        // Runs once; a session already failed for any reason is left as it is.
        if (failed_) return;
        fail(Error{Code::Unauthenticated, std::move(message)});
        watch_.reset();  // no more changes for this caller
        // push_array has already flushed the error to an attached stream or poll before this
        // close. With nothing attached, the error waits in pending_ for the next back channel.
        if (stream_) stream_->close();
    }

    // Each response gets a new token: the first encodes "w1", the next "w2".
    std::string next_stream_token() { return base64_encode(fmt::format("w{}", ++stream_token_counter_)); }

    void schedule_keep_alive() {
        keep_alive_.expires_after(keep_alive_interval);
        std::weak_ptr<Session> weak = weak_from_this();
        keep_alive_.async_wait([weak](const boost::system::error_code& error) {
            if (error) return;
            auto session = weak.lock();
            if (!session) return;
            session->check_caller_still_valid();
            // A noop goes out only while a back channel is attached, but the caller check runs on
            // every tick. The timer rearms itself until the session is destroyed.
            if ((session->stream_ && session->stream_->is_open()) || session->poll_) {
                session->push_array(R"(["noop"])");
            }
            session->schedule_keep_alive();
        });
    }

    std::string id_;
    ChannelKind kind_;
    Engine& engine_;
    Caller caller_;
    std::optional<Error> caller_error_;
    std::optional<CallerToken> token_;
    const auth::TokenVerifier& tokens_;
    std::unique_ptr<WatchStream> watch_;
    bool handshake_done_ = false;
    bool failed_ = false;
    std::int64_t stream_token_counter_ = 0;
    // -1 so that a first forward message with id 0 is handled.
    std::int64_t last_message_id_ = -1;
    std::int64_t next_array_id_ = 1;  // 0 was the handshake's "c" array
    // Highest array id written to the current back channel; reset to the client's acknowledgement
    // whenever one attaches.
    std::int64_t written_up_to_ = 0;
    std::deque<std::pair<std::int64_t, std::string>> pending_;
    std::shared_ptr<http::Stream> stream_;
    std::shared_ptr<http::Exchange> poll_;
    boost::asio::steady_timer keep_alive_;
    boost::asio::steady_timer token_expiry_;
    Clock::time_point last_touch_;
};

ChannelService::ChannelService(std::shared_ptr<Engine> engine, const auth::TokenVerifier& tokens,
                               boost::asio::any_io_executor executor)
    : engine_(std::move(engine)), tokens_(tokens), executor_(std::move(executor)) {}

ChannelService::~ChannelService() {
    // Sessions unregister from the engine as they go; drop them while it is certainly alive.
    sessions_.clear();
}

// Erases idle sessions, then rearms itself for 30 seconds. The timer is created on the first call,
// from open_session, and kept in sweep_timer_, so later opens start no second loop; the weak
// pointer ends the loop once the service is gone.
void ChannelService::sweep() {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        it = it->second->idle() ? sessions_.erase(it) : std::next(it);
    }
    auto timer = std::static_pointer_cast<boost::asio::steady_timer>(sweep_timer_);
    if (!timer) {
        timer = std::make_shared<boost::asio::steady_timer>(executor_);
        sweep_timer_ = timer;
    }
    timer->expires_after(std::chrono::seconds(30));
    std::weak_ptr<ChannelService> weak = weak_from_this();
    timer->async_wait([weak](const boost::system::error_code& error) {
        if (error) return;
        if (auto service = weak.lock()) service->sweep();
    });
}

void ChannelService::open_session(const std::shared_ptr<http::Exchange>& exchange, ChannelKind kind) {
    const http::Request& request = exchange->request();
    auto body = webchannel::parse_forward_body(request.body);
    if (!body) {
        exchange->respond(text_response(400, body.error().message));
        return;
    }
    // Authorization is taken from the body's headers block, then from the $httpHeaders query
    // value, then from the request header. The first one found is used even if it fails to verify.
    std::optional<std::string> authorization;
    if (body->headers) authorization = webchannel::header_from_block(*body->headers, "Authorization");
    if (!authorization) {
        if (const auto overwrite = request.query_value("$httpHeaders")) {
            authorization = webchannel::header_from_block(*overwrite, "Authorization");
        }
    }
    if (!authorization) {
        if (const auto header = request.header("Authorization")) authorization = std::string(*header);
    }
    auto caller = caller_from_authorization(authorization, tokens_);
    const std::string sid = random_id();
    auto session = std::make_shared<Session>(
        sid, kind, *engine_, caller, caller_token(authorization, tokens_), tokens_, executor_);
    // Registered before start() and before the handshake is answered, so arrays produced now wait
    // in pending_ until a back channel attaches.
    sessions_.emplace(sid, session);
    if (!sweep_timer_) sweep();
    session->start();
    const json handshake = json::array({json::array({0, json::array({"c", sid, "", 8, 14, back_channel_timeout_ms})})});
    http::Response response = text_response(200, webchannel::frame(webchannel::ascii_json(handshake)));
    response.headers.emplace_back("X-HTTP-Session-Id", random_id());
    exchange->respond(std::move(response));
    // Messages sent with the opening POST are handled after the handshake response, so their
    // replies follow array 0.
    session->receive(body->messages);
}

void ChannelService::handle(const std::shared_ptr<http::Exchange>& exchange, ChannelKind kind) {
    const http::Request& request = exchange->request();
    const auto sid = request.query_value("SID");
    // terminate is answered 200 even for a missing or unknown SID.
    if (request.query_value("TYPE") == std::optional<std::string_view>("terminate")) {
        if (sid) {
            if (const auto it = sessions_.find(*sid); it != sessions_.end()) {
                // This copy keeps the session alive while its back channel closes after the erase.
                auto session = it->second;
                sessions_.erase(it);
                session->close_back_channel();
            }
        }
        exchange->respond(text_response(200, ""));
        return;
    }
    // A SID of "null" counts as no session.
    if (!sid || *sid == "null") {
        if (request.method != "POST") {
            exchange->respond(text_response(400, "Error: a channel opens with a POST"));
            return;
        }
        open_session(exchange, kind);
        return;
    }
    const auto it = sessions_.find(*sid);
    if (it == sessions_.end()) {
        // The client's channel library reconnects when it reads this exact phrase.
        exchange->respond(text_response(400, "Error: Unknown SID"));
        return;
    }
    auto session = it->second;
    // A missing or malformed AID counts as 0, which acknowledges nothing because array ids start
    // at 1.
    const std::int64_t acknowledged = query_integer(request, "AID").value_or(0);
    if (request.method == "GET") {
        if (request.query_value("TYPE") != std::optional<std::string_view>("xmlhttp")) {
            exchange->respond(text_response(400, "Error: unsupported back-channel type"));
            return;
        }
        // CI=1 asks for a poll answered once; any other value gets a stream.
        if (request.query_value("CI") == std::optional<std::string_view>("1")) {
            session->attach_poll(exchange, acknowledged);
        } else {
            session->attach_stream(exchange, acknowledged);
        }
        return;
    }
    auto body = webchannel::parse_forward_body(request.body);
    if (!body) {
        exchange->respond(text_response(400, body.error().message));
        return;
    }
    session->acknowledge(acknowledged);
    session->receive(body->messages);
    // Reports the newest array id after these messages were handled, including any arrays they
    // produced.
    exchange->respond(text_response(200, webchannel::frame(fmt::format("[1,{},0]", session->last_array_id()))));
}

}  // namespace lc::firestore
