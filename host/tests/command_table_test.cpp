/*
 * Drives the command table with raw page messages and checks the JSON replies that a recording
 * transport collects. Each listed message gets exactly one reply, whether its handler resolves,
 * rejects, throws or never answers, and whether the message itself is malformed. A missing or
 * wrong page secret is refused before any handler runs. Asynchronous handlers keep their Call,
 * emit events that reach the page as evaluated scripts, and reply only when resolved. The page
 * secret generator and the injected presence script are checked alongside.
 */
#include "bridge/command_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/host_script.hpp"
#include "bridge/page_secret.hpp"

namespace tovra::bridge {
namespace {

// Records what would travel back to the page.
class RecordingTransport final : public ReplyTransport {
  public:
    // Each reply is parsed back into Json, so the tests compare structure rather than key order or
    // escaping.
    void send_reply(std::string reply_json) override { replies.push_back(Json::parse(reply_json)); }
    // Scripts are kept as raw text because event delivery is checked character for character.
    void evaluate_in_page(std::string script) override { scripts.push_back(std::move(script)); }
    std::vector<Json> replies;
    std::vector<std::string> scripts;
};

// Sixteen characters that the accepted messages below carry in their top-level "secret" field.
constexpr std::string_view secret = "0123456789abcdef";

// kept receives the Call of the "later" command, so a test can answer it after dispatch returns.
// Only that handler dereferences it.
CommandTable example_table(std::shared_ptr<Call>* kept = nullptr) {
    CommandTable table{std::string{secret}};
    table.add("echo", [](std::shared_ptr<Call> call) {
        auto text = text_argument(call->args(), "text");
        if (!text) return call->reject(text.error());
        call->resolve(*text);
        // The case table expects one reply that carries the first text, so this second resolve
        // must produce nothing.
        call->resolve("a second answer is ignored");
    });
    // The exception text is expected inside the error reply, as "The host command throws failed:
    // boom".
    table.add("throws", [](std::shared_ptr<Call>) { throw std::runtime_error("boom"); });
    // This handler drops the Call without answering, yet the case table still expects one error
    // reply for it.
    table.add("forgets", [](std::shared_ptr<Call>) {});
    // Stores the Call instead of answering, which defers the reply until the test resolves it.
    table.add("later", [kept](std::shared_ptr<Call> call) { *kept = std::move(call); });
    return table;
}

TEST(CommandTable, AnswersEveryMessageExactlyOnce) {
    struct Case {
        std::string_view message;
        Json expected;
    };
    // Shape errors come before the secret check: the last four cases carry no secret at all, yet
    // each gets its own message rather than a refusal. The reply echoes the id when one was
    // readable and sends null otherwise.
    for (
        const auto& [message, expected] : std::initializer_list<Case>{
            {R"({"id":1,"command":"echo","args":{"text":"héllo \"x\""},"secret":"0123456789abcdef"})",
             {{"id", 1}, {"ok", true}, {"result", "héllo \"x\""}}},
            {R"({"id":"a","command":"echo","args":{},"secret":"0123456789abcdef"})",
             {{"id", "a"}, {"ok", false}, {"error", "Missing argument: text"}}},
            {R"({"id":2,"command":"echo","args":{"text":5},"secret":"0123456789abcdef"})",
             {{"id", 2}, {"ok", false}, {"error", "The argument text must be text."}}},
            {R"({"id":3,"command":"nope","secret":"0123456789abcdef"})",
             {{"id", 3}, {"ok", false}, {"error", "Command not found: nope"}}},
            {R"({"id":4,"command":"throws","secret":"0123456789abcdef"})",
             {{"id", 4}, {"ok", false}, {"error", "The host command throws failed: boom"}}},
            {R"({"id":5,"command":"forgets","secret":"0123456789abcdef"})",
             {{"id", 5},
              {"ok", false},
              {"error", "The host command forgets ended without an answer."}}},
            {R"({"id":6,"command":"echo","args":[1],"secret":"0123456789abcdef"})",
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
        // A fresh table and transport for each case keep replies from leaking between cases.
        auto transport = std::make_shared<RecordingTransport>();
        example_table().dispatch(message, transport);
        // ASSERT ends this case before replies[0] is indexed when no reply, or more than one,
        // arrived.
        ASSERT_EQ(transport->replies.size(), 1u) << message;
        EXPECT_EQ(transport->replies[0], expected) << message;
    }
}

TEST(CommandTable, RefusesMessagesWithoutThePageSecretBeforeAnyHandlerRuns) {
    bool ran = false;
    CommandTable table{std::string{secret}};
    // ran records whether any handler was reached. Every refusal below must leave it false.
    table.add("echo", [&ran](std::shared_ptr<Call> call) {
        ran = true;
        call->resolve(nullptr);
    });
    // The secret is missing, empty, differs in the case of one character, is one character too
    // long, is wrapped in an array, or sits inside args instead of at the top level; each must be
    // refused.
    for (std::string_view message : {
             R"({"id":1,"command":"echo"})",
             R"({"id":2,"command":"echo","secret":""})",
             R"({"id":3,"command":"echo","secret":"0123456789abcdeF"})",
             R"({"id":4,"command":"echo","secret":"0123456789abcdef0"})",
             R"({"id":5,"command":"echo","secret":["0123456789abcdef"]})",
             R"({"id":6,"command":"echo","args":{"secret":"0123456789abcdef"}})",
         }) {
        auto transport = std::make_shared<RecordingTransport>();
        table.dispatch(message, transport);
        ASSERT_EQ(transport->replies.size(), 1u) << message;
        // Every refusal carries the same refused_sender_message, so the reply does not reveal
        // which check failed.
        EXPECT_EQ(transport->replies[0]["error"], std::string{refused_sender_message}) << message;
    }
    EXPECT_FALSE(ran);

    // A table built without a secret answers nobody.
    CommandTable unkeyed{""};
    unkeyed.add("echo", [&ran](std::shared_ptr<Call>) { ran = true; });
    auto transport = std::make_shared<RecordingTransport>();
    // Even an empty secret that equals the table's empty secret is refused, so no message can
    // reach an unkeyed table's handlers.
    unkeyed.dispatch(R"({"id":7,"command":"echo","secret":""})", transport);
    EXPECT_FALSE(ran);
    EXPECT_EQ(transport->replies.at(0)["error"], std::string{refused_sender_message});
}

TEST(PageSecret, IsFreshEachRunAndComparedWhole) {
    auto first = make_page_secret();
    // The secret is 64 lowercase hex characters, and a second call must return a different value.
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, make_page_secret());
    EXPECT_TRUE(page_secret_matches(first, first));
    // A prefix does not match because the whole value is compared, and two empty strings never
    // match.
    EXPECT_FALSE(page_secret_matches(first.substr(0, 63), first));
    EXPECT_FALSE(page_secret_matches("", ""));
}

TEST(CommandTable, AsynchronousCallsAnswerLaterAndDeliverEventsOnTheirChannel) {
    std::shared_ptr<Call> kept;
    auto table = example_table(&kept);
    auto transport = std::make_shared<RecordingTransport>();
    // args.channel picks the channel on which this call's emitted events are delivered.
    table.dispatch(R"({"id":9,"command":"later","args":{"channel":3},"secret":"0123456789abcdef"})",
                   transport);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(transport->replies.empty());

    // An emit before the answer becomes one page script that passes the channel and the event. The
    // event's keys appear in sorted order, as the expected text shows.
    kept->emit(Json{{"event", "Started"}, {"data", {{"contentLength", 10}}}});
    ASSERT_EQ(transport->scripts.size(), 1u);
    EXPECT_EQ(
        transport->scripts[0],
        R"(window.__TOVRA_HOST_DELIVER__({"channel":3,"event":{"data":{"contentLength":10},"event":"Started"}});)");

    kept->resolve(nullptr);
    kept->emit(Json{{"event", "Progress"}});  // the channel has ended
    kept.reset();
    // Still one script: the emit after resolve was dropped, and releasing the Call added no second
    // reply.
    EXPECT_EQ(transport->scripts.size(), 1u);
    ASSERT_EQ(transport->replies.size(), 1u);
    EXPECT_EQ(transport->replies[0], (Json{{"id", 9}, {"ok", true}, {"result", nullptr}}));
}

TEST(HostScript, PresenceObjectCarriesVersionLocalCloudAndSecretAsInertLiterals) {
    auto script = host_presence_script("0.1.12", "http://127.0.0.1:5001", "c0ffee");
    EXPECT_NE(script.find(R"(version: "0.1.12", localCloud: "http://127.0.0.1:5001")"),
              std::string::npos);
    EXPECT_NE(script.find("Object.freeze({ present: true"), std::string::npos);
    EXPECT_NE(script.find(R"(window.webkit.messageHandlers["tovra"])"), std::string::npos);
    EXPECT_NE(script.find(R"(const secret = "c0ffee";)"), std::string::npos);
    // The script attaches the secret to every message it posts and turns undefined args into an
    // empty object.
    EXPECT_NE(script.find("args: args === undefined ? {} : args, secret }"), std::string::npos);
    // An empty local cloud address becomes the JavaScript null rather than an empty string.
    EXPECT_NE(host_presence_script("0.1.12", "", "c0ffee").find("localCloud: null"),
              std::string::npos);
    // The version is embedded as an escaped string literal, so the quotes inside it cannot close
    // the literal and run as code.
    auto hostile = host_presence_script(R"(1"); alert("x)", "", "c0ffee");
    EXPECT_NE(hostile.find(R"(version: "1\"); alert(\"x")"), std::string::npos);
}

}  // namespace
}  // namespace tovra::bridge
