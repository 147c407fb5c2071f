#include "standins/card_routes.hpp"

#include <chrono>

#include "standins/card_registry.hpp"
#include "standins/card_web_assets.hpp"

namespace lc::standins {

namespace {

using nlohmann::json;

// Every embedded asset is answered with status 200, uncached and with type sniffing off, so the
// browser uses exactly the declared content type.
http::Response asset(std::string_view body, std::string_view type) {
    return http::Response::text(200, std::string(body), type)
        .with_header("Cache-Control", "no-store")
        .with_header("X-Content-Type-Options", "nosniff");
}

void serve_script(const std::shared_ptr<http::Exchange>& exchange) {
    const auto& query = exchange->request().query;
    // standin_script=404 lets a page see the script fail to load; any other value, or none, serves
    // the script.
    if (auto scenario = query.find("standin_script");
        scenario != query.end() && scenario->second == "404") {
        exchange->respond(http::Response::text(404, "Not Found\n", "text/plain; charset=utf-8"));
        return;
    }
    exchange->respond(asset(card_script_source(), "text/javascript; charset=utf-8"));
}

// Builds the error body for a card the checks reject: {error: {type: "card_error", code,
// message}}.
json card_error(std::string_view code, std::string_view message) {
    return {{"error", {{"type", "card_error"}, {"code", code}, {"message", message}}}};
}

// Reads an expiry member sent either as an integer or as numeric text; a missing member, another
// type or text std::stoi throws on gives 0, left for payment_method_for to reject. std::stoi reads
// a leading number, so "12abc" reads as 12.
int member_number(const json& card, const char* member) {
    const auto it = card.find(member);
    if (it == card.end()) return 0;
    if (it->is_number_integer()) return it->get<int>();
    if (it->is_string()) {
        try {
            return std::stoi(it->get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

// The card's number goes no further than this function: neither the answer nor any log holds it.
void create_payment_method(cards::PaymentMethodRegistry& registry,
                           const std::shared_ptr<http::Exchange>& exchange) {
    // Parsing without exceptions turns a malformed body into a discarded value, which is not an
    // object and so takes the 400 branch below.
    const json body = json::parse(exchange->request().body, nullptr, false);
    const json card = body.is_object() ? body.value("card", json()) : json();
    // A missing or non-object card, or any type other than "card", is a request error (400), not a
    // card error (402).
    if (!card.is_object() || body.value("type", "") != "card") {
        exchange->respond(http::Response::json(
            400,
            {{"error",
              {{"type", "invalid_request_error"},
               {"code", "parameter_missing"},
               {"message", "Send {type: \"card\", card: {number, exp_month, exp_year, cvc}}"}}}}));
        return;
    }
    cards::CardDetails details;
    // A number sent as a non-string becomes empty, leaving its rejection to payment_method_for.
    details.number =
        card.value("number", json("")).is_string() ? card["number"].get<std::string>() : "";
    details.exp_month = member_number(card, "exp_month");
    details.exp_year = member_number(card, "exp_year");
    // Two-digit years count as 20xx: 30 becomes 2030; 0, negatives and years of 100 or more pass
    // through unchanged.
    if (details.exp_year > 0 && details.exp_year < 100) details.exp_year += 2000;
    details.cvc = card.value("cvc", json("")).is_string() ? card["cvc"].get<std::string>() : "";
    // Today's date in UTC, from the system clock, decides which expiry dates count as past.
    const std::chrono::year_month_day today{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    auto method = cards::payment_method_for(details, static_cast<int>(today.year()),
                                            static_cast<int>(static_cast<unsigned>(today.month())));
    // Any check failure answers 402 with the check's own code and message.
    if (!method) {
        exchange->respond(
            http::Response::json(402, card_error(method.error().code, method.error().message)));
        return;
    }
    // add assigns the fresh pm_ id answered below; the reference is read before any further add.
    const auto& stored = registry.add(std::move(*method));
    // billing_details is echoed back as sent; a missing or non-object value becomes an empty
    // object.
    json billing = body.value("billing_details", json::object());
    if (!billing.is_object()) billing = json::object();
    exchange->respond(http::Response::json(200, {{"id", stored.id},
                                                 {"object", "payment_method"},
                                                 {"type", "card"},
                                                 {"card",
                                                  {{"brand", stored.brand},
                                                   {"last4", stored.last4},
                                                   {"exp_month", stored.exp_month},
                                                   {"exp_year", stored.exp_year}}},
                                                 {"billing_details", billing}}));
}

}  // namespace

void register_card_routes(Services& services) {
    auto& router = services.router;
    // The script answers both with and without the trailing slash.
    router.add("GET", "/v3/", serve_script);
    router.add("GET", "/v3", serve_script);
    router.add("GET", "/v3/elements/card-frame.html", [](std::shared_ptr<http::Exchange> exchange) {
        // The frame may load scripts, styles and fetches only from this origin, plus inline styles
        // and data: fonts.
        exchange->respond(
            asset(card_frame_page_source(), "text/html; charset=utf-8")
                .with_header("Content-Security-Policy",
                             "default-src 'none'; script-src 'self'; style-src 'self' "
                             "'unsafe-inline'; connect-src 'self'; font-src 'self' data:"));
    });
    router.add("GET", "/v3/elements/card-frame.js", [](std::shared_ptr<http::Exchange> exchange) {
        exchange->respond(asset(card_frame_script_source(), "text/javascript; charset=utf-8"));
    });
    // The captured pointer is the registry Services holds, the same one the payment endpoints
    // reach through card_registry.
    auto* registry = &cards::card_registry(services);
    router.add(
        "POST", "/v1/payment_methods",
        [registry](std::shared_ptr<http::Exchange> exchange) {
            create_payment_method(*registry, exchange);
        },
        http::body_limit::small_json);
}

}  // namespace lc::standins
