#include "http/server.hpp"

#include <chrono>
#include <deque>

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

// Uploads arrive whole (resumable chunks are at most 32 MiB); this bounds one request.
constexpr std::uint64_t body_limit = 160ull * 1024 * 1024;
constexpr std::uint32_t header_limit = 64 * 1024;

using Clock = std::chrono::steady_clock;

class Session;

class StreamImpl final : public Stream {
public:
    explicit StreamImpl(std::shared_ptr<Session> session) : session_(std::move(session)) {}
    void write(std::string_view data) override;
    void close() override;
    bool is_open() const override { return open_; }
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
    bool closing_ = false;
    std::vector<std::function<void()>> callbacks_;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const Router& router, Logger& log)
        : stream_(std::move(socket)), router_(router), log_(log) {}

    void start() { read_request(); }

    void answer(const Request& request, Clock::time_point started, Response response);
    std::shared_ptr<Stream> begin_stream(const Request& request, Clock::time_point started,
                                         int status, HeaderList headers);
    void stream_write(std::string chunk);
    void stream_close();

private:
    void read_request();
    void on_request();
    void write_queue();
    void watch_for_hangup();
    void finish_stream(bool client_gone);
    void close_socket();

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    const Router& router_;
    Logger& log_;
    bool keep_alive_ = true;

    // Streaming state.
    std::shared_ptr<StreamImpl> active_stream_;
    std::deque<std::string> queue_;
    bool writing_ = false;
    bool last_chunk_queued_ = false;
    std::string stream_log_;
    Clock::time_point stream_started_;
    std::array<char, 512> hangup_buffer_{};
};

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

std::string elapsed_ms(Clock::time_point started) {
    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
    return fmt::format("{:.1f} ms", micros / 1000.0);
}

void Session::read_request() {
    parser_.emplace();
    parser_->body_limit(body_limit);
    parser_->header_limit(header_limit);
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (error) {
                              if (error == bhttp::error::end_of_stream ||
                                  error == bhttp::error::partial_message ||
                                  error == asio::error::eof ||
                                  error == asio::error::connection_reset ||
                                  error == asio::error::operation_aborted) {
                                  self->close_socket();
                                  return;
                              }
                              self->keep_alive_ = false;
                              Request request;
                              request.method = "?";
                              request.path = "?";
                              bool too_large = error == bhttp::error::body_limit;
                              self->answer(request, Clock::now(),
                                           too_large ? Response::error(413, "The request body is too large")
                                                     : Response::error(400, "Malformed HTTP request: " +
                                                                                error.message()));
                              return;
                          }
                          self->on_request();
                      });
}

void Session::on_request() {
    auto message = parser_->release();
    keep_alive_ = message.keep_alive();
    Request request;
    request.method = std::string(message.method_string());
    for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    auto started = Clock::now();
    if (auto split = split_target(message.target(), request); !split) {
        request.path = std::string(message.target().substr(0, message.target().find('?')));
        answer(request, started, Response::error(400, split.error()));
        return;
    }
    if (request.method == "OPTIONS" && request.header("Access-Control-Request-Method")) {
        answer(request, started, preflight_response(request));
        return;
    }
    auto exchange = std::make_shared<ExchangeImpl>(shared_from_this(), std::move(request));
    router_.dispatch(exchange);
}

void Session::answer(const Request& request, Clock::time_point started, Response response) {
    add_cors_headers(request, response.headers);
    auto message = std::make_shared<bhttp::response<bhttp::string_body>>();
    message->version(11);
    message->result(static_cast<unsigned>(response.status));
    for (auto& [name, value] : response.headers) message->insert(name, value);
    message->set(bhttp::field::server, "tovra-localcloud");
    if (request.method != "HEAD") message->body() = std::move(response.body);
    message->keep_alive(keep_alive_);
    message->prepare_payload();
    log_.info(fmt::format("{} {} {} {} B {}", request.method, request.path, response.status,
                          message->body().size(), elapsed_ms(started)));
    bhttp::async_write(stream_, *message,
                       [self = shared_from_this(), message](beast::error_code error, std::size_t) {
                           if (error || !self->keep_alive_) {
                               self->close_socket();
                               return;
                           }
                           self->read_request();
                       });
}

std::shared_ptr<Stream> Session::begin_stream(const Request& request, Clock::time_point started,
                                              int status, HeaderList headers) {
    add_cors_headers(request, headers);
    bhttp::response<bhttp::empty_body> message;
    message.version(11);
    message.result(static_cast<unsigned>(status));
    for (auto& [name, value] : headers) message.insert(name, value);
    message.set(bhttp::field::server, "tovra-localcloud");
    message.chunked(true);
    // A stream's connection is not reused: the hang-up watch reads from it meanwhile.
    message.keep_alive(false);
    keep_alive_ = false;
    stream_log_ = fmt::format("{} {} {} stream", request.method, request.path, status);
    stream_started_ = started;
    active_stream_ = std::make_shared<StreamImpl>(shared_from_this());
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
    queue_.push_back(std::move(head));
    write_queue();
    watch_for_hangup();
    return active_stream_;
}

void Session::stream_write(std::string chunk) {
    if (chunk.empty() || last_chunk_queued_) return;
    queue_.push_back(fmt::format("{:x}\r\n", chunk.size()) + chunk + "\r\n");
    write_queue();
}

void Session::stream_close() {
    if (last_chunk_queued_) return;
    last_chunk_queued_ = true;
    queue_.push_back("0\r\n\r\n");
    write_queue();
}

void Session::write_queue() {
    if (writing_ || queue_.empty()) return;
    writing_ = true;
    asio::async_write(stream_.socket(), asio::buffer(queue_.front()),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                          self->writing_ = false;
                          self->queue_.pop_front();
                          if (error) {
                              self->finish_stream(true);
                              return;
                          }
                          if (self->queue_.empty() && self->last_chunk_queued_) {
                              self->finish_stream(false);
                              return;
                          }
                          self->write_queue();
                      });
}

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
    auto stream = std::move(active_stream_);
    if (!stream) return;
    log_.info(fmt::format("{} {}{}", stream_log_, elapsed_ms(stream_started_),
                          client_gone ? " (client went away)" : ""));
    queue_.clear();
    stream->mark_closed();
    close_socket();
}

void Session::close_socket() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
}

void StreamImpl::write(std::string_view data) {
    if (!open_ || closing_) return;
    session_->stream_write(std::string(data));
}

void StreamImpl::close() {
    if (!open_ || closing_) return;
    closing_ = true;
    session_->stream_close();
}

void StreamImpl::mark_closed() {
    if (!open_) return;
    open_ = false;
    auto callbacks = std::move(callbacks_);
    for (auto& callback : callbacks) {
        if (callback) callback();
    }
    session_.reset();  // breaks the stream <-> session cycle
}

}  // namespace

Server::Server(asio::io_context& io, const Router& router, Logger& log)
    : io_(io), router_(router), log_(log), acceptor_(io) {}

tl::expected<std::uint16_t, std::string> Server::listen(std::uint16_t port) {
    beast::error_code error;
    tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    acceptor_.open(endpoint.protocol(), error);
    if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor_.bind(endpoint, error);
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        return tl::unexpected(
            fmt::format("Unable to listen on 127.0.0.1:{}: {}", port, error.message()));
    }
    accept();
    return acceptor_.local_endpoint().port();
}

void Server::stop() {
    beast::error_code ignored;
    acceptor_.close(ignored);
}

void Server::accept() {
    acceptor_.async_accept(io_, [this](beast::error_code error, tcp::socket socket) {
        if (error) {
            if (error == asio::error::operation_aborted) return;
            log_.warning(fmt::format("accept failed: {}", error.message()));
        } else {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Session>(std::move(socket), router_, log_)->start();
        }
        accept();
    });
}

}  // namespace lc::http
