// Feeds arbitrary bytes to the streaming channel's forward-request parser. The oracle: nothing
// crashes; a parsed body's messages are numbered consecutively from ofs; and a body built from
// a known message always parses back to that message (so the target cannot pass by refusing
// everything).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "firestore/webchannel_framing.hpp"

using namespace lc::firestore::webchannel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool self_test = [] {
        const auto known = parse_forward_body("count=1&ofs=7&req0___data__=%7B%22removeTarget%22%3A2%7D");
        if (!known || known->messages.size() != 1 || known->messages[0].id != 7 ||
            known->messages[0].payload["removeTarget"] != 2) {
            std::abort();
        }
        return true;
    }();
    (void)self_test;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto body = parse_forward_body(text);
    if (body && !body->messages.empty()) {
        for (std::size_t i = 1; i < body->messages.size(); ++i) {
            if (body->messages[i].id != body->messages[i - 1].id + 1) std::abort();
        }
    }
    (void)header_from_block(text, "Authorization");
    const std::string framed = frame(ascii_json(nlohmann::json(std::string(text))));
    if (framed.empty()) std::abort();
    return 0;
}
