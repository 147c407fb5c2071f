#pragma once
// The NYC Open Data (Socrata) stand-in: GET /resource/{dataset}.json for the TLC driver
// ("xjfq-wh2d") and vehicle ("8wbx-tsch") datasets, answered from the TLC registry fixture with
// Socrata's simple-filter rules (see tlc_registry.hpp). Register once, before serving.

#include "http/http.hpp"

namespace lc::standins {

void register_open_data_routes(http::Router& router);

}  // namespace lc::standins
