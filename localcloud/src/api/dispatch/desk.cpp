/*
 * Loads one company's reservation together with its offer subcollection and the driver statuses,
 * and lets dispatch code change them in memory. Offer edits go through put_offer, move_offer and
 * delete_offer, which keep the `written_` and `deleted_` id lists in step, while set() collects
 * reservation members in `patch_`. commit() turns all of these into one atomic batch: offer
 * deletes, offer sets, a masked reservation update and the change notice. answer() then reports
 * what was stored.
 */
#include "api/dispatch/desk.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "api/dispatch/offer_document.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"

namespace lc::api::dispatch {

namespace {

using nlohmann::json;
namespace r = reservations;

// Lower case without spaces and hyphens: "Pre-assigned", "pre assigned" and "PreAssigned" agree.
std::string squeezed(std::string_view text) {
    std::string out;
    // Trimming comes before lower-casing, and tabs are dropped as well as spaces and hyphens, so
    // "On\thold" and " on-hold " both become "onhold".
    for (char c : r::lower_ascii(r::trimmed(text))) {
        if (c != ' ' && c != '-' && c != '\t') out += c;
    }
    return out;
}

// Offers live in an `offers` subcollection under the reservation document, keyed by the offer id.
std::string offer_path(std::string_view uid, std::string_view reservation_id,
                       std::string_view offer_id) {
    return fmt::format("{}/offers/{}", r::reservation_path(uid, reservation_id), offer_id);
}

}  // namespace

// All statuses of every type are kept; each lookup filters by type where it needs to.
StatusBook::StatusBook(const firestore::Engine& engine)
    : statuses_(r::load_collection(engine, "statuses")) {}

std::string StatusBook::id(std::string_view name) const {
    for (const auto& status : statuses_) {
        // Only driver-type statuses match. With a trip status and a driver status both named
        // "Unassigned", id("unassigned") returns the driver status's id.
        if (r::text_member(status, "type") == "driver" &&
            r::same_name(r::text_member(status, "name"), name))
            return r::text_member(status, "id");
    }
    // An unknown name passes through unchanged, so the caller stores the name itself as the
    // status.
    return std::string(name);
}

std::string StatusBook::label(const json& value) const {
    std::string name;
    if (value.is_object()) {
        // The first non-empty member wins: {"label": "Offered", "id": "x"} reads "Offered".
        for (const char* member : {"name", "label", "status", "slug", "id"}) {
            if (name.empty()) name = r::text_member(value, member);
        }
    } else if (value.is_string()) {
        name = value.get<std::string>();
        // A string is taken as a status id and swapped for that status's name. This lookup does
        // not filter by type; an unmatched string is kept as it is.
        for (const auto& status : statuses_) {
            if (r::text_member(status, "id") == name) {
                name = r::text_member(status, "name");
                break;
            }
        }
    }
    // For example, the id of a status named "Pre-assigned" resolves to that name, squeezes to
    // "preassigned" and comes back as "Pre assigned".
    const std::string key = squeezed(name);
    if (key == "assigned" || key == "assignedto") return "Assigned";
    if (key == "preassigned") return "Pre assigned";
    if (key == "onhold") return "On hold";
    if (key == "unassigned") return "Unassigned";
    if (key == "offered") return "Offered";
    if (key == "accepted") return "Accepted";
    // Any other name is returned trimmed. A value that is neither an object nor a string yields an
    // empty label.
    return r::trimmed(name);
}

json person_in_charge(const auth::Principal& principal) {
    std::string role;
    for (const char* name : {"activeRole", "role"}) {
        // `role.empty()` is checked first, so a string `activeRole` claim wins and `role` is only
        // the fallback.
        if (auto it = principal.claims.find(name);
            role.empty() && it != principal.claims.end() && it->is_string())
            role = *it;
    }
    std::string display;
    if (auto it = principal.claims.find("name"); it != principal.claims.end() && it->is_string())
        display = *it;
    // Without a string `name` claim, the email stands in as the display name.
    return {{"uid", principal.uid},
            {"email", principal.email},
            {"displayName", display.empty() ? principal.email : display},
            {"role", role}};
}

// `id_` is declared before `reservation_`, so it reads the id before the reservation is moved. The
// loaded reservation must carry an `id`, or at() throws.
Desk::Desk(firestore::Engine& engine, std::string uid, json reservation, std::vector<json> offers)
    : engine_(&engine),
      uid_(std::move(uid)),
      id_(reservation.at("id").get<std::string>()),
      reservation_(std::move(reservation)),
      offers_(std::move(offers)),
      statuses_(engine) {}

tl::expected<Desk, ApiError> Desk::open(firestore::Engine& engine, std::string uid,
                                        std::string_view reservation_id) {
    // A missing reservation and one outside this uid's path get the same 404 answer.
    auto reservation = r::load_reservation(engine, uid, reservation_id);
    if (!reservation) {
        return tl::unexpected(
            not_found("This reservation no longer exists or is unavailable to this company."));
    }
    auto offers = r::load_collection(
        engine, fmt::format("{}/offers", r::reservation_path(uid, reservation_id)));
    return Desk(engine, std::move(uid), std::move(*reservation), std::move(offers));
}

// A trip counts as TLC only when `dispatchingBaseSnapshot` is a non-empty object.
bool Desk::is_tlc_trip() const {
    auto it = reservation_.find("dispatchingBaseSnapshot");
    return it != reservation_.end() && it->is_object() && !it->empty();
}

std::optional<std::size_t> Desk::find_offer(const json& card) const {
    if (!card.is_object()) return std::nullopt;
    // Offer ids are matched first, so a card's `id` beats any identity field that happens to match
    // another offer.
    for (const char* member : {"id", "resOfferId"}) {
        const std::string key = r::text_member(card, member);
        if (key.empty()) continue;
        for (std::size_t i = 0; i < offers_.size(); ++i) {
            if (r::text_member(offers_[i], "id") == key) return i;
        }
    }
    // Each identity field is compared with the same member on the offer. The first non-empty field
    // that matches any offer decides the result.
    for (const char* member : {"uid", "userUid", "code", "email"}) {
        const std::string key = r::text_member(card, member);
        if (key.empty()) continue;
        for (std::size_t i = 0; i < offers_.size(); ++i) {
            if (r::text_member(offers_[i], member) == key) return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> Desk::find_offer_of(std::string_view driver_uid) const {
    for (std::size_t i = 0; i < offers_.size(); ++i) {
        // A driver's offer is normally keyed by the driver uid, so either member may match.
        if (r::text_member(offers_[i], "id") == driver_uid ||
            r::text_member(offers_[i], "uid") == driver_uid)
            return i;
    }
    return std::nullopt;
}

void Desk::put_offer(json offer) {
    // at() throws when the offer has no `id`.
    const std::string id = offer.at("id");
    // Re-writing an id queued for deletion cancels that delete, so the id is never both deleted
    // and written.
    std::erase(deleted_, id);
    if (std::find(written_.begin(), written_.end(), id) == written_.end()) written_.push_back(id);
    for (auto& existing : offers_) {
        if (r::text_member(existing, "id") == id) {
            existing = std::move(offer);
            return;
        }
    }
    offers_.push_back(std::move(offer));
}

void Desk::move_offer(std::size_t index, std::string_view status_name, const json& actor,
                      std::int64_t now) {
    // The offer is copied so that every change goes through put_offer and its id lands in
    // `written_`.
    json offer = offers_.at(index);
    const std::string status = statuses_.id(status_name);
    offer["status"] = status;
    if (offer.contains("driverStatus")) offer["driverStatus"] = status;
    // A missing or non-array timeline is replaced with an empty array before the entry is
    // appended.
    if (!offer.contains("timeline") || !offer["timeline"].is_array())
        offer["timeline"] = json::array();
    offer["timeline"].push_back({{"status", status}, {"userInCharge", actor}, {"timestamp", now}});
    put_offer(std::move(offer));
}

void Desk::delete_offer(std::size_t index) {
    const std::string id = r::text_member(offers_.at(index), "id");
    // An offer that was written and then deleted in the same request is only deleted on commit.
    std::erase(written_, id);
    if (std::find(deleted_.begin(), deleted_.end(), id) == deleted_.end()) deleted_.push_back(id);
    offers_.erase(offers_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Deleting from the back keeps each remaining index valid.
void Desk::delete_all_offers() {
    while (!offers_.empty()) delete_offer(offers_.size() - 1);
}

tl::expected<void, ApiError> Desk::commit(std::int64_t now) {
    std::vector<firestore::Write> writes;
    // Deletes are queued before sets. put_offer already removed from `deleted_` any id it
    // rewrites, so no id ends up in both.
    for (const auto& id : deleted_)
        writes.push_back(firestore::delete_write(offer_path(uid_, id_, id)));
    for (const auto& id : written_) {
        // A bad id returns 400 before anything is committed.
        if (!resources::is_document_id(id))
            return tl::unexpected(bad_request(fmt::format("\"{}\" cannot name an offer", id)));
        for (const auto& offer : offers_) {
            if (r::text_member(offer, "id") != id) continue;
            json stored = offer;
            stored.erase("id");
            writes.push_back(firestore::set_write(offer_path(uid_, id_, id),
                                                  firestore::plain_to_fields(stored)));
        }
    }
    int accepted = 0;
    for (const auto& offer : offers_) {
        // An offer's status falls back to `driverStatus`; either may hold an id or a name, and
        // label() resolves both.
        if (statuses_.label(offer.value("status", offer.value("driverStatus", json()))) ==
            "Accepted")
            ++accepted;
    }
    patch_["acceptedOffers"] = accepted;
    json embedded = json::array();
    for (const auto& offer : offers_) embedded.push_back(offer_summary(offer));
    // The embedded summaries are rebuilt from the whole offer list, so they match the
    // subcollection after every commit.
    patch_["offers"] = embedded;
    json fields_source = patch_;
    std::vector<firestore::FieldPath> mask;
    // Only the patched members plus `updatedAt` are in the mask; other reservation members are
    // left as stored.
    for (const auto& [member, value] : patch_.items()) mask.push_back({{member}});
    auto fields = firestore::plain_to_fields(fields_source);
    fields["updatedAt"] = firestore::timestamp_value({now, 0});
    mask.push_back({{"updatedAt"}});
    writes.push_back(firestore::update_write(r::reservation_path(uid_, id_), std::move(fields),
                                             std::move(mask)));
    // Only a reservation that still exists may be changed (a concurrent delete wins).
    writes.back().precondition.exists = true;
    r::add_change_notice(writes, uid_, id_, reservation_.value("readableId", json()), "offers",
                         now);
    // The limit is checked after the notice is added, so the notice write counts toward it too.
    if (writes.size() > firestore::max_writes_per_commit) {
        return tl::unexpected(bad_request("Too many offers change at once; send fewer recipients"));
    }
    auto committed = engine_->commit(std::move(writes), firestore::Caller::server_side());
    // On failure `patch_`, `written_` and `deleted_` are kept, and the in-memory offers stay as
    // edited.
    if (!committed) {
        return tl::unexpected(ApiError{
            500, fmt::format("Unable to save the dispatch change: {}", committed.error().message)});
    }
    // After success the local reservation mirrors the stored one, and the queues are emptied for
    // any later commit.
    for (const auto& [member, value] : patch_.items()) reservation_[member] = value;
    reservation_["updatedAt"] = now;
    deleted_.clear();
    written_.clear();
    patch_ = json::object();
    return {};
}

json Desk::answer() const {
    // The reservation is reread so the answer shows the stored values. The in-memory copy is used
    // only if the reread finds nothing.
    auto stored = r::load_reservation(*engine_, uid_, id_);
    return {{"reservation", stored ? *stored : reservation_}, {"offers", offers_}};
}

}  // namespace lc::api::dispatch
