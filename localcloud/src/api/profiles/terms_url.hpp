#pragma once
// The reachability check of a company's website and terms addresses. The local cloud never
// fetches outside addresses: a well-formed http(s) address counts as reachable, and hosts under
// the reserved ".invalid" domain count as missing so that the failure path can be tried.

#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace lc::api::profiles {

// 200 or 404 for a well-formed absolute http(s) address; otherwise why it is not one.
tl::expected<int, std::string> terms_url_status(std::string_view url);

}  // namespace lc::api::profiles
