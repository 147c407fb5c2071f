// Fuzzes the bridge's message parsing and dispatch. Oracle: every message gets exactly one
// answer, that answer is well-formed JSON with "ok", and a self-test proves calls succeed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge/command_table.hpp"

namespace {

using tovra::bridge::Call;
using tovra::bridge::Json;

// Collects each reply the bridge sends instead of delivering it. Parsing runs with exceptions off,
// so a reply that is not JSON becomes a discarded value, which answers() then treats as a failure.
class CountingTransport final : public tovra::bridge::ReplyTransport {
  public:
    void send_reply(std::string reply_json) override {
        ++replies;
        last = Json::parse(reply_json, nullptr, false);
    }
    void evaluate_in_page(std::string) override {}
    int replies = 0;
    Json last;
};

// Built once, on first use, by a lambda, so the self-test and every fuzz input dispatch through
// the same two handlers.
const tovra::bridge::CommandTable& table() {
    static const auto instance = [] {
        // A one-letter secret, so the fuzzer reaches the handlers behind the check.
        tovra::bridge::CommandTable t{"s"};
        t.add("save_csv", [](std::shared_ptr<Call> call) {
            auto name = tovra::bridge::text_argument(call->args(), "filename");
            if (!name) return call->reject(name.error());
            auto handle = tovra::bridge::integer_argument(call->args(), "handle");
            call->emit(Json{{"event", "Progress"}});
            call->resolve(handle ? Json(*handle) : Json(*name));
        });
        // Never answers, so the only reply for this command can come from the Call's destructor
        // rejecting the dropped call.
        t.add("silent", [](std::shared_ptr<Call>) {});
        return t;
    }();
    return instance;
}

// Dispatches one message on a fresh transport and returns how many replies it produced. A single
// reply that is not an object holding both "ok" and "id" aborts the run.
int answers(std::string_view message, Json* last = nullptr) {
    auto transport = std::make_shared<CountingTransport>();
    table().dispatch(message, transport);
    if (last) *last = transport->last;
    if (transport->replies == 1 &&
        (transport->last.is_discarded() || !transport->last.is_object() ||
         !transport->last.contains("ok") || !transport->last.contains("id"))) {
        std::abort();
    }
    return transport->replies;
}

// Runs during static initialisation, before any input. A valid save_csv call with the right secret
// must give exactly one reply, with ok true and the filename as its result.
[[maybe_unused]] const bool self_test = [] {
    Json last;
    if (answers(R"({"id":1,"command":"save_csv","args":{"filename":"a.csv"},"secret":"s"})",
                &last) != 1 ||
        last.value("ok", false) != true || last.value("result", "") != "a.csv") {
        std::fprintf(stderr, "self-test failed: the bridge answers nothing\n");
        std::abort();
    }
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    if (answers(message) != 1) std::abort();
    return 0;
}
