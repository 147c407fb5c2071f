/*
 * Checks qr_request and qr_png together. A valid request must give a PNG whose header carries the
 * requested size, and whose bytes change when the data or margin changes. Each out-of-bounds input
 * must be refused.
 */
#include "standins/qr_image.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace lc::standins {
namespace {

// Reads four bytes at `at` as an unsigned big-endian integer, the byte order PNG uses for the IHDR
// width and height.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST(QrImage, AnswersASquarePngOfTheRequestedSizeThatDependsOnTheData) {
    const std::string link =
        "http://127.0.0.1:5001/passenger-app?ownerId=U1&userId=U1&companyId=p1&name=Hudson%20Crown";
    auto request = qr_request(link, "220x220", "12");
    ASSERT_TRUE(request) << request.error();
    auto png = qr_png(*request);
    ASSERT_TRUE(png) << png.error();
    // 33 bytes cover the signature and the IHDR chunk. Width sits at offset 16 and height at 20,
    // after the 8-byte signature and the chunk's length and type fields.
    ASSERT_GT(png->size(), 33u);
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png->substr(12, 4), "IHDR");
    EXPECT_EQ(big_endian(*png, 16), 220u);
    EXPECT_EQ(big_endian(*png, 20), 220u);

    auto other = qr_png(*qr_request(link + "x", "220x220", "12"));
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *png);
    auto wider_margin = qr_png(*qr_request(link, "220", "40"));
    ASSERT_TRUE(wider_margin);
    EXPECT_NE(*wider_margin, *png);
}

TEST(QrImage, RefusesInputOutOfBounds) {
    struct Case {
        std::string data, size, margin;
    };
    for (const Case& c : {Case{"", "", ""}, Case{std::string(max_qr_data + 1, 'a'), "", ""},
                          Case{"a", "220x200", ""}, Case{"a", "9x9", ""}, Case{"a", "5000", ""},
                          Case{"a", "abc", ""}, Case{"a", "220x", ""}, Case{"a", "", "-1"},
                          Case{"a", "", "51"}, Case{"a", "", "1.5"}}) {
        EXPECT_FALSE(qr_request(c.data, c.size, c.margin))
            << c.data.size() << " " << c.size << " " << c.margin;
    }
    // Well-formed but too small for the symbol the data needs.
    auto crowded = qr_request(std::string(max_qr_data, 'a'), "40x40", "0");
    // 2048 bytes need a symbol far wider than 40 modules, so room / modules rounds to 0 and qr_png
    // refuses it.
    ASSERT_TRUE(crowded);
    EXPECT_FALSE(qr_png(*crowded));
}

}  // namespace
}  // namespace lc::standins
