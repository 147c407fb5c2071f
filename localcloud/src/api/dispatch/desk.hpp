#pragma once
// One reservation's dispatch state as the dispatch endpoints and test hooks change it: the
// reservation record, its offer documents and the driver statuses, loaded once per request;
// changes are collected and committed in one batch with the live-api-changes notice.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "api/framework.hpp"
#include "firestore/documents.hpp"

namespace lc::api::dispatch {

// The driver statuses of the global `statuses` list.
class StatusBook {
  public:
    explicit StatusBook(const firestore::Engine& engine);
    // The id of the driver status with that name (trimmed, any case), else the name itself.
    std::string id(std::string_view name) const;
    // The canonical label of a stored status (id, name or object): "Assigned", "Pre assigned",
    // "On hold", "Unassigned", "Offered", "Accepted", or the status's own name.
    std::string label(const nlohmann::json& value) const;

  private:
    std::vector<nlohmann::json> statuses_;
};

// Who acts, as offer timelines name them.
nlohmann::json person_in_charge(const auth::Principal& principal);

class Desk {
  public:
    // The signed-in company's reservation; 404 when it has none with that id.
    static tl::expected<Desk, ApiError> open(firestore::Engine& engine, std::string uid,
                                             std::string_view reservation_id);

    const nlohmann::json& reservation() const { return reservation_; }
    const std::vector<nlohmann::json>& offers() const { return offers_; }
    const StatusBook& statuses() const { return statuses_; }
    const std::string& uid() const { return uid_; }
    const std::string& id() const { return id_; }
    bool is_tlc_trip() const;

    // The offer a workspace card names (its `id`, else `resOfferId`, `uid`, `userUid`, `code`,
    // `email`); nullopt when the reservation has no such offer.
    std::optional<std::size_t> find_offer(const nlohmann::json& card) const;
    std::optional<std::size_t> find_offer_of(std::string_view driver_uid) const;

    // Changes, applied on commit().
    void set(const std::string& member, nlohmann::json value) { patch_[member] = std::move(value); }
    // Writes (or replaces) an offer document; `offer` carries its `id`.
    void put_offer(nlohmann::json offer);
    // Sets an offer's status (a driver status name) and appends it to its timeline.
    void move_offer(std::size_t index, std::string_view status_name, const nlohmann::json& actor,
                    std::int64_t now);
    void delete_offer(std::size_t index);
    void delete_all_offers();

    // Commits the offers and the reservation (with `acceptedOffers` recounted, the embedded
    // `offers` kept in step and `updatedAt`) and the "offers" notice, atomically.
    tl::expected<void, ApiError> commit(std::int64_t now);
    // The reservation and its offers as stored after commit(), as the answers carry them.
    nlohmann::json answer() const;

  private:
    Desk(firestore::Engine& engine, std::string uid, nlohmann::json reservation,
         std::vector<nlohmann::json> offers);

    firestore::Engine* engine_;
    std::string uid_;
    std::string id_;
    nlohmann::json reservation_;
    std::vector<nlohmann::json> offers_;  // current state, plain with `id`
    std::vector<std::string> deleted_;
    std::vector<std::string> written_;
    StatusBook statuses_;
    nlohmann::json patch_ = nlohmann::json::object();
};

}  // namespace lc::api::dispatch
