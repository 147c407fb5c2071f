#pragma once
// One test-only route under /__tovra/test/: the JSON object body in, the hook's answer (or its
// error as {"message"}) out. Registered only when the server runs with --test-hooks.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tl/expected.hpp>

#include "api/framework.hpp"

namespace lc::api {

using TestHook = std::function<tl::expected<nlohmann::json, ApiError>(const nlohmann::json& body,
                                                                      Services& services)>;

void add_test_hook(Services& services, const char* method, const std::string& path, TestHook hook);

}  // namespace lc::api
