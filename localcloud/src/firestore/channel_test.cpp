// A Listen channel opened with an ID token ends as UNAUTHENTICATED when that token expires, so
// that the SDK reconnects with a fresh token instead of streaming on an old identity.
#include "firestore/channel.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>

#include "auth/tokens.hpp"
#include "http/parse.hpp"

namespace lc::firestore {
namespace {

// A back-channel stream that keeps everything the channel writes in `written`; close runs the
// on_closed callbacks only on the first call, because later calls return at once.
class RecordingStream final : public http::Stream {
  public:
    void write(std::string_view data) override { written += data; }
    void close() override {
        if (!open) return;
        open = false;
        for (auto& callback : callbacks) callback();
    }
    bool is_open() const override { return open; }
    void on_closed(std::function<void()> callback) override {
        callbacks.push_back(std::move(callback));
    }

    std::string written;
    bool open = true;
    std::vector<std::function<void()>> callbacks;
};

// Records how the channel answered: a plain response lands in `answer`, a streamed one in
// `stream`, and either marks the exchange answered.
class RecordingExchange final : public http::Exchange {
  public:
    explicit RecordingExchange(http::Request request) : request_(std::move(request)) {}
    const http::Request& request() const override { return request_; }
    void respond(http::Response response) override {
        answered_ = true;
        answer = std::move(response);
    }
    // The status and headers of a streamed answer are ignored; only the bytes written to the
    // stream are checked.
    std::shared_ptr<http::Stream> start_stream(int, http::HeaderList) override {
        answered_ = true;
        stream = std::make_shared<RecordingStream>();
        return stream;
    }
    bool answered() const override { return answered_; }

    http::Response answer;
    std::shared_ptr<RecordingStream> stream;

  private:
    http::Request request_;
    bool answered_ = false;
};

// Builds an exchange for one request; a target that split_target rejects fails the test but does
// not stop it.
std::shared_ptr<RecordingExchange> exchange(std::string method, std::string target,
                                            std::string body = {}) {
    http::Request request;
    request.method = std::move(method);
    EXPECT_TRUE(http::split_target(target, request));
    request.body = std::move(body);
    return std::make_shared<RecordingExchange>(std::move(request));
}

// The token was issued 10 seconds ago and expires 2 seconds from now (exp = now + 2). The
// io_context then runs for 4.5 seconds, so the expiry passes while the back channel is still open.
TEST(ListenChannel, EndsAsUnauthenticatedWhenItsTokenExpires) {
    // The directory is named by process id so that concurrent runs stay apart, and it is cleared
    // first so the store starts empty.
    const auto directory =
        std::filesystem::temp_directory_path() / ("lc-channel-" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    {
        auto database = store::Database::open(directory / "cloud.db");
        ASSERT_TRUE(database);
        auto engine = Engine::open(*database, "p");
        ASSERT_TRUE(engine);
        const auto key = auth::SigningKey::generate();
        const auth::TokenVerifier verifier(key.public_key(), "p");
        const std::int64_t now = auth::system_seconds();
        const std::string token = key.sign({{"iss", auth::issuer_for("p")},
                                            {"aud", "p"},
                                            {"sub", "u1"},
                                            {"user_id", "u1"},
                                            {"iat", now - 10},
                                            {"auth_time", now - 10},
                                            {"exp", now + 2}});
        boost::asio::io_context io;
        auto channels = std::make_shared<ChannelService>(
            std::shared_ptr<Engine>(std::move(*engine)), verifier, io.get_executor());
        const std::string path = "/google.firestore.v1.Firestore/Listen/channel";
        // The handshake POST: `headers` carries the percent-encoded Authorization line, and
        // count=0 sends no messages with it.
        auto open =
            exchange("POST", path + "?VER=8&RID=1&CVER=22&X-HTTP-Session-Id=gsessionid&zx=a&t=1",
                     "headers=" + http::percent_encode("Authorization: Bearer " + token + "\r\n") +
                         "&count=0");
        channels->handle(open, ChannelKind::Listen);
        ASSERT_EQ(open->answer.status, 200) << open->answer.body;
        // The session id comes from the handshake's ["c","<sid>",...] array: the +6 skips the six
        // characters `["c","`, and the id runs up to the next quote.
        const auto start = open->answer.body.find("[\"c\",\"") + 6;
        const std::string sid =
            open->answer.body.substr(start, open->answer.body.find('"', start) - start);
        // CI=0 asks for a streaming back channel, so the answer arrives as a stream rather than a
        // body; AID=0 acknowledges no arrays yet.
        auto back =
            exchange("GET", path + "?VER=8&RID=rpc&SID=" + sid + "&AID=0&CI=0&TYPE=xmlhttp&t=1");
        channels->handle(back, ChannelKind::Listen);
        ASSERT_TRUE(back->stream);

        io.run_for(std::chrono::milliseconds(4500));
        EXPECT_NE(back->stream->written.find("UNAUTHENTICATED"), std::string::npos)
            << back->stream->written;
        // The channel must both write the error and close the stream, so that the client
        // reconnects.
        EXPECT_FALSE(back->stream->is_open());
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace lc::firestore
