/*
 * Turns a plain ledger into the update write for its reservation. The list is converted with
 * plain_to_fields, each numeric datetime is replaced by a timestamp, and the payment status is
 * worked out from the record holding its new ledger.
 */
#include "api/payments/ledger_store.hpp"

#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"

namespace lc::api::payments {

namespace {

using nlohmann::json;

// A plain `datetime` in seconds, or in milliseconds when it is that large, as a timestamp.
firestore::Value datetime_value(const json& datetime) {
    const double number = datetime.get<double>();
    // Values above 1e11 are taken as milliseconds, so 1.7e12 becomes 1.7e9 seconds while 1.7e9
    // stays as it is; fractions are dropped and nanos are 0.
    const auto seconds = static_cast<std::int64_t>(number > 1e11 ? number / 1000.0 : number);
    return firestore::timestamp_value({seconds, 0});
}

firestore::Value transactions_value(const json& transactions) {
    auto fields = firestore::plain_to_fields({{"transactions", transactions}});
    auto& values = fields["transactions"]["arrayValue"]["values"];
    // values lines up with transactions by index; entries without a numeric datetime keep their
    // converted value.
    for (std::size_t i = 0; i < transactions.size() && values.is_array(); ++i) {
        const auto& entry = transactions[i];
        if (!entry.is_object() || !entry.contains("datetime") || !entry["datetime"].is_number())
            continue;
        values[i]["mapValue"]["fields"]["datetime"] = datetime_value(entry["datetime"]);
    }
    return fields["transactions"];
}

}  // namespace

firestore::Write ledger_write(const firestore::Engine& engine, std::string_view uid,
                              json reservation, const json& transactions,
                              std::int64_t now_seconds) {
    const std::string id = reservation["id"];
    // The record gets the new ledger before payment_label reads it, so the status follows this
    // change; when there is no label or no matching status id, the stored paymentStatus is written
    // back unchanged.
    reservation["transactions"] = transactions;
    json status = reservation.value("paymentStatus", json());
    if (auto label = reservations::payment_label(reservation)) {
        if (auto status_id = reservations::status_id(engine, "payment", {*label}))
            status = *status_id;
    }
    firestore::Fields fields = firestore::plain_to_fields({{"paymentStatus", status}});
    fields["transactions"] = transactions_value(transactions);
    fields["updatedAt"] = firestore::timestamp_value({now_seconds, 0});
    // The mask names only these three fields, so the reservation's other members stay as stored.
    auto write = firestore::update_write(
        reservations::reservation_path(uid, id), std::move(fields),
        {firestore::FieldPath{{"transactions"}}, firestore::FieldPath{{"paymentStatus"}},
         firestore::FieldPath{{"updatedAt"}}});
    // The write fails when the reservation no longer exists, instead of creating a record that
    // holds only these three fields.
    write.precondition.exists = true;
    return write;
}

}  // namespace lc::api::payments
