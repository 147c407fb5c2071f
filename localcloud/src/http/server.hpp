#pragma once
// The loopback HTTP/1.1 server: reads requests, answers CORS preflights itself, hands every
// other request to the Router and logs one line per request.
// Every connection has time-outs and their number is capped, so idle or slow clients cannot
// hold the server's file descriptors. Threading: construct, listen and run on the io_context's
// single thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <tl/expected.hpp>

#include "http/http.hpp"
#include "http/log.hpp"

namespace lc::http {

// How long the server waits for a client, and how many connections it holds at once.
struct ServerLimits {
    // The first request's header on a new connection.
    std::chrono::milliseconds header_timeout{std::chrono::seconds(30)};
    // A kept-alive connection waiting for (and reading the header of) its next request.
    std::chrono::milliseconds idle_timeout{std::chrono::seconds(60)};
    // A request's body once its header is in.
    std::chrono::milliseconds body_timeout{std::chrono::minutes(5)};
    // Writing one whole answer to a client that does not read. Streams the server holds open
    // (the Firestore channels) have no time-out.
    std::chrono::milliseconds write_timeout{std::chrono::minutes(1)};
    // Open connections; more are closed at once. Each workspace window holds a handful (two
    // channel streams and the browser's pool of six), so this leaves room for dozens of windows.
    std::size_t max_connections = 256;
};

class Server {
public:
  // The router's Origins get the bound port in listen().
  Server(boost::asio::io_context& io, Router& router, Logger& log, ServerLimits limits = {});

  // Binds 127.0.0.1:port (0 picks a free port) and starts accepting; returns the bound port.
  tl::expected<std::uint16_t, std::string> listen(std::uint16_t port);
  void stop();

  // Connections open now (for tests and the log).
  std::size_t open_connections() const { return *open_connections_; }

private:
    void accept();
    void accept_later();

    boost::asio::io_context& io_;
    Router& router_;
    Logger& log_;
    ServerLimits limits_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_timer_;
    std::chrono::milliseconds retry_delay_{0};
    std::shared_ptr<std::size_t> open_connections_ = std::make_shared<std::size_t>(0);
    std::chrono::steady_clock::time_point last_refusal_logged_{};
};

}  // namespace lc::http
