#include "api/reservations/endpoints.hpp"

#include <fmt/format.h>

#include "api/reservations/endpoint_support.hpp"
#include "api/reservations/list_filter.hpp"
#include "api/reservations/list_index.hpp"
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
    nlohmann::json results = nlohmann::json::array();
    for (const auto& id : page->ids) {
        if (auto record = load_reservation(engine, context.principal.uid, id))
            results.push_back(std::move(*record));
    }
    // Moved, not copied: a page of whole reservations is the bulk of this request's work.
    return ok({{"results", std::move(results)},
               {"totalResults", page->total},
               {"page", query->page},
               {"pageSize", query->page_size}});
}

}  // namespace

std::vector<Endpoint> list_endpoints() {
    return {
        {"GET", "reservations/filter", filter_reservations},
        {"GET", "active-merchant-accounts/{uid}", active_merchant_accounts, Tenant::with_path("uid")},
    };
}

}  // namespace lc::api::reservations
