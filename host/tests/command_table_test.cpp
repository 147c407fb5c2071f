#include "bridge/command_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/host_script.hpp"

namespace tovra::bridge {
namespace {

// Records what would travel back to the page.
class RecordingTransport final : public ReplyTransport {
  public:
    void send_reply(std::string reply_json) override { replies.push_back(Json::parse(reply_json)); }
    void evaluate_in_page(std::string script) override { scripts.push_back(std::move(script)); }
    std::vector<Json> replies;
    std::vector<std::string> scripts;
};

CommandTable example_table(std::shared_ptr<Call>* kept = nullptr) {
    CommandTable table;
    table.add("echo", [](std::shared_ptr<Call> call) {
        auto text = text_argument(call->args(), "text");
        if (!text) return call->reject(text.error());
        call->resolve(*text);
        call->resolve("a second answer is ignored");
    });
    table.add("throws", [](std::shared_ptr<Call>) { throw std::runtime_error("boom"); });
    table.add("forgets", [](std::shared_ptr<Call>) {});
    table.add("later", [kept](std::shared_ptr<Call> call) { *kept = std::move(call); });
    return table;
}

TEST(CommandTable, AnswersEveryMessageExactlyOnce) {
    struct Case {
        std::string_view message;
        Json expected;
    };
    for (const auto& [message, expected] : std::initializer_list<Case>{
             {R"({"id":1,"command":"echo","args":{"text":"héllo \"x\""}})",
              {{"id", 1}, {"ok", true}, {"result", "héllo \"x\""}}},
             {R"({"id":"a","command":"echo","args":{}})",
              {{"id", "a"}, {"ok", false}, {"error", "Missing argument: text"}}},
             {R"({"id":2,"command":"echo","args":{"text":5}})",
              {{"id", 2}, {"ok", false}, {"error", "The argument text must be text."}}},
             {R"({"id":3,"command":"nope"})",
              {{"id", 3}, {"ok", false}, {"error", "Command not found: nope"}}},
             {R"({"id":4,"command":"throws"})",
              {{"id", 4}, {"ok", false}, {"error", "The host command throws failed: boom"}}},
             {R"({"id":5,"command":"forgets"})",
              {{"id", 5},
               {"ok", false},
               {"error", "The host command forgets ended without an answer."}}},
             {R"({"id":6,"command":"echo","args":[1]})",
              {{"id", 6},
               {"ok", false},
               {"error", "The arguments of a host command must be a JSON object."}}},
             {R"({"command":"echo"})",
              {{"id", nullptr},
               {"ok", false},
               {"error", "The host message needs an \"id\" (a number or text)."}}},
             {R"({"id":7})",
              {{"id", 7},
               {"ok", false},
               {"error", "The host message needs a \"command\" name (text)."}}},
             {"not json",
              {{"id", nullptr}, {"ok", false}, {"error", "The host message is not valid JSON."}}},
             {"[]",
              {{"id", nullptr},
               {"ok", false},
               {"error", "The host message must be a JSON object."}}},
         }) {
        auto transport = std::make_shared<RecordingTransport>();
        example_table().dispatch(message, transport);
        ASSERT_EQ(transport->replies.size(), 1u) << message;
        EXPECT_EQ(transport->replies[0], expected) << message;
    }
}

TEST(CommandTable, AsynchronousCallsAnswerLaterAndDeliverEventsOnTheirChannel) {
    std::shared_ptr<Call> kept;
    auto table = example_table(&kept);
    auto transport = std::make_shared<RecordingTransport>();
    table.dispatch(R"({"id":9,"command":"later","args":{"channel":3}})", transport);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(transport->replies.empty());

    kept->emit(Json{{"event", "Started"}, {"data", {{"contentLength", 10}}}});
    ASSERT_EQ(transport->scripts.size(), 1u);
    EXPECT_EQ(
        transport->scripts[0],
        R"(window.__TOVRA_HOST_DELIVER__({"channel":3,"event":{"data":{"contentLength":10},"event":"Started"}});)");

    kept->resolve(nullptr);
    kept->emit(Json{{"event", "Progress"}});  // the channel has ended
    kept.reset();
    EXPECT_EQ(transport->scripts.size(), 1u);
    ASSERT_EQ(transport->replies.size(), 1u);
    EXPECT_EQ(transport->replies[0], (Json{{"id", 9}, {"ok", true}, {"result", nullptr}}));
}

TEST(HostScript, PresenceObjectCarriesVersionAndLocalCloudAsInertLiterals) {
    auto script = host_presence_script("0.1.12", "http://127.0.0.1:5001");
    EXPECT_NE(script.find(R"(version: "0.1.12", localCloud: "http://127.0.0.1:5001")"),
              std::string::npos);
    EXPECT_NE(script.find("Object.freeze({ present: true"), std::string::npos);
    EXPECT_NE(script.find(R"(window.webkit.messageHandlers["tovra"])"), std::string::npos);
    EXPECT_NE(host_presence_script("0.1.12", "").find("localCloud: null"), std::string::npos);
    auto hostile = host_presence_script(R"(1"); alert("x)", "");
    EXPECT_NE(hostile.find(R"(version: "1\"); alert(\"x")"), std::string::npos);
}

}  // namespace
}  // namespace tovra::bridge
