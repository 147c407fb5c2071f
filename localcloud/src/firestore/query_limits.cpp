/*
 * Enforces per-list and disjunction limits on a parsed filter tree. check_query_limits first walks
 * the tree with check_lists, refusing an IN or ARRAY_CONTAINS_ANY over max_in_values or a NOT_IN
 * over max_not_in_values. It then measures the disjunctive normal form with count_disjunctions.
 * Counts saturate just above max_disjunctions, so products of wide lists stay bounded and still
 * compare as too many.
 */
#include "firestore/query_limits.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace lc::firestore {
namespace {

// One above the limit: any count that reaches it is already a refusal, so the arithmetic stops
// growing there.
constexpr std::size_t saturated = max_disjunctions + 1;

// Anything lacking an arrayValue object with a values array counts as size zero.
std::size_t list_size(const Value& value) {
    const auto array = value.find("arrayValue");
    if (array == value.end() || !array->is_object()) return 0;
    const auto values = array->find("values");
    return values != array->end() && values->is_array() ? values->size() : 0;
}

tl::expected<void, Error> check_lists(const Filter& filter) {
    if (filter.op == FilterOp::And || filter.op == FilterOp::Or) {
        for (const auto& child : filter.children) {
            if (auto checked = check_lists(child); !checked) return checked;
        }
        return {};
    }
    const std::size_t size = list_size(filter.value);
    if (filter.op == FilterOp::In && size > max_in_values) {
        return tl::unexpected(invalid_argument(
            fmt::format("'IN' supports up to {} comparison values.", max_in_values)));
    }
    if (filter.op == FilterOp::ArrayContainsAny && size > max_in_values) {
        return tl::unexpected(invalid_argument(fmt::format(
            "'ARRAY_CONTAINS_ANY' supports up to {} comparison values.", max_in_values)));
    }
    if (filter.op == FilterOp::NotIn && size > max_not_in_values) {
        return tl::unexpected(invalid_argument(
            fmt::format("'NOT_IN' supports up to {} comparison values.", max_not_in_values)));
    }
    return {};
}

}  // namespace

// Or sums its children and And multiplies them. Example: AND of an IN with 5 values and an IN with
// 7 gives 35, clamped to 31 and refused, while OR of the same two gives 12.
std::size_t count_disjunctions(const Filter& filter) {
    switch (filter.op) {
        case FilterOp::Or: {
            std::size_t sum = 0;
            for (const auto& child : filter.children)
                sum = std::min(saturated, sum + count_disjunctions(child));
            // An Or with no children still counts as one conjunction.
            return std::max<std::size_t>(sum, 1);
        }
        case FilterOp::And: {
            std::size_t product = 1;
            for (const auto& child : filter.children) {
                product = std::min(saturated, product * count_disjunctions(child));
            }
            return product;
        }
        case FilterOp::In:
        case FilterOp::ArrayContainsAny:
            // An empty or missing list still counts as 1, so it never zeroes an And product.
            return std::clamp<std::size_t>(list_size(filter.value), 1, saturated);
        default:
            return 1;
    }
}

tl::expected<void, Error> check_query_limits(const Filter& filter) {
    if (auto checked = check_lists(filter); !checked) return checked;
    if (count_disjunctions(filter) > max_disjunctions) {
        return tl::unexpected(invalid_argument(fmt::format(
            "Invalid Query. The query's disjunctive normal form has more than {} disjunctions.",
            max_disjunctions)));
    }
    return {};
}

}  // namespace lc::firestore
