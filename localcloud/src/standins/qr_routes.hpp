#pragma once
// The QR-code image service stand-in: GET /v1/create-qr-code/?data=…&size=220x220&margin=12
// answers image/png (qr_image.hpp), or 400 with {"message"} for input out of bounds.
// Register once, before serving.

#include "http/http.hpp"

namespace lc::standins {

void register_qr_routes(http::Router& router);

}  // namespace lc::standins
