// POST create-merchant and PUT update-merchant/{id}. A merchant account's secret key is never
// kept: the document records only that a key was given and its last four characters, which is
// all the workspace shows ("Saved key ending in ..."). The local cloud charges no real cards, so
// nothing needs the key itself.
#include <fmt/format.h>

#include <algorithm>

#include "api/resources/resources.hpp"
#include "api/resources/tenant_documents.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::resources {

namespace {

// Markers of a stored key, written only by the server.
const std::vector<std::string_view> secret_markers = {"hasSecret", "secretLast4", "secretMetadata"};
// A key of at least eight characters after trimming keeps at least four of its characters out of
// the store; "sk_1" has only four and is refused by secret_member.
constexpr std::size_t shortest_secret =
    8;  // shorter keys would be stored whole as their "last four"

// Returns the "account" object ready to store, or a 400. "name" and "gateway" must be texts, with
// the gateway one of two names; "public" must be a text if present, and "supportedCurrencies" a
// list of texts. "id" and the secret markers are dropped. Errors from the member helpers get the
// prefix In "account": through in_account.
tl::expected<nlohmann::json, ApiError> account_member(const nlohmann::json& body) {
    auto account = TRY(required_object(body, "account"));
    auto in_account = [](const ApiError& error) {
        return tl::unexpected(bad_request(fmt::format("In \"account\": {}", error.message)));
    };
    // Checked before the other members, so a key placed inside the account is refused whatever
    // else is wrong, and is never copied into what gets stored.
    if (account.contains("secret")) {
        return tl::unexpected(
            bad_request("Send the secret key as \"secret\" beside \"account\", never inside it"));
    }
    auto name = required_string(account, "name");
    if (!name) return in_account(name.error());
    auto gateway = required_string(account, "gateway");
    if (!gateway) return in_account(gateway.error());
    if (*gateway != "Stripe" && *gateway != "Paypal PayFlow Pro") {
        return tl::unexpected(bad_request(fmt::format(
            "\"account.gateway\" must be \"Stripe\" or \"Paypal PayFlow Pro\", not \"{}\"",
            *gateway)));
    }
    if (auto key = optional_string(account, "public"); !key) return in_account(key.error());
    if (account.contains("supportedCurrencies")) {
        const auto& currencies = account.at("supportedCurrencies");
        bool texts =
            currencies.is_array() && std::all_of(currencies.begin(), currencies.end(),
                                                 [](const auto& c) { return c.is_string(); });
        if (!texts)
            return tl::unexpected(
                bad_request("\"account.supportedCurrencies\" must be a list of currency codes"));
    }
    // "id" goes because the document id comes from the path. The markers go so that only
    // account_write sets them, which is why a client that sends "secretLast4": "0000" still reads
    // back "9876".
    auto stored = without_members(std::move(account), {"id"});
    for (auto marker : secret_markers) stored.erase(std::string(marker));
    return stored;
}

// The trimmed secret when one was sent.
tl::expected<std::optional<std::string>, ApiError> secret_member(const nlohmann::json& body) {
    // An absent "secret" and one of only whitespace both count as none, so a Stripe create with a
    // blank key is refused as missing. Otherwise both ends are trimmed, so "  abcd1234 " becomes
    // "abcd1234".
    auto secret = TRY(optional_string(body, "secret"));
    if (!secret) return std::optional<std::string>{};
    std::string text = *secret;
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::optional<std::string>{};
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // Length is judged after trimming, so spaces cannot pad a short key past the eight-character
    // floor.
    if (text.size() < shortest_secret) {
        return tl::unexpected(bad_request("\"secret\" is too short to be a secret key"));
    }
    return std::optional<std::string>{std::move(text)};
}

// The account's document: with a new secret, fresh markers (the time set by the server);
// without one, the markers already stored, if any.
firestore::Write account_write(const std::string& path, const nlohmann::json& account,
                               const std::optional<std::string>& secret,
                               const firestore::Document* existing) {
    firestore::Fields fields = firestore::plain_to_fields(account);
    firestore::Write write;
    if (secret) {
        // secret_member guarantees at least eight characters, so taking the last four never
        // underflows.
        const std::string last4 = secret->substr(secret->size() - 4);
        fields.update(firestore::plain_to_fields(
            {{"hasSecret", true}, {"secretLast4", last4}, {"secretMetadata", {{"last4", last4}}}}));
        write = firestore::set_write(path, std::move(fields));
        write.transforms.push_back({firestore::FieldPath{{"secretMetadata", "updatedAt"}},
                                    firestore::Transform::Kind::ServerTime,
                                    {}});
        return write;
    }
    // account_member has stripped the markers, so copying them from the stored document is what
    // keeps hasSecret and secretLast4 on an update that sends no new secret. On create, existing
    // is null and no markers are written.
    if (existing != nullptr) {
        for (auto marker : secret_markers) {
            if (auto kept = existing->fields.find(std::string(marker));
                kept != existing->fields.end()) {
                fields[std::string(marker)] = *kept;
            }
        }
    }
    return firestore::set_write(path, std::move(fields));
}

// "user" must be a text, but its value is not used. The document goes under the signed-in uid's
// merchant-accounts collection at a fresh id, which is returned as {id}.
Reply create_account(Context& context) {
    TRY(required_string(context.body, "user"));
    auto account = TRY(account_member(context.body));
    auto secret = TRY(secret_member(context.body));
    // Only Stripe needs a key at creation; a Paypal PayFlow Pro account may be created without one
    // and then has no markers.
    if (!secret && (account)["gateway"] == "Stripe") {
        return tl::unexpected(
            bad_request("\"secret\" is missing: a Stripe account needs its secret key"));
    }
    firestore::Engine& engine = context.services.engine();

    const std::string id = new_document_id();
    const std::string path =
        fmt::format("{}/{}", tenant_collection(context.principal.uid, "merchant-accounts"), id);
    auto write = account_write(path, account, secret, nullptr);
    // Setting exists to false makes the commit fail rather than overwrite if a document already
    // sits at the new id.
    write.precondition.exists = false;
    TRY(commit(engine, {std::move(write)}, "save the merchant account"));
    return ok({{"id", id}});
}

Reply update_account(Context& context) {
    TRY(required_string(context.body, "user"));
    const std::string& id = context.param("id");
    if (!is_document_id(id))
        return tl::unexpected(bad_request(fmt::format("\"{}\" is not a document id", id)));
    auto account = TRY(account_member(context.body));
    auto secret = TRY(secret_member(context.body));
    firestore::Engine& engine = context.services.engine();

    const std::string path =
        fmt::format("{}/{}", tenant_collection(context.principal.uid, "merchant-accounts"), id);
    // The stored document proves the account exists, giving 404 otherwise, and supplies the
    // markers that account_write keeps when no secret is sent. An id from another company is
    // looked up under the caller's own collection, so it is simply not found.
    const firestore::Document* existing = engine.find(path);
    if (existing == nullptr)
        return tl::unexpected(not_found("This merchant account no longer exists"));
    TRY(commit(engine, {account_write(path, account, secret, existing)},
               "save the merchant account"));
    return ok({{"id", id}});
}

}  // namespace

std::vector<Endpoint> merchant_account_endpoints() {
    return {{"POST", "create-merchant", create_account},
            {"PUT", "update-merchant/{id}", update_account}};
}

}  // namespace lc::api::resources
