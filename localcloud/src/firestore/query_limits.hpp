#pragma once
// Firestore's own bounds on a query's filters, checked when a query arrives so that no single
// request can make the server compare every document with tens of thousands of values.

#include <cstddef>
#include <tl/expected.hpp>

#include "firestore/query.hpp"
#include "firestore/status.hpp"

namespace lc::firestore {

inline constexpr std::size_t max_in_values = 30;      // IN and ARRAY_CONTAINS_ANY
inline constexpr std::size_t max_not_in_values = 10;  // NOT_IN
inline constexpr std::size_t max_disjunctions = 30;   // after normalising to OR of ANDs

// The number of conjunctions in the filter's disjunctive normal form (an IN or
// ARRAY_CONTAINS_ANY counts one per value), saturated just above max_disjunctions.
std::size_t count_disjunctions(const Filter& filter);

// Refuses a filter over Firestore's limits with Firestore's messages (INVALID_ARGUMENT).
tl::expected<void, Error> check_query_limits(const Filter& filter);

}  // namespace lc::firestore
