/*
 * Keeps the partner network: resolving accounts, searching them, and writing the relationship
 * documents kept on both sides of a link. A Member joins a directory account with its users/{uid}
 * profile document, and its code, role and name prefer the account's claims over the profile. Each
 * relation is stored twice under users/{uid}/{collection}/{otherUid}: outgoing on the sender,
 * incoming on the receiver, and linked on both once accepted. Every change gathers its sets,
 * deletes, updates and one notice for the other account into a single vector committed once.
 * Lookups by the other account scan a whole collection and match on document id or stored "uid".
 */
#include "api/partners/network.hpp"

#include <fmt/format.h>


#include "api/activity/notifications.hpp"
#include "api/resources/tenant_documents.hpp"
#include "auth/random_text.hpp"
#include "firestore/path.hpp"
#include "text.hpp"
#include "try.hpp"

namespace lc::api::partners {

namespace {

using nlohmann::json;
namespace res = resources;

// Null, an empty string, an empty array and an empty object count as absent. Any number or
// boolean, even 0 or false, counts as present.
bool present(const json& value) {
    if (value.is_null()) return false;
    if (value.is_string()) return !value.get<std::string>().empty();
    if (value.is_array() || value.is_object()) return !value.empty();
    return true;
}

// Copies the present members of `from` into `to`, each under its own name.
void copy_members(json& to, const json& from, std::initializer_list<const char*> members) {
    for (const char* member : members) {
        if (auto it = from.find(member); it != from.end() && present(*it)) to[member] = *it;
    }
}

const ApiError& request_gone() {
    static const ApiError error = not_found("This enrollment request no longer exists.");
    return error;
}

// The other account's notice of a linking event (type "user-linking", opened at /partners), in
// the feed's one notice form.
firestore::Write linking_notice(std::string_view uid, const Member& actor, const std::string& message) {
    // add_notification appends to a scratch vector. Only its first write is returned, so the
    // caller can add it to its own batch.
    activity::Notice notice;
    notice.type = "user-linking";
    notice.type_label = "Partner network";
    notice.message = message;
    notice.user_email = actor.account.email;
    std::vector<firestore::Write> writes;
    activity::add_notification(writes, uid, notice, activity::now_millis());
    return std::move(writes.front());
}

}  // namespace

// For example, ("u1", incoming_collection, "u2") gives "users/u1/{incoming}/u2", the document in
// u1's account about u2.
std::string relationship_path(std::string_view uid, std::string_view collection, std::string_view id) {
    return fmt::format("users/{}/{}/{}", uid, collection, id);
}

// The account's claims win, and the profile document's "code" is used only when the claim is
// absent or empty.
std::string Member::code() const {
    const auto& claims = account.custom_claims;
    if (auto code = text_member(claims, "code"); !code.empty()) return code;
    return text_member(profile, "code");
}

std::string Member::role() const {
    const auto& claims = account.custom_claims;
    for (const char* member : {"activeRole", "role"}) {
        if (auto role = text_member(claims, member); !role.empty()) return role;
    }
    return text_member(profile, "role");
}

std::string Member::subrole() const {
    const auto& claims = account.custom_claims;
    for (const char* member : {"activeSubrole", "subrole"}) {
        if (auto subrole = text_member(claims, member); !subrole.empty()) return subrole;
    }
    return text_member(profile, "subrole");
}

// Profile first and last names give "Ann Lee". Otherwise the first non-empty of the account
// display name, the profile "displayName" and the first name alone is used. Failing all of these,
// the e-mail is returned.
std::string Member::display_name() const {
    const std::string first = text_member(profile, "firstName");
    const std::string last = text_member(profile, "lastName");
    if (!first.empty() && !last.empty()) return first + " " + last;
    for (const std::string& name : {account.display_name, text_member(profile, "displayName"), first}) {
        if (!name.empty()) return name;
    }
    return account.email;
}

tl::expected<Member, ApiError> Network::member(std::string_view uid) {
    // An id that is not a valid document id, an unknown uid and a disabled account all give the
    // same not-found error. Only a directory read error is a server failure.
    if (!res::is_document_id(uid)) return tl::unexpected(not_found("No partner account has this id."));
    auto account = accounts_.find_by_uid(uid);
    if (!account) return tl::unexpected(server_failure("Unable to read the account directory", account.error()));
    if (!*account || (*account)->disabled)
        return tl::unexpected(not_found("No partner account has this id."));
    Member found{std::move(**account)};
    // Without a profile document, `profile` keeps its default value and the name getters fall back
    // to account fields.
    if (auto document = engine_.get("users/" + found.uid())) found.profile = res::plain_of_fields(document->fields);
    return found;
}

tl::expected<std::optional<Member>, ApiError> Network::find(std::string_view query) {
    std::optional<std::string> uid;
    // Any '@' makes the query an e-mail, looked up after normalise_email. Anything else is matched
    // case-insensitively against each account's claim "code" only, and the first match wins.
    if (query.find('@') != std::string_view::npos) {
        auto account = accounts_.find_by_email(auth::normalise_email(query));
        if (!account) return tl::unexpected(server_failure("Unable to read the account directory", account.error()));
        if (*account) uid = (*account)->uid;
    } else {
        // Codes are few per account and the directory is small: a scan is enough here.
        auto all = accounts_.list();
        if (!all) return tl::unexpected(server_failure("Unable to read the account directory", all.error()));
        const std::string wanted = upper_ascii(std::string(query));
        for (const auto& account : *all) {
            if (upper_ascii(text_member(account.custom_claims, "code")) == wanted) {
                uid = account.uid;
                break;
            }
        }
    }
    if (!uid) return std::nullopt;
    auto found = member(*uid);
    if (!found) {
        // An account matched but then found disabled or invalid reads as "no result", like no
        // match at all. Other errors are passed on.
        if (found.error().status == 404) return std::optional<Member>();
        return tl::unexpected(found.error());
    }
    return std::optional<Member>(std::move(*found));
}

// Each company profile of the account keeps name, displayName, phones, timeZone and its address's
// formatted_address. It also carries summaries of its "areas" subcollection, where an area with
// neither name nor formatted_address is dropped.
json Network::company_profiles(std::string_view uid) const {
    json profiles = json::array();
    for (const auto& document : engine_.list(res::tenant_collection(uid, "company-profiles"))) {
        const json stored = res::plain_of_fields(document.fields);
        json data = json::object();
        copy_members(data, stored, {"name", "displayName", "phones", "timeZone"});
        if (auto address = stored.find("address"); address != stored.end() && address->is_object())
            copy_members(data, *address, {"formatted_address"});
        json areas = json::array();
        for (const auto& area : engine_.list(std::string(document.path) + "/areas")) {
            const json fields = res::plain_of_fields(area.fields);
            json summary = json::object();
            copy_members(summary, fields, {"name", "formatted_address"});
            if (!summary.empty()) areas.push_back(std::move(summary));
        }
        profiles.push_back({{"id", std::string(firestore::document_id_of(document.path))},
                            {"data", std::move(data)},
                            {"matchedAreas", std::move(areas)}});
    }
    return profiles;
}

// Only role, subrole and code claims are exposed. Each profile is cut to its name, defaulting to
// "", and loses its areas.
json Network::search_result(const Member& member) const {
    json claims = json::object();
    copy_members(claims, member.account.custom_claims,
                 {"activeRole", "role", "roles", "activeSubrole", "subrole", "code"});
    json profiles = company_profiles(member.uid());
    for (auto& profile : profiles) {
        // A search shows who the account is, not how to reach it.
        profile["data"] = {{"name", profile["data"].value("name", json(""))}};
        profile.erase("matchedAreas");
    }
    return {{"auth",
             {{"uid", member.uid()},
              {"email", member.account.email},
              {"displayName", member.display_name()},
              {"customClaims", std::move(claims)}}},
            {"profiles", std::move(profiles)}};
}

// The record stored on the other account's relationship documents. "name" falls back to the
// display name only when both profile names are empty.
json Network::descriptor(const Member& member) const {
    json entry = {{"uid", member.uid()},
                  {"email", member.account.email},
                  {"displayName", member.display_name()},
                  {"code", member.code()},
                  {"role", member.role()},
                  {"subrole", member.subrole()}};
    const std::string first = text_member(member.profile, "firstName");
    const std::string last = text_member(member.profile, "lastName");
    if (!first.empty()) entry["name"] = first;
    if (!last.empty()) entry["lastname"] = last;
    if (first.empty() && last.empty()) entry["name"] = member.display_name();
    entry["phones"] = member.profile.value("phones", json::array());
    entry["areas"] = member.profile.value("areas", json::array());
    copy_members(entry, member.profile, {"fleet", "validationPercent"});
    entry["profiles"] = company_profiles(member.uid());
    return entry;
}

std::optional<json> Network::relationship(std::string_view uid, std::string_view collection,
                                          std::string_view id) const {
    // An invalid id reads as missing rather than as an error.
    if (!res::is_document_id(id)) return std::nullopt;
    auto document = engine_.get(relationship_path(uid, collection, id));
    if (!document) return std::nullopt;
    json record = res::plain_of_fields(document->fields);
    // A record without "uid" gets the document id. Callers read the other account's uid from this
    // field, and the id is that uid when the document was written by this class.
    if (text_member(record, "uid").empty()) record["uid"] = std::string(id);
    return record;
}

// Scans the whole collection and keeps documents whose id or stored "uid" equals `other`. There
// can be more than one, and callers delete or check them all.
std::vector<std::string> Network::documents_about(std::string_view uid, std::string_view collection,
                                                  std::string_view other) const {
    std::vector<std::string> paths;
    for (const auto& document : engine_.list(res::tenant_collection(uid, collection))) {
        if (firestore::document_id_of(document.path) == other ||
            text_member(res::plain_of_fields(document.fields), "uid") == other)
            paths.emplace_back(document.path);
    }
    return paths;
}

bool Network::related(std::string_view uid, std::string_view other) const {
    for (auto collection : {incoming_collection, linked_collection, outgoing_collection}) {
        if (!documents_about(uid, collection, other).empty()) return true;
    }
    return false;
}

bool Network::linked(std::string_view uid, std::string_view other) const {
    return !documents_about(uid, linked_collection, other).empty();
}

tl::expected<void, ApiError> Network::commit(std::vector<firestore::Write> writes, std::string_view what) {
    return res::commit(engine_, std::move(writes), what);
}

// The checks run in order: not self, both accounts enabled, not already linked, no outgoing
// request already waiting, no unrejected request from the receiver. A request the receiver
// rejected does not block sending again.
tl::expected<void, ApiError> Network::send_request(std::string_view sender_uid, std::string_view receiver_uid,
                                                   std::int64_t timestamp) {
    if (sender_uid == receiver_uid)
        return tl::unexpected(bad_request("You cannot send an enrollment request to your own account."));
    auto sender = TRY(member(sender_uid));
    auto receiver = TRY(member(receiver_uid));
    if (linked(sender_uid, receiver_uid))
        return tl::unexpected(conflict("This partner is already linked to your account."));
    if (!documents_about(sender_uid, outgoing_collection, receiver_uid).empty())
        return tl::unexpected(conflict("An enrollment request to this partner is already waiting."));
    for (const auto& path : documents_about(sender_uid, incoming_collection, receiver_uid)) {
        auto waiting = engine_.get(path);
        if (waiting && res::plain_of_fields(waiting->fields).value("rejected", false) != true)
            return tl::unexpected(conflict("This partner has already sent you a request: accept it instead."));
    }
    json outgoing = descriptor(receiver);
    outgoing.update({{"timestamp", timestamp}, {"readed", true}});
    json incoming = descriptor(sender);
    // A request sent again after a rejection replaces the rejected one.
    incoming.update({{"timestamp", timestamp}, {"readed", false}, {"rejected", false}});
    std::vector<firestore::Write> writes;
    writes.push_back(firestore::set_write(relationship_path(sender_uid, outgoing_collection, receiver_uid),
                                          firestore::plain_to_fields(outgoing)));
    writes.push_back(firestore::set_write(relationship_path(receiver_uid, incoming_collection, sender_uid),
                                          firestore::plain_to_fields(incoming)));
    writes.push_back(linking_notice(receiver_uid, sender,
                                    fmt::format("{} sent you an enrollment request.", sender.display_name())));
    return commit(std::move(writes), "send the enrollment request");
}

// The sender is taken from the request's own "uid". A sender that fails to load for any reason is
// reported as no longer existing, and nothing is written.
tl::expected<void, ApiError> Network::accept(std::string_view receiver_uid, std::string_view incoming_id,
                                             std::int64_t now) {
    auto request = relationship(receiver_uid, incoming_collection, incoming_id);
    if (!request) return tl::unexpected(request_gone());
    const std::string sender_uid = text_member(*request, "uid");
    auto receiver = TRY(member(receiver_uid));
    auto sender = member(sender_uid);
    if (!sender) return tl::unexpected(not_found("The account that sent this request no longer exists."));
    std::vector<firestore::Write> writes;
    // The incoming document and every outgoing copy on the sender's side are deleted in the same
    // batch that writes both linked documents. A half-accepted state is therefore never committed.
    writes.push_back(firestore::delete_write(relationship_path(receiver_uid, incoming_collection, incoming_id)));
    for (const auto& path : documents_about(sender_uid, outgoing_collection, receiver_uid))
        writes.push_back(firestore::delete_write(path));
    json mine = descriptor(*sender);
    mine.update({{"timestamp", now}, {"readed", true}});
    json theirs = descriptor(receiver);
    // Each linked record describes the other account. Only the sender's copy starts unread,
    // because only the sender is told.
    theirs.update({{"timestamp", now}, {"readed", false}});
    writes.push_back(firestore::set_write(relationship_path(receiver_uid, linked_collection, sender_uid),
                                          firestore::plain_to_fields(mine)));
    writes.push_back(firestore::set_write(relationship_path(sender_uid, linked_collection, receiver_uid),
                                          firestore::plain_to_fields(theirs)));
    writes.push_back(linking_notice(
        sender_uid, receiver, fmt::format("{} accepted your enrollment request.", receiver.display_name())));
    return commit(std::move(writes), "accept the enrollment request");
}

tl::expected<void, ApiError> Network::reject(std::string_view receiver_uid, std::string_view incoming_id) {
    auto request = relationship(receiver_uid, incoming_collection, incoming_id);
    if (!request) return tl::unexpected(request_gone());
    // A rejection marks the request instead of deleting it. A later send_request overwrites it
    // with "rejected": false.
    if (request->value("rejected", false) == true)
        return tl::unexpected(conflict("This enrollment request was already rejected."));
    std::vector<firestore::Write> writes;
    writes.push_back(firestore::update_write(relationship_path(receiver_uid, incoming_collection, incoming_id),
                                             firestore::plain_to_fields({{"rejected", true}}),
                                             {firestore::FieldPath{{"rejected"}}}));
    // The precondition makes the whole batch fail if the incoming document was removed after it
    // was read, instead of creating a bare {rejected: true} document.
    writes.back().precondition.exists = true;
    for (const auto& path : documents_about(text_member(*request, "uid"), outgoing_collection, receiver_uid))
        writes.push_back(firestore::delete_write(path));
    return commit(std::move(writes), "reject the enrollment request");
}

tl::expected<void, ApiError> Network::unlink(std::string_view uid, std::string_view linked_id, std::int64_t now) {
    auto link = relationship(uid, linked_collection, linked_id);
    if (!link) return tl::unexpected(not_found("This partner is no longer linked to your account."));
    const std::string other = text_member(*link, "uid");
    std::vector<firestore::Write> writes;
    writes.push_back(firestore::delete_write(relationship_path(uid, linked_collection, linked_id)));
    for (const auto& path : documents_about(other, linked_collection, uid))
        writes.push_back(firestore::delete_write(path));
    // The notice is added only when the caller's own account loads and the partner's uid is a
    // valid id. The two deletions are committed either way.
    if (auto self = member(uid); self && res::is_document_id(other))
        writes.push_back(linking_notice(other, *self, fmt::format("{} unlinked your accounts.", self->display_name())));
    return commit(std::move(writes), "unlink the partner");
}

// Deletes the caller's outgoing record and every incoming record about the caller on the
// receiver's side, including one already rejected. No notice is sent.
tl::expected<void, ApiError> Network::withdraw(std::string_view sender_uid, std::string_view outgoing_id) {
    auto request = relationship(sender_uid, outgoing_collection, outgoing_id);
    if (!request) return tl::unexpected(request_gone());
    std::vector<firestore::Write> writes;
    writes.push_back(firestore::delete_write(relationship_path(sender_uid, outgoing_collection, outgoing_id)));
    for (const auto& path : documents_about(text_member(*request, "uid"), incoming_collection, sender_uid))
        writes.push_back(firestore::delete_write(path));
    return commit(std::move(writes), "delete the enrollment request");
}

json Network::driver_validation_profile(const Member& driver) const {
    const json& profile = driver.profile;
    // A stored "general" that is not an object is replaced by an empty one. Default keys then fill
    // only the absent values.
    json general = profile.value("general", json::object());
    if (!general.is_object()) general = json::object();
    const json phones = profile.value("phones", json::array());
    // "phone" is the first element of "phones" when that is a non-empty array, and "" otherwise.
    json defaults = {{"name", text_member(profile, "firstName")},
                     {"lastname", text_member(profile, "lastName")},
                     {"email", driver.account.email},
                     {"phone", phones.is_array() && !phones.empty() ? phones[0] : json("")},
                     {"displayName", driver.display_name()}};
    for (auto& [key, value] : defaults.items()) {
        if (!present(general.value(key, json()))) general[key] = value;
    }
    json user_profile = {{"general", std::move(general)}};
    copy_members(user_profile, profile, {"vehicles", "dmv", "tlc", "taxInfo"});
    return {{"uid", driver.uid()},
            {"userProfile", std::move(user_profile)},
            {"fleet", profile.value("fleet", json::array())},
            {"areas", profile.value("areas", json::array())}};
}

json Network::shared_info(const Member& partner) const {
    const json& profile = partner.profile;
    json general = profile.value("general", json::object());
    if (!general.is_object()) general = json::object();
    const std::string first = text_member(profile, "firstName");
    const std::string last = text_member(profile, "lastName");
    // Here only missing keys are filled. An empty string already stored in "general" is kept,
    // unlike in driver_validation_profile, which also replaces empty values.
    if (!first.empty() && !general.contains("name")) general["name"] = first;
    if (!last.empty() && !general.contains("lastname")) general["lastname"] = last;
    if (!general.contains("displayName")) general["displayName"] = partner.display_name();
    if (!general.contains("email")) general["email"] = partner.account.email;
    copy_members(general, profile, {"phones"});
    json info = {{"uid", partner.uid()},
                 {"email", partner.account.email},
                 {"code", partner.code()},
                 {"role", partner.role()},
                 {"displayName", partner.display_name()},
                 {"general", std::move(general)}};
    copy_members(info, profile, {"dmv", "tlc", "otherLicenses", "taxInfo", "areas", "fleet"});
    // "profiles" is left out entirely when the partner has no company profile.
    if (json profiles = company_profiles(partner.uid()); !profiles.empty()) info["profiles"] = std::move(profiles);
    return info;
}

}  // namespace lc::api::partners
