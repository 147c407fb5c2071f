#pragma once
// Payment examples for the demo company, written after its reservations: saved test cards for
// three clients, and a few reservations whose ledgers show every kind of entry the payment
// views handle (card, cash, check and invoice collects, partial and full refunds, a deleted
// manual record, and an overpayment that leaves the client in credit).

#include <cstdint>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "firestore/documents.hpp"

namespace lc::cli {

struct SeededPayments {
    std::size_t saved_cards = 0;
    // "#1042 card payment with a partial refund", ... for the seed's summary.
    std::vector<std::string> examples;
};

// Single-threaded (the seed command).
tl::expected<SeededPayments, std::string> seed_payments(firestore::Engine& engine,
                                                        const std::string& company_uid,
                                                        std::int64_t now_seconds);

}  // namespace lc::cli
