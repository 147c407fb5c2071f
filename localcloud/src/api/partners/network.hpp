#pragma once
// The partner network over the user directory: every account of the platform (companies,
// drivers, dispatchers) with its code and its own profile document users/{uid}. A relationship
// is mirrored on both accounts, always under the other account's uid as document id:
//
//   request   A: outgoing-user-requests/B   B: incoming-user-requests/A (readed false)
//   accept    both request documents go;   A: linked-users/B   B: linked-users/A
//   reject    B's incoming document stays with rejected true; A's outgoing document goes
//   unlink    both linked-users documents go
//   withdraw  A's outgoing and B's incoming documents go
//
// Each operation commits every document of both accounts (and the notification of the other
// account) in one batch. Documents are built from the directory, never from what a caller sent
// about the other account. Threading: io_context thread only, like every handler.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "api/framework.hpp"
#include "auth/accounts.hpp"
#include "firestore/documents.hpp"

namespace lc::api::partners {

// One account of the directory with its profile document's fields (plain JSON, {} when none).
struct Member {
    auth::Account account;
    nlohmann::json profile = nlohmann::json::object();

    const std::string& uid() const { return account.uid; }
    std::string code() const;
    std::string role() const;
    std::string subrole() const;
    // The name the other side reads first: first and last name, else the display name.
    std::string display_name() const;
};

class Network {
public:
    Network(firestore::Engine& engine, auth::Accounts& accounts) : engine_(engine), accounts_(accounts) {}

    // 404 when no enabled account has the uid.
    tl::expected<Member, ApiError> member(std::string_view uid);
    // An exact match of a unique code (any case) or an e-mail address (with "@"); nullopt when none.
    tl::expected<std::optional<Member>, ApiError> find(std::string_view query);

    // The account as a search returns it: auth {uid, email, displayName, customClaims}, profiles.
    nlohmann::json search_result(const Member& member) const;

    tl::expected<void, ApiError> send_request(std::string_view sender_uid, std::string_view receiver_uid,
                                              std::int64_t timestamp);
    tl::expected<void, ApiError> accept(std::string_view receiver_uid, std::string_view incoming_id,
                                        std::int64_t now);
    tl::expected<void, ApiError> reject(std::string_view receiver_uid, std::string_view incoming_id);
    tl::expected<void, ApiError> unlink(std::string_view uid, std::string_view linked_id, std::int64_t now);
    tl::expected<void, ApiError> withdraw(std::string_view sender_uid, std::string_view outgoing_id);

    // Whether `other` appears in any of the three relationship lists of `uid`.
    bool related(std::string_view uid, std::string_view other) const;
    bool linked(std::string_view uid, std::string_view other) const;

    // The driver's profile as the completeness checks read it: {uid, userProfile, fleet, areas}.
    nlohmann::json driver_validation_profile(const Member& driver) const;
    // The full shared profile, in sections (general, dmv, tlc, ... fleet, profiles).
    nlohmann::json shared_info(const Member& partner) const;
    // The company profiles of `uid` as relationship documents copy them: [{id, data, matchedAreas}].
    nlohmann::json company_profiles(std::string_view uid) const;

private:
    // What the other account's relationship document says about `member`.
    nlohmann::json descriptor(const Member& member) const;
    std::optional<nlohmann::json> relationship(std::string_view uid, std::string_view collection,
                                               std::string_view id) const;
    // The paths of `uid`'s documents in `collection` that concern `other` (its own id, or a
    // document whose `uid` member names it).
    std::vector<std::string> documents_about(std::string_view uid, std::string_view collection,
                                             std::string_view other) const;
    tl::expected<void, ApiError> commit(std::vector<firestore::Write> writes, std::string_view what);

    firestore::Engine& engine_;
    auth::Accounts& accounts_;
};

// users/{uid}/{collection}/{id}
std::string relationship_path(std::string_view uid, std::string_view collection, std::string_view id);

inline constexpr std::string_view incoming_collection = "incoming-user-requests";
inline constexpr std::string_view linked_collection = "linked-users";
inline constexpr std::string_view outgoing_collection = "outgoing-user-requests";

}  // namespace lc::api::partners
