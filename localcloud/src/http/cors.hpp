#pragma once
// Which origins and Host names the local cloud answers. Cross-origin answers go only to the
// workspace's own origins: the desktop window (app://localhost), the server's own origin under
// 127.0.0.1, localhost and [::1] with its port, and development origins the operator configured
// (the Vite dev server). Every other origin gets no CORS headers, so browsers keep its pages
// out; a Host that is not one of the loopback names with the server's port is a DNS-rebinding
// attempt and is refused.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace lc::http {

class Origins {
  public:
    // The port the server listens on; until it is known only app://localhost and the
    // development origins are admitted.
    void set_port(std::uint16_t port) { port_ = port; }
    std::uint16_t port() const { return port_; }
    // An origin such as "http://127.0.0.1:5173" (scheme, host and port, no path).
    void add_development_origin(std::string origin);

    bool admits(std::string_view origin) const;
    // The Host header names this server: 127.0.0.1, localhost or [::1] with its port.
    bool is_own_host(std::string_view host) const;

  private:
    std::uint16_t port_ = 0;
    std::vector<std::string> development_;
};

// Adds Access-Control-Allow-Origin (and friends) to an answer of `request`.
void add_cors_headers(const Origins& origins, const Request& request, HeaderList& headers);

// The answer to a CORS preflight (OPTIONS with Access-Control-Request-Method).
Response preflight_response(const Origins& origins, const Request& request);

}  // namespace lc::http
