#pragma once
// The local cloud's HTTP surface as handlers see it: an Exchange per request, answered once or
// turned into a long-lived chunked Stream, and a Router that picks the handler.
// Threading: everything here runs on the single io_context thread; nothing is thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "http/cors.hpp"
#include "http/message.hpp"

namespace lc::http {

// A long-lived chunked response (e.g. a Firestore listen channel). Owned jointly by the server
// and the handler; writing to a closed stream does nothing.
class Stream {
public:
    virtual ~Stream() = default;
    // Queues one chunk; chunks go out in order.
    virtual void write(std::string_view data) = 0;
    // Sends the last chunk; the connection may then carry the next request.
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // Called once when the client goes away or the stream is closed, whichever comes first.
    virtual void on_closed(std::function<void()> callback) = 0;
};

// One request being answered. Handlers hold it by shared_ptr and may answer later (from the
// io_context thread). Answer exactly once: either respond() or start_stream().
class Exchange {
public:
    virtual ~Exchange() = default;
    virtual const Request& request() const = 0;
    virtual void respond(Response response) = 0;
    virtual std::shared_ptr<Stream> start_stream(int status, HeaderList headers) = 0;
    // Whether respond() or start_stream() has been called.
    virtual bool answered() const = 0;
};

using Handler = std::function<void(std::shared_ptr<Exchange>)>;

// The largest request body each kind of route reads; a parsed JSON body costs many times its
// size in memory, so only uploads may be large.
namespace body_limit {
inline constexpr std::uint64_t small_json = 64 * 1024;         // sign-in and the like
inline constexpr std::uint64_t json = 10ull * 1024 * 1024;     // Firestore's request limit
inline constexpr std::uint64_t form = 32ull * 1024 * 1024;     // URL-encoded JSON, up to 3x
inline constexpr std::uint64_t upload = 160ull * 1024 * 1024;  // Storage uploads
}  // namespace body_limit

// Routes by method and decoded path. A pattern ending in '*' matches every path that starts
// with the text before it; any other pattern must match the whole path. Method "*" matches any
// method. The longest matching pattern wins; with none, the fallback handler (404) answers.
class Router {
public:
    explicit Router(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}

    // `max_body` bounds the request body the server reads for this route (413 beyond it).
    void add(std::string method, std::string pattern, Handler handler,
             std::uint64_t max_body = body_limit::json);
    void set_fallback(Handler handler) { fallback_ = std::move(handler); }

    // The body limit of the route that would answer; the default for the fallback.
    std::uint64_t max_body(std::string_view method, std::string_view path) const;

    // The origins and Host names the server answers (the server sets its port once bound).
    Origins& origins() { return origins_; }
    const Origins& origins() const { return origins_; }

    // Calls the matching handler; a handler that throws gets a 500 answer instead.
    void dispatch(const std::shared_ptr<Exchange>& exchange) const;

    // Post work and create timers (boost::asio::steady_timer) on the one server thread.
    boost::asio::any_io_executor executor() const { return executor_; }

private:
    struct Route {
        std::string method;
        std::string pattern;
        Handler handler;
        std::uint64_t max_body = body_limit::json;
    };
    const Route* match(std::string_view method, std::string_view path) const;

    boost::asio::any_io_executor executor_;
    std::vector<Route> routes_;
    Handler fallback_;
    Origins origins_;
};

}  // namespace lc::http
