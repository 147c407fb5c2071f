#pragma once

#include <string>
#include <string_view>

namespace tovra::bridge {

// The per-run secret that only the main frame's presence script knows. Every bridge message
// carries it: a frame or a page of another origin can reach the message handler, but not the
// script's closure, so its messages are refused. 32 random bytes as hex.
std::string make_page_secret();

// Constant-time comparison; an empty expected secret matches nothing.
bool page_secret_matches(std::string_view given, std::string_view expected);

}  // namespace tovra::bridge
