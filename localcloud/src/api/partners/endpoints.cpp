/*
 * Serves the partner-network routes of the company API and the test-only hooks that play the other
 * account. Each handler first checks its body or query. Where the body names the signed-in
 * account, it requires that account's uid to be the caller's. Only then does it build a Network
 * over the storage engine and a freshly opened account directory for that one request. The Network
 * method does the reads and the batched writes, and the handler answers {ok: true} or the search
 * and profile data. The hooks reuse the same Network calls but take both accounts from the body,
 * with no signed-in caller.
 */
#include "api/partners/endpoints.hpp"

#include <fmt/format.h>

#include <ctime>
#include <set>

#include "api/partners/network.hpp"
#include "api/resources/tenant_documents.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::partners {

namespace {

using nlohmann::json;

// More requested drivers than any company links; a longer list is refused, not truncated.
constexpr std::size_t max_requested_drivers = 500;

// Server wall-clock seconds. The request, accept and unlink timestamps are taken from it unless a
// client value is accepted.
std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Runs `work` with the directory of the running server.
template <typename Work>
Reply with_network(Context& context, Work work) {
    // The account directory is opened anew on every call. If it cannot be opened, the handler
    // answers with a server failure before any work runs. The Network only lives for the duration
    // of `work`.
    firestore::Engine& engine = context.services.engine();
    auto accounts = auth::Accounts::open(context.services.database, nullptr, context.services.project_id);
    if (!accounts) return tl::unexpected(server_failure("Unable to open the account directory", accounts.error()));
    Network network(engine, *accounts);
    return work(network);
}

// The body member that describes the signed-in account (sender, receiver, executer, claimer):
// an object whose `uid` must be the caller's.
tl::expected<json, ApiError> self_descriptor(const Context& context, std::string_view member) {
    // TRY returns the required_object error at once when the member is missing or not an object.
    auto self = TRY(required_object(context.body, member));
    auto uid = required_string(self, "uid");
    if (!uid) return tl::unexpected(bad_request(fmt::format("\"{}.uid\" is missing", member)));
    // This comparison is what keeps a caller from acting as another account. The frame's own check
    // cannot see this uid because it is nested.
    if (*uid != context.principal.uid)
        return tl::unexpected(forbidden(fmt::format("\"{}\" names another account than the one signed in", member)));
    return self;
}

// A JSON text sent in the query (`claimer`, `requestedUser`) as an object.
tl::expected<json, ApiError> query_object(const Context& context, std::string_view key) {
    auto text = context.query(key);
    if (!text) return tl::unexpected(bad_request(fmt::format("\"{}\" is missing", key)));
    // With exceptions off, malformed text parses to a discarded value. That value is not an
    // object, so bad JSON and non-object JSON get the same 400.
    json value = json::parse(*text, nullptr, false);
    if (!value.is_object())
        return tl::unexpected(bad_request(fmt::format("\"{}\" must be a JSON object", key)));
    return value;
}

// Unlike self_descriptor, an empty uid is refused here as missing. This uid names the other
// account, not the caller.
tl::expected<std::string, ApiError> uid_member(const json& object, std::string_view owner) {
    auto uid = required_string(object, "uid");
    if (!uid || uid->empty()) return tl::unexpected(bad_request(fmt::format("\"{}.uid\" is missing", owner)));
    return *uid;
}

Reply done() { return ok({{"ok", true}}); }

// N1
Reply search_users(Context& context) {
    // The search text is required and capped at 320 characters. At most one user comes back, since
    // find resolves a single account by e-mail or code.
    auto query = context.query("query");
    if (!query) return tl::unexpected(bad_request("Enter a unique code or an account e-mail to search."));
    if (query->size() > 320) return tl::unexpected(bad_request("The search text is too long."));
    return with_network(context, [&](Network& network) -> Reply {
        auto found = TRY(network.find(*query));
        json users = json::array();
        if (found) users.push_back(network.search_result(*found));
        return ok({{"users", std::move(users)}});
    });
}

// N2
Reply send_request(Context& context) {
    // Only the check matters here. The sender's own uid is taken from the principal, not from the
    // body.
    TRY(self_descriptor(context, "sender"));
    auto receiver = TRY(required_object(context.body, "receiver"));
    auto receiver_uid = TRY(uid_member(receiver, "receiver"));
    // A client timestamp replaces the server time only if it is a positive integer no more than an
    // hour ahead. With a server time of 1000, a sent 4600 is kept, while 4601 or 0 falls back to
    // 1000.
    std::int64_t timestamp = now_seconds();
    if (auto sent = context.body.find("timestamp"); sent != context.body.end() && sent->is_number_integer() &&
                                                     sent->get<std::int64_t>() > 0 &&
                                                     sent->get<std::int64_t>() <= timestamp + 3600)
        timestamp = sent->get<std::int64_t>();
    return with_network(context, [&](Network& network) -> Reply {
        TRY(network.send_request(context.principal.uid, receiver_uid, timestamp));
        return done();
    });
}

// The incoming request an answer names: `sender.id`, else the sender's uid (the document id).
tl::expected<std::string, ApiError> incoming_id(const Context& context) {
    // The caller must be the receiver. The request document sits under the receiver's account,
    // keyed by the sender.
    TRY(self_descriptor(context, "receiver"));
    auto sender = TRY(required_object(context.body, "sender"));
    // "id" is tried before "uid". A member that is not a string, or is empty, is skipped rather
    // than refused.
    for (const char* member : {"id", "uid"}) {
        if (auto it = sender.find(member); it != sender.end() && it->is_string() && !it->get<std::string>().empty())
            return it->get<std::string>();
    }
    return tl::unexpected(bad_request("\"sender.id\" is missing"));
}

// N3
Reply accept_request(Context& context) {
    auto id = TRY(incoming_id(context));
    return with_network(context, [&](Network& network) -> Reply {
        TRY(network.accept(context.principal.uid, id, now_seconds()));
        return done();
    });
}

// N4
Reply reject_request(Context& context) {
    auto id = TRY(incoming_id(context));
    return with_network(context, [&](Network& network) -> Reply {
        TRY(network.reject(context.principal.uid, id));
        return done();
    });
}

// N5
Reply unlink_partner(Context& context) {
    // `docId` is the id of the caller's own linked document, not the partner's uid.
    // Network::unlink reads the partner's uid from that document.
    auto executer = TRY(self_descriptor(context, "executer"));
    auto doc_id = required_string(executer, "docId");
    if (!doc_id || doc_id->empty()) return tl::unexpected(bad_request("\"executer.docId\" is missing"));
    return with_network(context, [&](Network& network) -> Reply {
        TRY(network.unlink(context.principal.uid, *doc_id, now_seconds()));
        return done();
    });
}

// N6
Reply withdraw_request(Context& context) {
    // `outgoingId` names the caller's outgoing request document. Withdrawing deletes it along with
    // the receiver's matching incoming one.
    TRY(self_descriptor(context, "sender"));
    auto outgoing_id = required_string(context.body, "outgoingId");
    if (!outgoing_id || outgoing_id->empty()) return tl::unexpected(bad_request("\"outgoingId\" is missing"));
    return with_network(context, [&](Network& network) -> Reply {
        TRY(network.withdraw(context.principal.uid, *outgoing_id));
        return done();
    });
}

// N7: the requested drivers related to the claimer; others are left out of the answer.
Reply validate_shared_drivers(Context& context) {
    // The list is capped at max_requested_drivers before any lookup. A longer list is refused
    // whole.
    TRY(self_descriptor(context, "claimer"));
    auto requested = TRY(required_array(context.body, "requestedUsers"));
    if (requested.size() > max_requested_drivers)
        return tl::unexpected(
            bad_request(fmt::format("At most {} drivers can be validated at once", max_requested_drivers)));
    return with_network(context, [&](Network& network) -> Reply {
        json drivers = json::array();
        std::set<std::string> seen;
        // Non-objects, empty uids and repeated uids are skipped silently. So are accounts with no
        // incoming, linked or outgoing relation to the caller, and members that fail to load or
        // whose role is not "driver". The answer can therefore be shorter than the request.
        for (const auto& user : requested) {
            const std::string uid = user.is_object() ? user.value("uid", std::string()) : std::string();
            if (uid.empty() || !seen.insert(uid).second) continue;
            if (!network.related(context.principal.uid, uid)) continue;
            auto driver = network.member(uid);
            if (!driver || driver->role() != "driver") continue;
            drivers.push_back(network.driver_validation_profile(*driver));
        }
        return ok({{"drivers", std::move(drivers)}});
    });
}

// N8: the partner's profile only while linked; otherwise {sharedInfo: null}.
Reply shared_info(Context& context) {
    // On this GET, the caller's descriptor comes from the query. A claimer without "uid" compares
    // as an empty string and is refused.
    auto claimer = TRY(query_object(context, "claimer"));
    if (claimer.value("uid", std::string()) != context.principal.uid)
        return tl::unexpected(forbidden("\"claimer\" names another account than the one signed in"));
    auto requested = TRY(query_object(context, "requestedUser"));
    auto uid = TRY(uid_member(requested, "requestedUser"));
    return with_network(context, [&](Network& network) -> Reply {
        // A missing link and a partner that cannot be loaded both answer {sharedInfo: null} rather
        // than an error.
        if (!network.linked(context.principal.uid, uid)) return ok({{"sharedInfo", nullptr}});
        auto partner = network.member(uid);
        if (!partner) return ok({{"sharedInfo", nullptr}});
        return ok({{"sharedInfo", network.shared_info(*partner)}});
    });
}

// ---- test hooks ----

using Hook = std::function<tl::expected<json, ApiError>(const json& body, Network& network)>;

// The lambda holds `services` by reference, so the Services object must outlive the router. An
// empty body counts as {}. A body that does not parse, or is not an object, is refused with 400.
void add_hook(Services& services, const std::string& path, Hook hook) {
    services.router.add("POST", "/__tovra/test/partners/" + path,
                        [&services, hook = std::move(hook)](std::shared_ptr<http::Exchange> exchange) {
                            const json body = exchange->request().body.empty()
                                                  ? json::object()
                                                  : json::parse(exchange->request().body, nullptr, false);
                            tl::expected<json, ApiError> answer = [&]() -> tl::expected<json, ApiError> {
                                if (!body.is_object())
                                    return tl::unexpected(bad_request("The body must be a JSON object"));
                                firestore::Engine& engine = services.engine();
                                auto accounts =
                                    auth::Accounts::open(services.database, nullptr, services.project_id);
                                if (!accounts) return tl::unexpected(server_failure("Unable to open the account directory", accounts.error()));
                                Network network(engine, *accounts);
                                // nlohmann type errors raised inside a hook, such as a non-string
                                // "fromUid" read by value(), become a 400 with the library's
                                // message.
                                try {
                                    return hook(body, network);
                                } catch (const json::exception& failure) {
                                    return tl::unexpected(bad_request(failure.what()));
                                }
                            }();
                            exchange->respond(answer ? http::Response::json(200, *answer)
                                                     : http::Response::error(answer.error().status,
                                                                             answer.error().message));
                        });
}

// The account a hook body names by `{prefix}Uid` or `{prefix}Email`.
tl::expected<std::string, ApiError> account_named(const json& body, Network& network, const std::string& prefix) {
    // A uid is tried before an e-mail. An unknown or disabled uid returns member()'s not-found
    // error, and an e-mail that matches no account gets its own not-found message.
    if (auto uid = body.value(prefix + "Uid", std::string()); !uid.empty()) {
        auto found = TRY(network.member(uid));
        return found.uid();
    }
    if (auto email = body.value(prefix + "Email", std::string()); !email.empty()) {
        auto found = TRY(network.find(email));
        if (!found) return tl::unexpected(not_found(fmt::format("No account has the address {}", email)));
        return found->uid();
    }
    return tl::unexpected(bad_request(fmt::format("\"{0}Uid\" or \"{0}Email\" is missing", prefix)));
}

}  // namespace

// The same path maps to different handlers by method: POST users/request sends a request and PATCH
// withdraws it.
std::vector<Endpoint> endpoints() {
    // The usual tenant members are refused by the frame when they name another account; the
    // caller's own descriptor (`sender`, `receiver`, `executer`, `claimer`) is nested, so each
    // handler checks its uid itself.
    return {
        {"GET", "users/search", search_users},
        {"POST", "users/request", send_request},
        {"PATCH", "users/request", withdraw_request},
        {"POST", "users/request/accept", accept_request},
        {"PATCH", "users/request/reject", reject_request},
        {"PATCH", "users/unlink", unlink_partner},
        {"POST", "users/shared-drivers-validation", validate_shared_drivers},
        {"GET", "users/shared-info", shared_info},
    };
}

// Both hooks take the two accounts from the body, so a test can act as an account other than the
// one signed in.
void register_test_hooks(Services& services) {
    // Another account sends an enrollment request: {from(Uid|Email), to(Uid|Email)}.
    add_hook(services, "request", [](const json& body, Network& network) -> tl::expected<json, ApiError> {
        auto from = TRY(account_named(body, network, "from"));
        auto to = TRY(account_named(body, network, "to"));
        // This goes through the same checks as the real route: no self-request, both accounts
        // enabled, not already linked, no request already waiting either way.
        TRY(network.send_request(from, to, now_seconds()));
        return json{{"from", from}, {"to", to}};
    });
    // Another account accepts the request that `from` sent it: {by(Uid|Email), from(Uid|Email)}.
    add_hook(services, "accept", [](const json& body, Network& network) -> tl::expected<json, ApiError> {
        auto by = TRY(account_named(body, network, "by"));
        auto from = TRY(account_named(body, network, "from"));
        // The sender's uid is passed as the incoming id, because the receiver's incoming document
        // is keyed by the sender's uid when the request is written.
        TRY(network.accept(by, from, now_seconds()));
        return json{{"linked", {by, from}}};
    });
}

}  // namespace lc::api::partners
