#pragma once
// The browser SDK's streaming channels: /google.firestore.v1.Firestore/{Listen,Write}/channel.
// A handshake POST opens a session (and may carry the first messages and the ID token in its
// encoded headers); later POSTs carry more messages; a GET holds the back channel open
// (streaming, CI=0) or until data is ready (long polling, CI=1); TYPE=terminate ends it.
// Back-channel arrays are kept until the client acknowledges them (AID), so a re-opened back
// channel loses nothing. Threading: io_context thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "auth/tokens.hpp"
#include "firestore/documents.hpp"
#include "http/http.hpp"

namespace lc::firestore {

enum class ChannelKind { Listen, Write };

// The caller behind an "Authorization: Bearer <ID token>" value: anonymous without one,
// UNAUTHENTICATED for a token that does not verify.
tl::expected<Caller, Error> caller_from_authorization(std::optional<std::string_view> authorization,
                                                      const auth::TokenVerifier& tokens);

class ChannelService : public std::enable_shared_from_this<ChannelService> {
public:
    ChannelService(std::shared_ptr<Engine> engine, const auth::TokenVerifier& tokens,
                   boost::asio::any_io_executor executor);
    ~ChannelService();

    void handle(const std::shared_ptr<http::Exchange>& exchange, ChannelKind kind);
    std::size_t session_count() const { return sessions_.size(); }

    class Session;

private:
    void open_session(const std::shared_ptr<http::Exchange>& exchange, ChannelKind kind);
    void sweep();

    std::shared_ptr<Engine> engine_;  // outlives every session's listeners
    const auth::TokenVerifier& tokens_;
    boost::asio::any_io_executor executor_;
    std::map<std::string, std::shared_ptr<Session>, std::less<>> sessions_;
    std::shared_ptr<void> sweep_timer_;
};

}  // namespace lc::firestore
