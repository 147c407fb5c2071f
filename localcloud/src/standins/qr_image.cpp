/*
 * Turns query text into a validated QrRequest and then into PNG bytes. qr_request checks data,
 * size and margin against the header's bounds. qr_png encodes the data with libqrencode and scales
 * the modules to whole pixels. It then centres the symbol on a white grey-scale canvas and writes
 * it with libpng's simplified API. Each step reports a readable message instead of throwing.
 */
#include "standins/qr_image.hpp"

#include <fmt/format.h>
#include <png.h>
#include <qrencode.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

namespace lc::standins {

namespace {

// Only text that is wholly a base-10 int passes: empty text, "1.5" and "220x" leftovers fail. A
// leading minus parses, so callers still check ranges.
std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

tl::expected<QrRequest, std::string> qr_request(std::string_view data, std::string_view size,
                                                std::string_view margin) {
    QrRequest request;
    if (data.empty()) return tl::unexpected(std::string("\"data\" is missing"));
    if (data.size() > max_qr_data)
        return tl::unexpected(fmt::format("\"data\" is longer than {} bytes", max_qr_data));
    request.data = std::string(data);
    if (!size.empty()) {
        // "220x220" splits at index 3 into 220 and 220. "220" has no cross, so the whole text is
        // the width and the height copies it. "220x" leaves an empty height, which fails.
        const auto cross = size.find_first_of("xX");
        const auto width = whole_number(size.substr(0, cross));
        const auto height =
            cross == std::string_view::npos ? width : whole_number(size.substr(cross + 1));
        if (!width || !height || *width != *height || *width < min_qr_size ||
            *width > max_qr_size) {
            return tl::unexpected(
                fmt::format("\"size\" must be a square WIDTHxHEIGHT from {0}x{0} to {1}x{1} pixels",
                            min_qr_size, max_qr_size));
        }
        request.size = *width;
    }
    if (!margin.empty()) {
        const auto pixels = whole_number(margin);
        if (!pixels || *pixels < 0 || *pixels > max_qr_margin)
            return tl::unexpected(fmt::format("\"margin\" must be 0 to {} pixels", max_qr_margin));
        request.margin = *pixels;
    }
    return request;
}

tl::expected<std::string, std::string> qr_png(const QrRequest& request) {
    // Version 0 lets libqrencode choose the smallest symbol that holds the bytes at level M; a
    // null result means no version fits.
    std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeData(
        static_cast<int>(request.data.size()),
        reinterpret_cast<const unsigned char*>(request.data.data()), 0, QR_ECLEVEL_M));
    if (!code) return tl::unexpected(std::string("\"data\" does not fit in a QR code"));
    const int modules = code->width;
    const int room = request.size - 2 * request.margin;
    // Modules get a whole number of pixels, rounded down. Example: size 220 and margin 12 give
    // room 196. A 33-module symbol then gets 5 pixels per module, 165 in all, and offset (220 -
    // 165) / 2 = 27. The border is therefore never narrower than the margin.
    const int module_pixels = room / modules;
    if (module_pixels < 1) {
        return tl::unexpected(fmt::format(
            "a {0}x{0} image with a {1} pixel margin is too small for this data's {2} modules",
            request.size, request.margin, modules));
    }
    const int offset = (request.size - modules * module_pixels) / 2;

    // One byte per pixel, 8-bit grey, all white at first; each dark module becomes a black square
    // module_pixels wide.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(request.size) * request.size, 0xff);
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            if ((code->data[row * modules + column] & 1) == 0) continue;  // bit 0: dark module
            for (int y = 0; y < module_pixels; ++y) {
                auto* line = &pixels[static_cast<std::size_t>(offset + row * module_pixels + y) *
                                         request.size +
                                     offset + column * module_pixels];
                std::fill(line, line + module_pixels, 0);
            }
        }
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(request.size);
    image.height = static_cast<png_uint_32>(request.size);
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t length = 0;
    // The first call with a null buffer only reports the encoded length. The second writes into a
    // string of that size, and resize keeps the bytes actually written.
    if (!png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), 0, nullptr))
        return tl::unexpected(fmt::format("the PNG could not be written: {}", image.message));
    std::string png(length, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &length, 0, pixels.data(), 0, nullptr))
        return tl::unexpected(fmt::format("the PNG could not be written: {}", image.message));
    png.resize(length);
    return png;
}

}  // namespace lc::standins
