#pragma once
// Structured queries over one collection with Firestore's semantics: filters match only values
// of the filter value's type (except != and not-in), a document lacking an ordered field is
// left out, and ties (and unordered results) fall back to document-name order in the direction
// of the last explicit order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "firestore/document.hpp"
#include "firestore/path.hpp"
#include "firestore/status.hpp"
#include "firestore/value.hpp"

namespace lc::firestore {

enum class FilterOp {
    Equal,
    NotEqual,
    LessThan,
    LessThanOrEqual,
    GreaterThan,
    GreaterThanOrEqual,
    ArrayContains,
    In,
    ArrayContainsAny,
    NotIn,
    IsNull,
    IsNan,
    IsNotNull,
    IsNotNan,
    And,
    Or,
};

struct Filter {
    FilterOp op = FilterOp::And;
    FieldPath field;               // field and unary filters
    Value value;                   // field filters
    std::vector<Filter> children;  // And / Or
};

struct OrderBy {
    FieldPath field;
    bool descending = false;
};

struct Bound {
    std::vector<Value> values;
    bool before = true;  // startAt / endBefore when true; startAfter / endAt when false
};

struct Query {
    std::string parent;  // relative; "" for the root
    std::string collection_id;
    // A collection-group query: every collection named collection_id at any depth under parent.
    bool all_descendants = false;
    std::optional<Filter> where;
    std::vector<OrderBy> order_by;  // complete: always ends with __name__
    std::optional<Bound> start_at;
    std::optional<Bound> end_at;
    std::int64_t offset = 0;
    std::optional<std::int64_t> limit;

    std::string collection_path() const {
        return parent.empty() ? collection_id : parent + "/" + collection_id;
    }
    // Whether documents of the collection at this relative path can be among the results.
    bool covers(std::string_view collection) const {
        if (!all_descendants) return collection == collection_path();
        const auto slash = collection.rfind('/');
        const auto id = slash == std::string_view::npos ? collection : collection.substr(slash + 1);
        if (id != collection_id) return false;
        return parent.empty() || (collection.size() > parent.size() && collection.starts_with(parent) &&
                                  collection[parent.size()] == '/');
    }
    // Whether a change to one document can change which other documents match.
    bool is_windowed() const { return limit.has_value() || offset > 0; }
};

// `structured_query` is the JSON StructuredQuery; `parent` is the relative parent path.
tl::expected<Query, Error> parse_query(const nlohmann::json& structured_query, std::string parent,
                                       const DatabaseId& database);

// Query order between two documents that match: every ordered field in turn, then the name.
bool document_less(const Query& query, const Document& a, const Document& b);

// Filters, presence of every ordered field and the cursors; not offset and limit.
bool query_matches(const Query& query, const Document& document, const DatabaseId& database);

// Runs the query over the collection it names; results in query order, offset and limit applied.
std::vector<const Document*> run_query(const Query& query, const Collection& collection,
                                       const DatabaseId& database);

}  // namespace lc::firestore
