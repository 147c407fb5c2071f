#include <fmt/format.h>

#include "api/reservations/endpoint_support.hpp"
#include "api/reservations/endpoints.hpp"
#include "api/reservations/list_filter.hpp"
#include "api/reservations/list_index.hpp"
#include "api/reservations/plain_values.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::reservations {

namespace {

using Engine = firestore::Engine;

Reply active_merchant_accounts(Context& context) {
    firestore::Engine& engine = context.services.engine();
    nlohmann::json accounts = nlohmann::json::array();
    for (const auto& stored : load_collection(
             engine, fmt::format("users/{}/merchant-accounts", context.principal.uid))) {
        if (stored.value("active", nlohmann::json()) != true) continue;
        // Only what the workspace may see: never secrets, gateway credentials or their traces.
        nlohmann::json account = nlohmann::json::object();
        for (const char* member :
             {"id", "name", "displayName", "gateway", "currency", "supportedCurrencies", "default",
              "public", "publishableKey", "active", "order"}) {
            if (stored.contains(member)) account[member] = stored[member];
        }
        if (text_member(account, "currency").empty()) {
            auto supported = account.value("supportedCurrencies", nlohmann::json::array());
            if (supported.is_array() && !supported.empty() && supported.front().is_string())
                account["currency"] = supported.front();
        }
        accounts.push_back(std::move(account));
    }
    return ok({{"accounts", accounts}});
}

Reply filter_reservations(Context& context) {
    auto query = parse_list_query([&](std::string_view name) { return context.query(name); });
    if (!query) return tl::unexpected(bad_request(query.error()));
    firestore::Engine& engine = context.services.engine();
    auto index = list_index(context.services, engine);
    if (!index)
        return tl::unexpected(
            server_failure("The reservations list is unavailable", index.error()));
    // The index answers the page's ids and the count; records are built for the page alone.
    auto page = (*index)->page(context.services.database, context.principal.uid, *query);
    if (!page)
        return tl::unexpected(server_failure("Reading the reservations list failed", page.error()));
    // Written as text straight from the stored fields: decoding 50 large documents into JSON
    // values and serialising them again was most of a page's time.
    std::string body = R"({"results":[)";
    bool first = true;
    for (const auto& id : page->ids) {
        const auto text = reservation_fields_text(engine, context.principal.uid, id);
        if (text == nullptr) continue;
        if (!first) body += ',';
        first = false;
        if (append_plain_record(body, *text, id)) continue;
        // Not as the store writes it: the decoder reads what it can, as for a single record.
        body += load_reservation(engine, context.principal.uid, id)
                    .value_or(nlohmann::json::object())
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    body += fmt::format(R"(],"totalResults":{},"page":{},"pageSize":{}}})", page->total,
                        query->page, query->page_size);
    return http::Response::text(200, std::move(body), "application/json; charset=utf-8");
}

}  // namespace

std::vector<Endpoint> list_endpoints() {
    return {
        {"GET", "reservations/filter", filter_reservations},
        {"GET", "active-merchant-accounts/{uid}", active_merchant_accounts,
         Tenant::with_path("uid")},
    };
}

}  // namespace lc::api::reservations
