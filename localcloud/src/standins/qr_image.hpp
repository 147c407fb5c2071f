#pragma once
// A QR code of a text as a square PNG: the symbol centred on a white field, each module drawn
// as a whole number of pixels, with at least `margin` pixels of white on every side. Made here
// with libqrencode (byte mode, error correction M) and libpng.

#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace lc::standins {

struct QrRequest {
    std::string data;
    int size = 200;  // width and height of the image, pixels
    int margin = 1;  // white space around the symbol, pixels
};

inline constexpr std::size_t max_qr_data = 2048;  // bytes; QR version 40-M holds 2 331
inline constexpr int min_qr_size = 10;
inline constexpr int max_qr_size = 1000;
inline constexpr int max_qr_margin = 50;

// Reads the query values `data`, `size` ("220x220" or "220"; width and height must agree) and
// `margin`; a message a person can act on when they are out of bounds.
tl::expected<QrRequest, std::string> qr_request(std::string_view data, std::string_view size,
                                                std::string_view margin);

// The PNG file's bytes; refused when the data does not fit a symbol of that size.
tl::expected<std::string, std::string> qr_png(const QrRequest& request);

}  // namespace lc::standins
