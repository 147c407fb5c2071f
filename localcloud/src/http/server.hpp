#pragma once
// The loopback HTTP/1.1 server: reads requests, answers CORS preflights itself, hands every
// other request to the Router and logs one line per request.
// Threading: construct, listen and run on the io_context's single thread.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <tl/expected.hpp>

#include "http/http.hpp"
#include "http/log.hpp"

namespace lc::http {

class Server {
public:
    Server(boost::asio::io_context& io, const Router& router, Logger& log);

    // Binds 127.0.0.1:port (0 picks a free port) and starts accepting; returns the bound port.
    tl::expected<std::uint16_t, std::string> listen(std::uint16_t port);
    void stop();

private:
    void accept();

    boost::asio::io_context& io_;
    const Router& router_;
    Logger& log_;
    boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace lc::http
