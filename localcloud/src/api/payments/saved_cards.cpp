/*
 * Builds the path of a client's saved cards and lists those cards with the default first and,
 * within each group, the newest first. It also produces the writes that make one payment method
 * the client's default. save_default_card reads the current collection, so the un-default updates
 * and the new card's set come back in one list for the caller to commit.
 */
#include "api/payments/saved_cards.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "api/reservations/tenant_data.hpp"

namespace lc::api::payments {

std::string saved_cards_path(std::string_view uid, std::string_view client_id) {
    return fmt::format("users/{}/clients/{}/payment-methods", uid, client_id);
}

std::vector<nlohmann::json> saved_cards(const firestore::Engine& engine, std::string_view uid,
                                        std::string_view client_id) {
    // save_default_card reads the "id" member of each loaded card to address its update, so the
    // cards it loads must carry one.
    auto cards = reservations::load_collection(engine, saved_cards_path(uid, client_id));
    // Only a JSON boolean true counts as default. The stable sort keeps load order among cards
    // with the same flag and the same createdAt.
    std::stable_sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
        const bool a_default = a.value("default", false) == true;
        const bool b_default = b.value("default", false) == true;
        if (a_default != b_default) return a_default;
        // This orders newest first, so createdAt 200 sorts before 100. A card without createdAt is
        // compared as 0 and falls to the end of its group.
        return a.value("createdAt", nlohmann::json(0)) > b.value("createdAt", nlohmann::json(0));
    });
    return cards;
}

std::vector<firestore::Write> save_default_card(const firestore::Engine& engine,
                                                std::string_view uid, std::string_view client_id,
                                                const standins::cards::PaymentMethod& method,
                                                std::string_view merchant_id,
                                                std::int64_t now_seconds) {
    const std::string path = saved_cards_path(uid, client_id);
    std::vector<firestore::Write> writes;
    for (const auto& card : reservations::load_collection(engine, path)) {
        // If `method` is already the stored default, it also gets this update, but the set write
        // appended after it puts default back to true.
        if (card.value("default", false) != true) continue;
        // The mask names only "default", so the card's other fields stay as they are.
        writes.push_back(firestore::update_write(
            fmt::format("{}/{}", path, card["id"].get<std::string>()),
            firestore::plain_to_fields({{"default", false}}), {firestore::FieldPath{{"default"}}}));
    }
    auto fields = firestore::plain_to_fields(
        {{"merchantPaymentMethodId", method.id},
         {"brand", method.brand},
         {"last4", method.last4},
         {"expMonth", method.exp_month},
         {"expYear", method.exp_year},
         {"default", true},
         {"merchant", std::string(merchant_id)},
         {"testOutcome", std::string(standins::cards::outcome_name(method.outcome))}});
    // createdAt is stored as a timestamp with zero nanoseconds rather than as a plain number.
    fields["createdAt"] = firestore::timestamp_value({now_seconds, 0});
    // The set is appended last, after every un-default update, and replaces any earlier document
    // stored under method.id.
    writes.push_back(
        firestore::set_write(fmt::format("{}/{}", path, method.id), std::move(fields)));
    return writes;
}

}  // namespace lc::api::payments
