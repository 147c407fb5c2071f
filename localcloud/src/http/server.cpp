/*
 * Accepts loopback TCP connections and runs each as a Session that reads one request at a time
 * with Boost.Beast. Before the body is read, the session checks the Host header and the route's
 * body limit; it answers CORS preflights itself and hands every other request to the Router inside
 * an ExchangeImpl. A handler answers through the exchange either with one whole Response, after
 * which the session reads the next request or closes, or with a chunked stream. A StreamImpl feeds
 * that stream's chunks into the session's write queue while a read on the socket watches for the
 * client hanging up. Sessions, exchanges and streams are kept alive by shared_ptrs captured in
 * asio handlers, and a shared counter of live sessions caps the number of connections.
 */
#include "http/server.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <iterator>
#include <limits>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "http/cors.hpp"
#include "http/parse.hpp"

namespace lc::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Bound on the request line plus header fields; a longer header fails the read with a parser
// error, which read_request answers with a 400.
constexpr std::uint32_t header_limit = 64 * 1024;

using Clock = std::chrono::steady_clock;

class Session;

// Keeps its session alive until mark_closed; write and close do nothing once close was called or
// the stream is marked closed.
class StreamImpl final : public Stream {
public:
    explicit StreamImpl(std::shared_ptr<Session> session) : session_(std::move(session)) {}
    void write(std::string_view data) override;
    void close() override;
    bool is_open() const override { return open_; }
    // A callback registered after the stream has closed runs at once; earlier ones are stored and
    // run once, in mark_closed.
    void on_closed(std::function<void()> callback) override {
        if (!open_) {
            if (callback) callback();
            return;
        }
        callbacks_.push_back(std::move(callback));
    }
    void mark_closed();

private:
    friend class Session;
    std::shared_ptr<Session> session_;
    bool open_ = true;
    // Set by close() while the final chunk may still be unwritten; open_ stays true until
    // Session::finish_stream marks the stream closed.
    bool closing_ = false;
    std::vector<std::function<void()>> callbacks_;
};

class Session : public std::enable_shared_from_this<Session> {
public:
  Session(tcp::socket socket, const Router& router, Logger& log, const ServerLimits& limits,
          std::shared_ptr<std::size_t> open_connections)
      : stream_(std::move(socket)),
        router_(router),
        log_(log),
        limits_(limits),
        open_connections_(std::move(open_connections)) {
      // The destructor undoes this, so the count covers every live Session, including one whose
      // socket is closed but which is still held by a pending handler or an exchange.
      ++*open_connections_;
  }
  ~Session() { --*open_connections_; }

  void start() { read_request(); }

  void answer(const Request& request, Clock::time_point started, Response response);
  std::shared_ptr<Stream> begin_stream(const Request& request, Clock::time_point started,
                                       int status, HeaderList headers);
  void stream_write(std::string chunk);
  void stream_close();

private:
    void read_request();
    void on_header();
    void on_request();
    void refuse(Response response);
    void write_queue();
    void watch_for_hangup();
    void finish_stream(bool client_gone);
    void close_socket();

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    // Emplaced anew for each request, because a beast parser reads only one message.
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    const Router& router_;
    Logger& log_;
    // A copy, so the Server's limits need not outlive the session.
    const ServerLimits limits_;
    std::shared_ptr<std::size_t> open_connections_;
    // Turned false by refuse, begin_stream or a request that asked to close; the write completion
    // in answer then closes the socket instead of reading again.
    bool keep_alive_ = true;
    bool first_request_ = true;
    Request pending_;  // the request whose body is being read
    // Default-constructed until the first header arrives; refuse substitutes the current time in
    // that case.
    Clock::time_point started_;

    // Streaming state.
    std::shared_ptr<StreamImpl> active_stream_;
    // The front string is the one being written while writing_ is set, and it stays queued until
    // that write completes.
    std::deque<std::string> queue_;
    bool writing_ = false;
    bool last_chunk_queued_ = false;
    std::string stream_log_;
    Clock::time_point stream_started_;
    // Receives whatever the client sends during a stream; the bytes are thrown away.
    std::array<char, 512> hangup_buffer_{};
};

// Answers at most once: after respond or start_stream it drops its session pointer, so the session
// is then kept alive by its own write handlers rather than by the handler's copy of the exchange.
class ExchangeImpl final : public Exchange {
public:
    ExchangeImpl(std::shared_ptr<Session> session, Request request)
        : session_(std::move(session)), request_(std::move(request)), started_(Clock::now()) {}
    const Request& request() const override { return request_; }
    void respond(Response response) override {
        if (answered_) return;
        answered_ = true;
        session_->answer(request_, started_, std::move(response));
        session_.reset();
    }
    std::shared_ptr<Stream> start_stream(int status, HeaderList headers) override {
        // A second start_stream, or one after respond, gets nullptr.
        if (answered_) return nullptr;
        answered_ = true;
        auto stream = session_->begin_stream(request_, started_, status, std::move(headers));
        session_.reset();
        return stream;
    }
    bool answered() const override { return answered_; }
    ~ExchangeImpl() override {
        // A handler that dropped its exchange without answering still owes the client a reply.
        if (!answered_ && session_) {
            session_->answer(request_, started_,
                             Response::error(500, "The request was dropped without an answer"));
        }
    }

private:
    std::shared_ptr<Session> session_;
    Request request_;
    Clock::time_point started_;
    bool answered_ = false;
};

// Example: 1234 microseconds gives "1.2 ms".
std::string elapsed_ms(Clock::time_point started) {
    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
    return fmt::format("{:.1f} ms", micros / 1000.0);
}

// Errors that mean the client went away or a time-out expired; the session closes on these without
// sending anything, unlike a malformed header, which gets a 400.
bool is_disconnect(const beast::error_code& error) {
    return error == bhttp::error::end_of_stream || error == bhttp::error::partial_message ||
           error == asio::error::eof || error == asio::error::connection_reset ||
           error == asio::error::operation_aborted || error == beast::error::timeout;
}

void Session::read_request() {
    parser_.emplace();
    parser_->header_limit(header_limit);
    // The route's own limit is set once the header names the route (on_header). Until then no
    // limit: beast's default of 1 MB for requests refuses a larger Content-Length already with
    // the header. Not boost::none: Boost 1.74 compares any length with none as larger.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // The first request on a connection gets header_timeout; later ones wait up to idle_timeout on
    // the kept-alive connection.
    stream_.expires_after(first_request_ ? limits_.header_timeout : limits_.idle_timeout);
    first_request_ = false;
    bhttp::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                if (is_disconnect(error)) {
                    self->close_socket();
                    return;
                }
                // Nothing was parsed, so "?" stands in for the method and path in the log line
                // that answer writes.
                self->pending_ = Request{};
                self->pending_.method = "?";
                self->pending_.path = "?";
                self->refuse(Response::error(400, "Malformed HTTP request: " + error.message()));
                return;
            }
            self->on_header();
        });
}

// Every check here runs before any of the body is read, and each refusal closes the connection,
// because the unread body is still on the socket.
void Session::on_header() {
    const auto& message = parser_->get();
    started_ = Clock::now();
    pending_ = Request{};
    pending_.method = std::string(message.method_string());
    for (const auto& field : message) {
        pending_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    if (auto split = split_target(message.target(), pending_); !split) {
        // The path for the log line is the target up to its query string.
        pending_.path = std::string(message.target().substr(0, message.target().find('?')));
        refuse(Response::error(400, split.error()));
        return;
    }
    // A page under another name that resolves to 127.0.0.1 (DNS rebinding) is not this server's.
    const auto host = pending_.header("Host");
    if (!host || !router_.origins().is_own_host(*host)) {
        refuse(
            Response::error(421,
                            "This server answers only requests addressed to 127.0.0.1, localhost "
                            "or [::1] with its own port"));
        return;
    }
    // Uses the same match as dispatch, so the limit belongs to the route that will handle the
    // request; an unmatched request gets the JSON limit.
    const std::uint64_t max_body = router_.max_body(pending_.method, pending_.path);
    // A declared length above the limit is refused at once. A chunked body has no length here and
    // is stopped by the parser's body limit instead.
    if (const auto length = parser_->content_length(); length && *length > max_body) {
        refuse(Response::error(
            413, fmt::format("The request body is too large (at most {} bytes here)", max_body)));
        return;
    }
    parser_->body_limit(max_body);
    stream_.expires_after(limits_.body_timeout);
    bhttp::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this(), max_body](beast::error_code error, std::size_t) {
            // The body ran past the limit while being read; the client gets a 413 instead of a
            // silent close.
            if (error == bhttp::error::body_limit) {
                self->refuse(Response::error(
                    413, fmt::format("The request body is too large (at most {} bytes here)",
                                     max_body)));
                return;
            }
            // A time-out, a hang-up or a malformed body closes without an answer.
            if (error) {
                self->close_socket();
                return;
            }
            self->on_request();
        });
}

// Answers without reading further and closes the connection: what follows is not trusted.
void Session::refuse(Response response) {
    // Makes the write completion in answer close the socket.
    keep_alive_ = false;
    answer(pending_, started_ == Clock::time_point{} ? Clock::now() : started_,
           std::move(response));
}

void Session::on_request() {
    // A handler may take as long as it likes; answer and begin_stream set their own deadlines.
    stream_.expires_never();
    auto message = parser_->release();
    keep_alive_ = message.keep_alive();
    Request request = std::move(pending_);
    request.body = std::move(message.body());
    // Only an OPTIONS request that carries Access-Control-Request-Method counts as a preflight; a
    // plain OPTIONS request goes to the router.
    if (request.method == "OPTIONS" && request.header("Access-Control-Request-Method")) {
        answer(request, started_, preflight_response(router_.origins(), request));
        return;
    }
    // If the handler drops the exchange without answering, the exchange's destructor sends a 500.
    auto exchange = std::make_shared<ExchangeImpl>(shared_from_this(), std::move(request));
    router_.dispatch(exchange);
}

void Session::answer(const Request& request, Clock::time_point started, Response response) {
    // CORS headers are added to every whole answer, based on the request's Origin.
    add_cors_headers(router_.origins(), request, response.headers);
    auto message = std::make_shared<bhttp::response<bhttp::string_body>>();
    message->version(11);
    message->result(static_cast<unsigned>(response.status));
    // A reason with any control or non-ASCII byte is dropped, so it cannot break the status line,
    // and beast keeps its standard reason for the status.
    const bool printable = std::all_of(response.reason.begin(), response.reason.end(),
                                       [](char c) { return c >= 0x20 && c < 0x7f; });
    if (!response.reason.empty() && printable) message->reason(response.reason);
    for (auto& [name, value] : response.headers) message->insert(name, value);
    // set replaces any Server header the response carried, while insert above keeps duplicate
    // names.
    message->set(bhttp::field::server, "tovra-localcloud");
    if (request.method != "HEAD") message->body() = std::move(response.body);
    message->keep_alive(keep_alive_);
    message->prepare_payload();
    // escape_for_log keeps control characters in the method and path from starting a new log line.
    // The size logged is the body actually sent, which is 0 for HEAD.
    log_.info(fmt::format("{} {} {} {} B {}", escape_for_log(request.method),
                          escape_for_log(request.path), response.status, message->body().size(),
                          elapsed_ms(started)));
    stream_.expires_after(limits_.write_timeout);
    // The shared_ptr captured here keeps the message alive until the asynchronous write ends.
    bhttp::async_write(stream_, *message,
                       [self = shared_from_this(), message](beast::error_code error, std::size_t) {
                           // On success with keep-alive, the same connection goes back to reading
                           // its next request.
                           if (error || !self->keep_alive_) {
                               self->close_socket();
                               return;
                           }
                           self->read_request();
                       });
}

std::shared_ptr<Stream> Session::begin_stream(const Request& request, Clock::time_point started,
                                              int status, HeaderList headers) {
    add_cors_headers(router_.origins(), request, headers);
    stream_.expires_never();  // the server holds this answer open for as long as it needs
    bhttp::response<bhttp::empty_body> message;
    message.version(11);
    message.result(static_cast<unsigned>(status));
    for (auto& [name, value] : headers) message.insert(name, value);
    message.set(bhttp::field::server, "tovra-localcloud");
    message.chunked(true);
    // A stream's connection is not reused: the hang-up watch reads from it meanwhile.
    message.keep_alive(false);
    keep_alive_ = false;
    stream_log_ = fmt::format("{} {} {} stream", escape_for_log(request.method),
                              escape_for_log(request.path), status);
    stream_started_ = started;
    active_stream_ = std::make_shared<StreamImpl>(shared_from_this());
    // With split(true), next() yields only the header; it is appended to head and consumed,
    // leaving the body to the hand-written chunks.
    bhttp::response_serializer<bhttp::empty_body> serializer(message);
    beast::error_code error;
    std::string head;
    // Serialise the header synchronously into text so it shares the chunk queue's ordering.
    serializer.split(true);
    serializer.next(error, [&](beast::error_code&, const auto& buffers) {
        for (auto buffer : beast::buffers_range_ref(buffers)) {
            head.append(static_cast<const char*>(buffer.data()), buffer.size());
        }
        serializer.consume(beast::buffer_bytes(buffers));
    });
    // As the queue's first element, the header goes out before any chunk queued later.
    queue_.push_back(std::move(head));
    write_queue();
    watch_for_hangup();
    // The session holds this stream through active_stream_ and the stream holds the session;
    // mark_closed breaks that cycle.
    return active_stream_;
}

void Session::stream_write(std::string chunk) {
    // A zero-size chunk would be the terminating "0\r\n\r\n" and end the body, so empty writes are
    // skipped. Example: a 10-byte chunk is framed as "a\r\n", the data, then "\r\n".
    if (chunk.empty() || last_chunk_queued_) return;
    queue_.push_back(fmt::format("{:x}\r\n", chunk.size()) + chunk + "\r\n");
    write_queue();
}

void Session::stream_close() {
    // The terminating chunk is queued once; later writes are ignored.
    if (last_chunk_queued_) return;
    last_chunk_queued_ = true;
    queue_.push_back("0\r\n\r\n");
    write_queue();
}

void Session::write_queue() {
    // Only one write is in flight at a time; each completion pops the front and starts the next.
    if (writing_ || queue_.empty()) return;
    writing_ = true;
    asio::async_write(stream_.socket(), asio::buffer(queue_.front()),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                          self->writing_ = false;
                          self->queue_.pop_front();
                          // finish_stream already ran, for a hang-up for instance, and trimmed the
                          // queue to the buffer that was in flight, which the pop above has just
                          // removed.
                          if (!self->active_stream_) return;  // finished meanwhile
                          if (error) {
                              self->finish_stream(true);
                              return;
                          }
                          // Every chunk, including the terminating one, is written: the stream
                          // ends normally and the socket is closed.
                          if (self->queue_.empty() && self->last_chunk_queued_) {
                              self->finish_stream(false);
                              return;
                          }
                          self->write_queue();
                      });
}

// Re-arms itself after every read. A client closing its side gives EOF, and close_socket aborts
// the read; either error ends the stream as the client having gone, unless it has already ended.
void Session::watch_for_hangup() {
    stream_.socket().async_read_some(
        asio::buffer(hangup_buffer_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!self->active_stream_) return;
            if (error) {
                self->finish_stream(true);
                return;
            }
            self->watch_for_hangup();  // bytes after a streamed request are ignored
        });
}

void Session::finish_stream(bool client_gone) {
    // Moving the pointer out makes a second call return here, since the write and the hang-up
    // watch can both report the end.
    auto stream = std::move(active_stream_);
    if (!stream) return;
    log_.info(fmt::format("{} {}{}", stream_log_, elapsed_ms(stream_started_),
                          client_gone ? " (client went away)" : ""));
    // A chunk being written keeps its buffer until the write completes (with an error, once the
    // socket is closed); freeing it now would leave the write reading freed memory.
    queue_.erase(writing_ ? std::next(queue_.begin()) : queue_.begin(), queue_.end());
    // Runs the on_closed callbacks and releases the stream's hold on the session.
    stream->mark_closed();
    // Aborts the pending hang-up read and any write still in flight, whose handlers then find no
    // active stream.
    close_socket();
}

// Errors are ignored because the socket may already be shut or closed; the Session itself ends
// when the last handler or exchange holding it lets go.
void Session::close_socket() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
}

void StreamImpl::write(std::string_view data) {
    if (!open_ || closing_) return;
    // Copied into an owned string because the queue must keep the bytes until their write
    // completes.
    session_->stream_write(std::string(data));
}

void StreamImpl::close() {
    if (!open_ || closing_) return;
    closing_ = true;
    session_->stream_close();
}

void StreamImpl::mark_closed() {
    if (!open_) return;
    // open_ turns false before the callbacks run, so a callback that calls on_closed gets its
    // callback run at once instead of appended to the list being walked.
    open_ = false;
    auto callbacks = std::move(callbacks_);
    for (auto& callback : callbacks) {
        if (callback) callback();
    }
    session_.reset();  // breaks the stream <-> session cycle
}

}  // namespace

Server::Server(asio::io_context& io, Router& router, Logger& log, ServerLimits limits)
    : io_(io), router_(router), log_(log), limits_(limits), acceptor_(io), retry_timer_(io) {}

tl::expected<std::uint16_t, std::string> Server::listen(std::uint16_t port) {
    beast::error_code error;
    // Binds the IPv4 loopback address only, so other machines cannot connect.
    tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    acceptor_.open(endpoint.protocol(), error);
    // reuse_address lets a restarted server bind a port whose old connections are still in
    // TIME_WAIT.
    if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor_.bind(endpoint, error);
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        return tl::unexpected(
            fmt::format("Unable to listen on 127.0.0.1:{}: {}", port, error.message()));
    }
    // With port 0 the system picks a port, which is read back here.
    const std::uint16_t bound = acceptor_.local_endpoint().port();
    // The origin and Host checks need the actual port.
    router_.origins().set_port(bound);
    accept();
    return bound;
}

void Server::stop() {
    beast::error_code ignored;
    // Closing the acceptor aborts the pending accept, which then does not re-arm; sessions already
    // running are left alone here.
    acceptor_.close(ignored);
    retry_timer_.cancel();
}

void Server::accept() {
    acceptor_.async_accept(io_, [this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) return;
        if (error) {
            // Out of file descriptors, typically: accepting again at once would spin.
            accept_later();
            return;
        }
        // A successful accept resets the back-off, so the next failure starts again at 50 ms.
        retry_delay_ = std::chrono::milliseconds(0);
        beast::error_code ignored;
        // Connections over the cap are accepted and closed at once, so the client sees the
        // connection end without an answer.
        if (*open_connections_ >= limits_.max_connections) {
            socket.close(ignored);
            // Logged at most once a minute, however many connections are refused.
            if (Clock::now() - last_refusal_logged_ > std::chrono::minutes(1)) {
                last_refusal_logged_ = Clock::now();
                log_.warning(fmt::format("{} connections are open; closing new ones until some end",
                                         *open_connections_));
            }
        } else {
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Session>(std::move(socket), router_, log_, limits_, open_connections_)
                ->start();
        }
        // Re-armed for both accepted and refused sockets.
        accept();
    });
}

void Server::accept_later() {
    // Delays run 50, 100, 200, 400, 800, 1600 ms and then stay at 2000 ms; only the first failure
    // of a run logs a warning.
    const bool first = retry_delay_.count() == 0;
    retry_delay_ = first ? std::chrono::milliseconds(50)
                         : std::min(retry_delay_ * 2, std::chrono::milliseconds(2000));
    if (first) log_.warning("accepting connections failed; retrying with a growing pause");
    retry_timer_.expires_after(retry_delay_);
    retry_timer_.async_wait([this](const beast::error_code& error) {
        // A cancelled wait, as after stop, does not accept again.
        if (!error) accept();
    });
}

}  // namespace lc::http
