#pragma once
// What the reservation endpoint groups share: the stored reservation a request names, the
// commit of its writes, and the mail log written after a save.

#include <string>
#include <string_view>
#include <vector>

#include "api/activity/notifications.hpp"
#include "api/framework.hpp"
#include "api/reservations/mails.hpp"
#include "firestore/documents.hpp"

namespace lc::api::reservations {

inline constexpr std::string_view unavailable_message =
    "This reservation no longer exists or is unavailable to this company.";

// The reservation's readable number, or its id when it has none.
std::string number_or_id(const nlohmann::json& reservation);

// The signed-in company's reservation named by the path's {id}, or 404.
tl::expected<nlohmann::json, ApiError> stored_reservation(const firestore::Engine& engine,
                                                          const Context& context);

tl::expected<void, ApiError> commit(firestore::Engine& engine,
                                    std::vector<firestore::Write> writes);

// Mails are logged after the reservation is saved; a failure to log one must not turn a saved
// reservation into a reported failure.
void send_mails(Context& context, std::string_view reservation_id, const std::vector<Mail>& mails);

// The company's activity feed hears of every reservation change, in the change's own batch.
void add_reservation_notice(std::vector<firestore::Write>& writes, const Context& context,
                            activity::ReservationEvent event, std::string_view id,
                            const nlohmann::json& readable_id);

}  // namespace lc::api::reservations
