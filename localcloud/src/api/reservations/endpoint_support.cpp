/*
 * Helpers the reservation endpoints call around their writes. They load the named reservation,
 * giving 404 when it is absent, and commit a write batch as the server, reporting a server failure
 * on error. They also log mails without failing the request and append an activity notice to a
 * batch before it is committed.
 */
#include "api/reservations/endpoint_support.hpp"

#include <fmt/format.h>

#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "services.hpp"

namespace lc::api::reservations {

using Engine = firestore::Engine;

std::string number_or_id(const nlohmann::json& reservation) {
    // When readable_text gives empty text, the document id is used instead.
    auto number = readable_text(reservation);
    return number.empty() ? text_member(reservation, "id") : number;
}

tl::expected<nlohmann::json, ApiError> stored_reservation(const Engine& engine,
                                                          const Context& context) {
    // The lookup is scoped to the signed-in principal's uid, so another company's reservation id
    // reads as missing and gets the same 404 text.
    auto stored = load_reservation(engine, context.principal.uid, context.param("id"));
    if (!stored) return tl::unexpected(not_found(std::string(unavailable_message)));
    return *stored;
}

tl::expected<void, ApiError> commit(Engine& engine, std::vector<firestore::Write> writes) {
    auto committed = engine.commit(std::move(writes), firestore::Caller::server_side());
    // The engine's error message goes along with the fixed text, so the caller can see why the
    // save failed.
    if (!committed)
        return tl::unexpected(
            server_failure("Unable to save the reservation", committed.error().message));
    return {};
}

void send_mails(Context& context, std::string_view reservation_id, const std::vector<Mail>& mails) {
    auto recorded = record_mails(context.services.database, context.services.project_id,
                                 context.principal.uid, reservation_id, mails, now_seconds());
    // A failed mail log is only written to the server log, and the request still succeeds.
    if (!recorded)
        context.services.log.error(
            fmt::format("[reservations] mail log failed: {}", recorded.error()));
}

void add_reservation_notice(std::vector<firestore::Write>& writes, const Context& context,
                            activity::ReservationEvent event, std::string_view id,
                            const nlohmann::json& readable_id) {
    // The readable id may be stored as an integer or as a string: 1001 becomes "1001", and any
    // other type gives an empty number in the notice.
    const std::string number = readable_id.is_number_integer()
                                   ? std::to_string(readable_id.get<std::int64_t>())
                                   : (readable_id.is_string() ? readable_id.get<std::string>() : "");
    // The notice is appended to writes, not committed here, so it lands in the same commit as the
    // change it reports.
    activity::add_notification(
        writes, context.principal.uid,
        activity::reservation_notice(event, id, number, context.principal.email),
        activity::now_millis());
}

}  // namespace lc::api::reservations
