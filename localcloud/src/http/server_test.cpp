// The server against raw sockets: time-outs, the connection cap, per-route body limits, the Host
// check against DNS rebinding, CORS for the workspace's own origins only, and log lines that a
// request cannot forge.
#include "http/server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <mutex>
#include <thread>

namespace lc::http {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Locks because the server logs on the io_context thread while the test reads on its own thread.
class RecordingLogger final : public Logger {
  public:
    void write(Level, std::string_view line) override {
        std::lock_guard lock(mutex_);
        lines_ += std::string(line) + "\n";
    }
    std::string lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    std::mutex mutex_;
    std::string lines_;
};

// The server runs on io_ in a thread of its own, while the client sockets use client_io_
// synchronously on the test's thread.
class ServerTest : public ::testing::Test {
  protected:
    // Routes are added before listen. /small accepts at most 1000 bytes; /large takes
    // Router::add's default limit.
    void start(ServerLimits limits) {
        router_.add("GET", "/hello", [](std::shared_ptr<Exchange> exchange) {
            exchange->respond(Response::text(200, "hi", "text/plain"));
        });
        router_.add(
            "POST", "/small",
            [](std::shared_ptr<Exchange> exchange) {
                exchange->respond(Response::text(
                    200, std::to_string(exchange->request().body.size()), "text/plain"));
            },
            1000);
        router_.add("GET", "/stream", [](std::shared_ptr<Exchange> exchange) {
            auto stream = exchange->start_stream(200, {{"Content-Type", "text/plain"}});
            // Dropping both the exchange and the stream right after this write leaves only the
            // session's queue holding the 8 MiB chunk until it is written or the socket closes.
            stream->write(
                std::string(8 * 1024 * 1024, 'x'));  // still being written when the client leaves
        });
        router_.add("POST", "/large", [](std::shared_ptr<Exchange> exchange) {
            exchange->respond(
                Response::text(200, std::to_string(exchange->request().body.size()), "text/plain"));
        });
        server_.emplace(io_, router_, log_, limits);
        // value() throws if the port could not be bound, failing the test.
        port_ = server_->listen(0).value();
        thread_ = std::thread([this] { io_.run(); });
    }
    void TearDown() override {
        // Posted so that the server is stopped on the thread that runs it; run() then returns and
        // the thread can be joined.
        asio::post(io_, [this] {
            server_->stop();
            io_.stop();
        });
        if (thread_.joinable()) thread_.join();
    }

    tcp::socket connect() {
        tcp::socket socket(client_io_);
        socket.connect({asio::ip::address_v4::loopback(), port_});
        return socket;
    }
    // Sends `request` and reads until the server closes the connection or `limit` passes.
    std::string exchange(tcp::socket& socket, const std::string& request) {
        // Returns only once the server closes the connection; there is no client-side time-out.
        asio::write(socket, asio::buffer(request));
        return read_until_closed(socket);
    }
    static std::string read_until_closed(tcp::socket& socket) {
        std::string out;
        boost::system::error_code error;
        char buffer[4096];
        while (true) {
            // Any error, usually EOF, ends the loop after the bytes of that last read are kept.
            const auto got = socket.read_some(asio::buffer(buffer), error);
            out.append(buffer, got);
            if (error) return out;
        }
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string get(const std::string& path, const std::string& extra_headers = "") {
        auto socket = connect();
        // Connection: close makes the server close after its answer, which ends the read.
        return exchange(socket, "GET " + path + " HTTP/1.1\r\nHost: " + host() + "\r\n" +
                                    extra_headers + "Connection: close\r\n\r\n");
    }

    // The concurrency hint of 1 matches the server running on a single thread.
    asio::io_context io_{1};
    asio::io_context client_io_;
    Router router_{io_.get_executor()};
    RecordingLogger log_;
    std::optional<Server> server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

TEST_F(ServerTest, IdleAndSlowConnectionsAreClosed) {
    ServerLimits limits;
    limits.header_timeout = 200ms;
    limits.idle_timeout = 300ms;
    start(limits);
    // Nothing arrives, so the 200 ms header_timeout fires; a time-out counts as a disconnect, so
    // the socket closes with no reply.
    auto silent = connect();  // sends nothing at all
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(read_until_closed(silent), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    auto slow = connect();  // starts a header and never finishes it
    // The header's blank line never comes, so the same time-out closes this one.
    asio::write(slow, asio::buffer(std::string("GET /hello HTTP/1.1\r\nHost: ") + host() + "\r\n"));
    EXPECT_EQ(read_until_closed(slow), "");

    // Without Connection: close the read ends only when idle_timeout, 300 ms after the answer,
    // closes the connection.
    auto kept = connect();  // one answered request, then silence on a kept-alive connection
    const std::string answer =
        exchange(kept, "GET /hello HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
    EXPECT_NE(answer.find("200 OK"), std::string::npos);
}

TEST_F(ServerTest, ConnectionsBeyondTheCapAreClosedAtOnce) {
    ServerLimits limits;
    limits.max_connections = 2;
    start(limits);
    auto first = connect();
    auto second = connect();
    // Gives the server time to accept both, so the third is the one over the cap of 2.
    std::this_thread::sleep_for(100ms);  // both accepted
    auto third = connect();
    EXPECT_EQ(read_until_closed(third), "");
    // The held ones still work.
    EXPECT_NE(
        exchange(first, "GET /hello HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n")
            .find("200 OK"),
        std::string::npos);
}

TEST_F(ServerTest, EachRouteHasItsOwnBodyLimit) {
    start({});
    const std::string body(5000, 'x');
    auto post = [&](const std::string& path) {
        auto socket = connect();
        return exchange(socket, "POST " + path + " HTTP/1.1\r\nHost: " + host() +
                                    "\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + body);
    };
    // The declared 5000 bytes exceed /small's 1000, so the 413 is sent before any of the body is
    // read.
    EXPECT_NE(post("/small").find("413"), std::string::npos);
    const std::string large = post("/large");
    EXPECT_NE(large.find("200 OK"), std::string::npos);
    // The handler echoes the body size, which follows the blank line after the header.
    EXPECT_NE(large.find("\r\n\r\n5000"), std::string::npos);
    // Above beast's own default of 1 MB, within the route's 10 MB: read whole, not refused.
    auto big = connect();
    // 9 * 1024 * 1024 = 9437184 bytes, the number the handler echoes back.
    const std::string nine_mb(9 * 1024 * 1024, 'x');
    const std::string read_whole =
        exchange(big, "POST /large HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: " +
                          std::to_string(nine_mb.size()) + "\r\nConnection: close\r\n\r\n" +
                          nine_mb);
    EXPECT_NE(read_whole.find("\r\n\r\n9437184"), std::string::npos) << read_whole.substr(0, 200);
    // Chunked bodies have no length up front; they are cut off at the limit all the same.
    auto socket = connect();
    // The chunk size "1388" is hexadecimal for 5000, so the parser's body limit of 1000 stops the
    // read and the server answers 413.
    const std::string chunked =
        exchange(socket, "POST /small HTTP/1.1\r\nHost: " + host() +
                             "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                             "1388\r\n" +
                             body + "\r\n0\r\n\r\n");
    EXPECT_NE(chunked.find("413"), std::string::npos);
}

TEST_F(ServerTest, RefusesHostsOtherThanItsOwnLoopbackNames) {
    start({});
    for (const std::string name :
         std::vector<std::string>{"127.0.0.1", "localhost", "LocalHost", "[::1]"}) {
        auto socket = connect();
        const auto answer =
            exchange(socket, "GET /hello HTTP/1.1\r\nHost: " + name + ":" + std::to_string(port_) +
                                 "\r\nConnection: close\r\n\r\n");
        EXPECT_NE(answer.find("200 OK"), std::string::npos) << name;
    }
    // Refused: a foreign name, the wrong port, no port at all, and an empty Host.
    for (const std::string& name : std::vector<std::string>{"evil.example:" + std::to_string(port_),
                                                            "127.0.0.1:1", "127.0.0.1", ""}) {
        auto socket = connect();
        const auto answer = exchange(
            socket, "GET /hello HTTP/1.1\r\nHost: " + name + "\r\nConnection: close\r\n\r\n");
        EXPECT_NE(answer.find("421"), std::string::npos) << name;
    }
}

TEST_F(ServerTest, AdmitsOnlyTheWorkspacesOwnOrigins) {
    // Added before start, so this origin is admitted alongside the loopback ones.
    router_.origins().add_development_origin("http://127.0.0.1:5173/");
    start({});
    const std::string port = std::to_string(port_);
    for (const std::string& origin : std::vector<std::string>{
             "app://localhost", "http://127.0.0.1:" + port, "http://localhost:" + port,
             "http://[::1]:" + port, "http://127.0.0.1:5173"}) {
        EXPECT_NE(get("/hello", "Origin: " + origin + "\r\n")
                      .find("Access-Control-Allow-Origin: " + origin),
                  std::string::npos)
            << origin;
    }
    // Refused: the wrong port, no port, a foreign host, the https scheme, the literal "null", and
    // a suffix after the port.
    for (const std::string& origin : std::vector<std::string>{
             "http://127.0.0.1:1", "http://localhost", "http://evil.example",
             "https://127.0.0.1:" + port, "null", "http://127.0.0.1:" + port + ".evil"}) {
        EXPECT_EQ(get("/hello", "Origin: " + origin + "\r\n").find("Access-Control-Allow-Origin"),
                  std::string::npos)
            << origin;
    }
}

TEST_F(ServerTest, AClientLeavingAStreamMidWriteLeavesTheServerWhole) {
    start({});
    // Each round closes the socket while the 8 MiB chunk is still being written, so finish_stream
    // runs with a write in flight.
    for (int round = 0; round < 20; ++round) {
        auto socket = connect();
        asio::write(socket, asio::buffer("GET /stream HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"));
        char first[16];
        socket.read_some(asio::buffer(first));
        socket.close();
    }
    // The server still answers afterwards.
    EXPECT_NE(get("/hello").find("200 OK"), std::string::npos);
}

TEST_F(ServerTest, RequestPathsCannotForgeLogLines) {
    start({});
    get("/hello%0a2026-01-01T00:00:00.000Z%20GET%20/forged%20200");
    const std::string lines = log_.lines();
    // No log line may begin with the injected text.
    EXPECT_EQ(lines.find("\n2026-01-01"), std::string::npos) << lines;
    // The line feed appears escaped as \x0a inside the logged path.
    EXPECT_NE(lines.find("/hello\\x0a2026-01-01"), std::string::npos) << lines;
}

}  // namespace
}  // namespace lc::http
