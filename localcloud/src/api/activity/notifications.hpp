#pragma once
// The notices the platform writes into a company's users/{uid}/notifications feed when
// something happens to its reservations, partner links or records. The workspace reads the feed
// live and may change only the read and dismissed flags (see the document store's rules); every
// other member is written here, with server rights, in the same batch as the change it reports.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "firestore/write.hpp"

namespace lc::api::activity {

struct Notice {
    std::string type;        // "reservation", "user-linking", "client", "vehicle", ...
    std::string type_label;  // shown beside the message ("Reservation updated")
    std::string message;
    std::string user_email;  // the account the notice is about; empty when none
    // Ids the workspace follows to the record (reservationId, clientId, entityType, ...).
    nlohmann::json targets = nlohmann::json::object();
};

// Appends the write of one new unread notice to `writes`, created at `at_millis`.
void add_notification(std::vector<firestore::Write>& writes, std::string_view tenant_uid,
                      const Notice& notice, std::int64_t at_millis);

// A reservation of the company was created, updated, cancelled or deleted.
enum class ReservationEvent { Created, Updated, Cancelled, Deleted };
Notice reservation_notice(ReservationEvent event, std::string_view reservation_id,
                          std::string_view readable_number, std::string_view actor_email);

// Partner linking: `other_email` sent a request, accepted, rejected, unlinked or withdrew.
// Partner endpoints call this for the account on the other side of the action.
enum class LinkingEvent { RequestReceived, Accepted, Rejected, Unlinked, Withdrawn };
Notice user_linking_notice(LinkingEvent event, std::string_view other_email);

std::int64_t now_millis();

}  // namespace lc::api::activity

namespace lc {
struct Services;
}

namespace lc::api::activity {

// DELETE /__tovra/test/activity {tenantUid}: removes the company's notifications and docs-library
// entries, so a test can start from an empty feed and library on a seeded company.
void register_test_hooks(Services& services);

}  // namespace lc::api::activity
