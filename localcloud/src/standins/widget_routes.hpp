#pragma once
// The hosted booking widget stand-in: GET /latest/widget.iife.js answers the placeholder script
// of localcloud/web/widget, which defines window.TovraWidget.inject(containerId) and renders
// what the embed code's data-config names. Register once, before serving.

#include <string_view>

#include "http/http.hpp"

namespace lc::standins {

std::string_view widget_script_source();  // embedded at build time
void register_widget_routes(http::Router& router);

}  // namespace lc::standins
