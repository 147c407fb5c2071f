// POST clients and PATCH clients: a client record and its passengers
// (users/{uid}/clients/{id}/passengers), written in one batch so a listener never sees a
// client without the passengers saved with it.
#include <fmt/format.h>

#include "api/resources/resources.hpp"
#include "api/resources/tenant_documents.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::resources {

namespace {

// Each listed contact member, when present, must pass optional_string, and a non-empty type must
// be individual or corporate; `id` and `passengers` are dropped so the stored client carries
// neither its own id nor an embedded passenger list.
tl::expected<nlohmann::json, ApiError> client_member(const nlohmann::json& body) {
    auto client = TRY(required_object(body, "client"));
    for (const char* member :
         {"type", "firstName", "lastName", "name", "email", "phone", "additionalPhone"}) {
        if (auto checked = optional_string(client, member); !checked) {
            return tl::unexpected(
                bad_request(fmt::format("In \"client\": {}", checked.error().message)));
        }
    }
    // An empty or absent type is accepted; type has already passed optional_string above.
    if (auto type = client.value("type", std::string());
        !type.empty() && type != "individual" && type != "corporate") {
        return tl::unexpected(bad_request(fmt::format(
            "\"client.type\" must be \"individual\" or \"corporate\", not \"{}\"", type)));
    }
    return without_members(std::move(client), {"id", "passengers"});
}

// The passengers list (absent reads as none): objects with text contact members, at most one
// default, stored ids well formed.
tl::expected<nlohmann::json, ApiError> passengers_member(const nlohmann::json& body,
                                                         std::string_view member) {
    // A missing or null member reads as an empty list, so a client can be saved with no
    // passengers.
    if (!body.contains(member) || body.at(member).is_null()) return nlohmann::json::array();
    auto list = TRY(required_array(body, member));
    int defaults = 0;
    for (std::size_t index = 0; index < list.size(); ++index) {
        const auto& passenger = (list)[index];
        // Entry numbers in messages count from 1: the third entry is reported as entry 3.
        auto refuse = [&](const std::string& why) {
            return tl::unexpected(
                bad_request(fmt::format("\"{}\" entry {}: {}", member, index + 1, why)));
        };
        if (!passenger.is_object()) return refuse("must be an object");
        for (const char* text : {"email", "firstName", "lastName", "phone", "additionalPhone"}) {
            if (auto checked = optional_string(passenger, text); !checked)
                return refuse(checked.error().message);
        }
        // A null id counts as absent and gets a new id on write; a non-string or malformed id is
        // refused.
        if (passenger.contains("id") && !passenger.at("id").is_null() &&
            !(passenger.at("id").is_string() &&
              is_document_id(passenger.at("id").get<std::string>()))) {
            return refuse("\"id\" is not a passenger id");
        }
        if (passenger.value("default", false) == true) ++defaults;
    }
    // Defaults are counted over the whole list and refused only after the loop, so the message can
    // report the total.
    if (defaults > 1)
        return tl::unexpected(bad_request(fmt::format(
            "\"{}\" has {} default passengers; at most one may be the default", member, defaults)));
    return list;
}

// A passenger with a string id overwrites that stored document in full, and one without gets a
// fresh id; the `id` member itself is never stored in the fields.
void write_passengers(std::vector<firestore::Write>& writes, const std::string& client_path,
                      const nlohmann::json& passengers) {
    for (const auto& passenger : passengers) {
        std::string id = passenger.contains("id") && passenger.at("id").is_string()
                             ? passenger.at("id").get<std::string>()
                             : new_document_id();
        writes.push_back(
            firestore::set_write(fmt::format("{}/passengers/{}", client_path, id),
                                 firestore::plain_to_fields(without_members(passenger, {"id"}))));
    }
}

Reply create_client(Context& context) {
    TRY(required_string(context.body, "adminUid"));
    auto client = TRY(client_member(context.body));
    auto passengers = TRY(passengers_member(context.body, "passengers"));
    firestore::Engine& engine = context.services.engine();

    const std::string id = new_document_id();
    const std::string path =
        fmt::format("{}/{}", tenant_collection(context.principal.uid, "clients"), id);
    std::vector<firestore::Write> writes{
        firestore::set_write(path, firestore::plain_to_fields(client))};
    // The create must not overwrite: if the fresh id is already taken, the commit fails instead of
    // replacing the document.
    writes.front().precondition.exists = false;
    write_passengers(writes, path, passengers);
    TRY(commit(engine, std::move(writes), "save the client"));
    return ok({{"id", id}});
}

Reply update_client(Context& context) {
    TRY(required_string(context.body, "uid"));
    auto id = TRY(document_id_member(context.body, "clientId"));
    auto client = TRY(client_member(context.body));
    auto passengers = TRY(passengers_member(context.body, "passengers"));
    auto removed = TRY(passengers_member(context.body, "removedPassengers"));
    firestore::Engine& engine = context.services.engine();

    const std::string path =
        fmt::format("{}/{}", tenant_collection(context.principal.uid, "clients"), id);
    // Checking existence first makes a missing client a not-found error instead of a new document;
    // the set write then replaces the whole client.
    if (engine.find(path) == nullptr)
        return tl::unexpected(not_found("This client no longer exists"));
    std::vector<firestore::Write> writes{
        firestore::set_write(path, firestore::plain_to_fields(client))};
    for (const auto& passenger : removed) {
        // Deletes are queued before the passenger sets in the same batch, so removals and saves
        // land together.
        if (!passenger.contains("id") || !passenger.at("id").is_string()) continue;  // never stored
        writes.push_back(firestore::delete_write(
            fmt::format("{}/passengers/{}", path, passenger.at("id").get<std::string>())));
    }
    write_passengers(writes, path, passengers);
    TRY(commit(engine, std::move(writes), "save the client"));
    return ok({{"id", id}});
}

}  // namespace

std::vector<Endpoint> client_endpoints() {
    // Maps each method and route to its handler.
    return {{"POST", "clients", create_client}, {"PATCH", "clients", update_client}};
}

}  // namespace lc::api::resources
