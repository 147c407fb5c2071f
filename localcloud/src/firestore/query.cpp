/*
 * Turns a JSON StructuredQuery into a Query and evaluates that Query against in-memory documents.
 * parse_query validates the from selector and parses the where tree recursively through
 * parse_filter. It then checks the tree with check_query_limits and completes order_by so that it
 * holds a __name__ entry, adding implicit orders on inequality fields when the request gives none.
 * query_matches tests one document for collection coverage, presence of every ordered field, the
 * filter tree and both cursors. run_query calls query_matches for each document of a collection,
 * extracts sort keys once per match into a flat array, sorts row indices and then slices them by
 * offset and limit.
 */
#include "firestore/query.hpp"
#include "firestore/query_limits.hpp"
#include "try.hpp"

#include <algorithm>
#include <charconv>
#include <set>

#include <fmt/format.h>

namespace lc::firestore {
namespace {

using nlohmann::json;

// Searches the sixteen names linearly, and an unknown name yields INVALID_ARGUMENT quoting it. AND
// and OR are returned like any other operator, so each caller must reject them where only a field
// or unary operator belongs.
tl::expected<FilterOp, Error> field_op(std::string_view name) {
    static const std::pair<std::string_view, FilterOp> table[] = {
        {"EQUAL", FilterOp::Equal},
        {"NOT_EQUAL", FilterOp::NotEqual},
        {"LESS_THAN", FilterOp::LessThan},
        {"LESS_THAN_OR_EQUAL", FilterOp::LessThanOrEqual},
        {"GREATER_THAN", FilterOp::GreaterThan},
        {"GREATER_THAN_OR_EQUAL", FilterOp::GreaterThanOrEqual},
        {"ARRAY_CONTAINS", FilterOp::ArrayContains},
        {"IN", FilterOp::In},
        {"ARRAY_CONTAINS_ANY", FilterOp::ArrayContainsAny},
        {"NOT_IN", FilterOp::NotIn},
        {"IS_NULL", FilterOp::IsNull},
        {"IS_NAN", FilterOp::IsNan},
        {"IS_NOT_NULL", FilterOp::IsNotNull},
        {"IS_NOT_NAN", FilterOp::IsNotNan},
        {"AND", FilterOp::And},
        {"OR", FilterOp::Or},
    };
    for (const auto& [text, op] : table) {
        if (text == name) return op;
    }
    return tl::unexpected(invalid_argument(fmt::format("Unsupported filter operator \"{}\".", name)));
}

// With no explicit orderBy, parse_query orders by the fields of these operators. NOT_IN counts as
// an inequality, but IN and the array operators do not.
bool is_inequality(FilterOp op) {
    return op == FilterOp::NotEqual || op == FilterOp::LessThan || op == FilterOp::LessThanOrEqual ||
           op == FilterOp::GreaterThan || op == FilterOp::GreaterThanOrEqual || op == FilterOp::NotIn;
}

// Accepts only an object with a string fieldPath. parse_field_path then validates the path text
// itself and reports its own error.
tl::expected<FieldPath, Error> parse_field_reference(const json& reference) {
    if (!reference.is_object() || !reference.contains("fieldPath") || !reference["fieldPath"].is_string()) {
        return tl::unexpected(invalid_argument("A field reference needs a fieldPath."));
    }
    return parse_field_path(reference["fieldPath"].get_ref<const std::string&>());
}

// Depth starts at 0 for the top-level where, so at most eleven nested levels are accepted, and
// anything deeper or not an object is refused. The keys are tried in the order compositeFilter,
// fieldFilter, unaryFilter, and the first one present as an object decides the kind.
tl::expected<Filter, Error> parse_filter(const json& filter, int depth) {
    if (depth > 10 || !filter.is_object()) return tl::unexpected(invalid_argument("Malformed filter."));
    Filter out;
    if (const auto it = filter.find("compositeFilter"); it != filter.end() && it->is_object()) {
        // A composite with no op is treated as AND.
        auto op = TRY(field_op(it->value("op", std::string("AND"))));
        if (op != FilterOp::And && op != FilterOp::Or) {
            return tl::unexpected(invalid_argument("A composite filter is AND or OR."));
        }
        out.op = op;
        const auto filters = it->find("filters");
        // A composite without a filters key keeps an empty child list. filter_matches treats both
        // an empty And and an empty Or as matching every document.
        if (filters != it->end()) {
            if (!filters->is_array()) return tl::unexpected(invalid_argument("filters must be a list."));
            for (const auto& child : *filters) {
                auto parsed = TRY(parse_filter(child, depth + 1));
                out.children.push_back(std::move(parsed));
            }
        }
        return out;
    }
    if (const auto it = filter.find("fieldFilter"); it != filter.end() && it->is_object()) {
        auto field = TRY(parse_field_reference(it->value("field", json())));
        auto op = TRY(field_op(it->value("op", std::string())));
        // Relies on the enum order: IsNull through IsNotNan, then And and Or, all come after every
        // binary operator. This one comparison therefore rejects all unary and composite
        // operators.
        if (op == FilterOp::And || op == FilterOp::Or || op >= FilterOp::IsNull) {
            return tl::unexpected(invalid_argument("Invalid field filter operator."));
        }
        // `in` and `not-in` compare whole values, so their lists may hold arrays.
        const bool compares_whole_values = op == FilterOp::In || op == FilterOp::NotIn;
        // Every other operator normalizes a single value. The list form for IN and NOT_IN lets a
        // candidate itself be an array, which the list-filter test uses.
        auto value = TRY(compares_whole_values ? normalize_value_list(it->value("value", json()))
                                           : normalize_value(it->value("value", json())));
        const bool needs_list = op == FilterOp::In || op == FilterOp::NotIn || op == FilterOp::ArrayContainsAny;
        // Example: IN with a plain integerValue is refused here, and the malformed-queries test
        // expects exactly that.
        if (needs_list && type_order(value) != TypeOrder::Array) {
            return tl::unexpected(invalid_argument("This filter operator needs an array value."));
        }
        out.op = op;
        out.field = std::move(field);
        out.value = std::move(value);
        return out;
    }
    if (const auto it = filter.find("unaryFilter"); it != filter.end() && it->is_object()) {
        auto field = TRY(parse_field_reference(it->value("field", json())));
        auto op = TRY(field_op(it->value("op", std::string())));
        if (op < FilterOp::IsNull || op > FilterOp::IsNotNan) {
            return tl::unexpected(invalid_argument("Invalid unary filter operator."));
        }
        out.op = op;
        out.field = std::move(field);
        return out;
    }
    return tl::unexpected(invalid_argument("Unknown filter kind."));
}

// Walks both And and Or branches and appends each inequality field once, in first-seen order.
// parse_query sorts the result afterwards.
void collect_inequality_fields(const Filter& filter, std::vector<FieldPath>& fields) {
    if (filter.op == FilterOp::And || filter.op == FilterOp::Or) {
        for (const auto& child : filter.children) collect_inequality_fields(child, fields);
    } else if (is_inequality(filter.op) &&
               std::find(fields.begin(), fields.end(), filter.field) == fields.end()) {
        fields.push_back(filter.field);
    }
}

// An absent or null cursor becomes nullopt. A missing before reads as false here, unlike Bound's
// default of true. A missing or non-array values list gives a cursor with no values, which
// compare_to_bound reports as equal to every document.
tl::expected<std::optional<Bound>, Error> parse_bound(const json& query, const char* name) {
    const auto it = query.find(name);
    if (it == query.end() || it->is_null()) return std::optional<Bound>();
    if (!it->is_object()) return tl::unexpected(invalid_argument("A cursor must be an object."));
    Bound bound;
    bound.before = it->value("before", false);
    if (const auto values = it->find("values"); values != it->end() && values->is_array()) {
        for (const auto& value : *values) {
            auto normal = TRY(normalize_value(value));
            bound.values.push_back(std::move(normal));
        }
    }
    return std::optional<Bound>(std::move(bound));
}

// Accepts a JSON integer, an object wrapping one under value (unwrapped recursively), or a decimal
// string that from_chars consumes completely. A double, null, "12x" or an out-of-range string
// gives nullopt.
std::optional<std::int64_t> read_integer(const json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_object() && value.contains("value")) return read_integer(value["value"]);  // Int32Value
    if (value.is_string()) {
        std::int64_t number = 0;
        const auto& text = value.get_ref<const std::string&>();
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec == std::errc() && end == text.data() + text.size()) return number;
    }
    return std::nullopt;
}

// The value a field path reads from a document; __name__ reads the document's reference.
const Value* read_field(const Document& document, const FieldPath& field, const DatabaseId& database,
                        Value& scratch) {
    // The reference value is built in the caller's scratch. The returned pointer is therefore
    // valid only while that scratch lives.
    if (field.is_document_name()) {
        scratch = {{"referenceValue", full_name(database, document.path)}};
        return &scratch;
    }
    return find_field(document.fields, field);
}

// Returns false when there is no arrayValue or it has no values key, so an empty array contains
// nothing. Unlike matches_candidate, it does not skip null or NaN elements.
bool array_contains(const Value& array, const Value& wanted) {
    const auto outer = array.find("arrayValue");
    if (outer == array.end() || !outer->contains("values")) return false;
    for (const auto& element : (*outer)["values"]) {
        if (values_equal(element, wanted)) return true;
    }
    return false;
}

// Null and NaN equal nothing in a list of candidates: `in` and `array-contains-any` never match
// them (only the IS_NULL and IS_NAN filters do).
bool matches_candidate(const Value& field, const Value& candidate) {
    if (type_order(candidate) == TypeOrder::Null || is_nan(candidate)) return false;
    return values_equal(field, candidate);
}

// Same shape check as array_contains, but each candidate passes through matches_candidate, so null
// and NaN candidates are skipped.
bool any_candidate_matches(const Value& candidates, const Value& field) {
    const auto outer = candidates.find("arrayValue");
    if (outer == candidates.end() || !outer->contains("values")) return false;
    for (const auto& candidate : (*outer)["values"]) {
        if (matches_candidate(field, candidate)) return true;
    }
    return false;
}

// Composite operators recurse. Every other operator needs the field to be present, so a missing
// field fails every filter, including IS_NULL, NOT_EQUAL and NOT_IN.
bool filter_matches(const Filter& filter, const Document& document, const DatabaseId& database) {
    switch (filter.op) {
        case FilterOp::And:
            return std::all_of(filter.children.begin(), filter.children.end(),
                               [&](const Filter& child) { return filter_matches(child, document, database); });
        case FilterOp::Or:
            // An Or with no children matches, just as std::all_of makes an empty And match.
            return filter.children.empty() ||
                   std::any_of(filter.children.begin(), filter.children.end(),
                               [&](const Filter& child) { return filter_matches(child, document, database); });
        default: break;
    }
    Value scratch;
    const Value* field = read_field(document, filter.field, database, scratch);
    if (field == nullptr) return false;
    const bool is_null = type_order(*field) == TypeOrder::Null;
    switch (filter.op) {
        case FilterOp::IsNull: return is_null;
        case FilterOp::IsNan: return is_nan(*field);
        case FilterOp::IsNotNull: return !is_null;
        // A null field is not NaN, yet IS_NOT_NAN still excludes it, just as IS_NOT_NULL does.
        case FilterOp::IsNotNan: return !is_null && !is_nan(*field);
        case FilterOp::NotEqual: return !is_null && !values_equal(*field, filter.value);
        // A null field never matches, and a NOT_IN list that itself holds null matches no document
        // at all.
        case FilterOp::NotIn:
            return !is_null && !array_contains(filter.value, null_value()) &&
                   !array_contains(filter.value, *field);
        case FilterOp::In: return any_candidate_matches(filter.value, *field);
        case FilterOp::ArrayContains:
            return type_order(*field) == TypeOrder::Array && array_contains(*field, filter.value);
        // Each element of the field's array is tested against the candidate list. Null and NaN
        // elements therefore never match, as document d in the list-filter test shows.
        case FilterOp::ArrayContainsAny: {
            if (type_order(*field) != TypeOrder::Array) return false;
            const auto& elements = field->at("arrayValue");
            const auto values = elements.find("values");
            if (values == elements.end()) return false;
            for (const auto& element : *values) {
                if (any_candidate_matches(filter.value, element)) return true;
            }
            return false;
        }
        default: break;
    }
    // Comparisons only match values of the same type as the filter's value.
    if (type_order(*field) != type_order(filter.value)) return false;
    // Example: day GREATER_THAN_OR_EQUAL 20 against the string "20" already fails the type check
    // above and never reaches compare_values.
    const auto order = compare_values(*field, filter.value);
    switch (filter.op) {
        case FilterOp::Equal: return order == 0;
        case FilterOp::LessThan: return order < 0;
        case FilterOp::LessThanOrEqual: return order <= 0;
        case FilterOp::GreaterThan: return order > 0;
        case FilterOp::GreaterThanOrEqual: return order >= 0;
        // Operators handled by the earlier switches never reach this point. Any other operator
        // gives no match.
        default: return false;
    }
}

// Compares a document's ordered values with a cursor's values (as many as the cursor has).
std::strong_ordering compare_to_bound(const Query& query, const Document& document, const Bound& bound,
                                      const DatabaseId& database) {
    // Cursor values pair with order_by entries by position, and extras on either side are ignored.
    // Example: a cursor [1] with order_by [order, __name__] compares only the order field.
    const std::size_t count = std::min(bound.values.size(), query.order_by.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto& order = query.order_by[i];
        Value scratch;
        const Value* field = read_field(document, order.field, database, scratch);
        // A document lacking an ordered field sorts before any cursor. query_matches has already
        // dropped such documents before calling this.
        if (field == nullptr) return std::strong_ordering::less;
        auto c = compare_values(*field, bound.values[i]);
        // Flipping the sign for a descending order makes the result follow query order rather than
        // value order.
        if (order.descending) c = 0 <=> c;
        if (c != 0) return c;
    }
    return std::strong_ordering::equal;
}

}  // namespace

// The parent must be empty (the root) or a document path. from must hold exactly one object.
// allDescendants may be absent, null or boolean. collectionId must be a nonempty string without a
// slash that also passes is_valid_collection_id.
tl::expected<Query, Error> parse_query(const json& structured_query, std::string parent,
                                       const DatabaseId& database) {
    if (!structured_query.is_object()) return tl::unexpected(invalid_argument("structuredQuery must be an object."));
    if (!parent.empty() && !is_document_path(parent)) {
        return tl::unexpected(invalid_argument("A query's parent must be a document or the root."));
    }
    Query query;
    query.parent = std::move(parent);
    const auto from = structured_query.find("from");
    if (from == structured_query.end() || !from->is_array() || from->size() != 1 || !(*from)[0].is_object()) {
        return tl::unexpected(invalid_argument("A query reads exactly one collection (from)."));
    }
    const auto& selector = (*from)[0];
    const auto all_descendants = selector.find("allDescendants");
    if (all_descendants != selector.end() && !all_descendants->is_boolean() && !all_descendants->is_null()) {
        return tl::unexpected(invalid_argument("allDescendants must be true or false."));
    }
    query.all_descendants = all_descendants != selector.end() && all_descendants->is_boolean() &&
                            all_descendants->get<bool>();
    const auto id = selector.find("collectionId");
    if (id == selector.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
        id->get_ref<const std::string&>().find('/') != std::string::npos) {
        return tl::unexpected(invalid_argument("from needs a collectionId."));
    }
    if (!is_valid_collection_id(id->get_ref<const std::string&>())) {
        return tl::unexpected(
            invalid_argument(fmt::format("Invalid collection ID \"{}\".", id->get_ref<const std::string&>())));
    }
    query.collection_id = id->get<std::string>();
    if (const auto where = structured_query.find("where"); where != structured_query.end() && !where->is_null()) {
        auto filter = TRY(parse_filter(*where, 0));
        // Limits are checked on the parsed tree before it is stored, so a filter over the limits
        // fails the whole parse.
        TRY(check_query_limits(filter));
        query.where = std::move(filter);
    }
    if (const auto orders = structured_query.find("orderBy"); orders != structured_query.end()) {
        if (!orders->is_array()) return tl::unexpected(invalid_argument("orderBy must be a list."));
        for (const auto& order : *orders) {
            if (!order.is_object()) return tl::unexpected(invalid_argument("Malformed orderBy."));
            auto field = TRY(parse_field_reference(order.value("field", json())));
            // A missing direction and DIRECTION_UNSPECIFIED both mean ascending.
            const std::string direction = order.value("direction", std::string("ASCENDING"));
            if (direction != "ASCENDING" && direction != "DESCENDING" && direction != "DIRECTION_UNSPECIFIED") {
                return tl::unexpected(invalid_argument("orderBy direction must be ASCENDING or DESCENDING."));
            }
            query.order_by.push_back({std::move(field), direction == "DESCENDING"});
        }
    }
    // Implicit orders are added only when the request names no order at all. Example: day > 0 with
    // no orderBy gives order_by [day asc, __name__ asc].
    if (query.order_by.empty() && query.where) {
        std::vector<FieldPath> inequality_fields;
        collect_inequality_fields(*query.where, inequality_fields);
        // Sorting by raw segment vectors puts the fields in lexicographic segment order, whatever
        // their position in the filter.
        std::sort(inequality_fields.begin(), inequality_fields.end(),
                  [](const FieldPath& a, const FieldPath& b) { return a.segments < b.segments; });
        for (auto& field : inequality_fields) {
            // An inequality on __name__ adds no order here, because the name order is handled just
            // below.
            if (!field.is_document_name()) query.order_by.push_back({std::move(field), false});
        }
    }
    const bool has_name_order = std::any_of(query.order_by.begin(), query.order_by.end(),
                                            [](const OrderBy& order) { return order.field.is_document_name(); });
    // The appended __name__ tie-breaker follows the direction of the last order. So ties under a
    // descending order come out by name descending, as in the fixture's egacbf case.
    if (!has_name_order) {
        const bool descending = !query.order_by.empty() && query.order_by.back().descending;
        query.order_by.push_back({FieldPath{{"__name__"}}, descending});
    }
    auto start = TRY(parse_bound(structured_query, "startAt"));
    query.start_at = std::move(start);
    auto end = TRY(parse_bound(structured_query, "endAt"));
    query.end_at = std::move(end);
    // A null offset is refused, because read_integer gives nullopt for it. A null limit, in
    // contrast, is skipped and means no limit.
    if (const auto offset = structured_query.find("offset"); offset != structured_query.end()) {
        const auto number = read_integer(*offset);
        if (!number || *number < 0) return tl::unexpected(invalid_argument("offset must be a non-negative integer."));
        query.offset = *number;
    }
    if (const auto limit = structured_query.find("limit"); limit != structured_query.end() && !limit->is_null()) {
        const auto number = read_integer(*limit);
        if (!number || *number < 0) return tl::unexpected(invalid_argument("limit must be a non-negative integer."));
        query.limit = *number;
    }
    (void)database;
    return query;
}

// Compares the stored values directly instead of sort keys. Callers pass only matching documents,
// and those hold every ordered field.
bool document_less(const Query& query, const Document& a, const Document& b) {
    for (const auto& order : query.order_by) {
        std::strong_ordering c = std::strong_ordering::equal;
        if (order.field.is_document_name()) {
            c = compare_document_paths(a.path, b.path);
        } else {
            c = compare_values(*find_field(a.fields, order.field), *find_field(b.fields, order.field));
        }
        // The first differing order decides. If every order is equal the result is false, which
        // keeps the comparison a strict weak order.
        if (c != 0) return order.descending ? c > 0 : c < 0;
    }
    return false;
}

bool query_matches(const Query& query, const Document& document, const DatabaseId& database) {
    // covers compares the document's collection with the query's target, including
    // collection-group matching under parent.
    if (!query.covers(collection_of(document.path))) return false;
    // A document lacking any non-name ordered field is excluded, even when no filter mentions that
    // field.
    for (const auto& order : query.order_by) {
        if (!order.field.is_document_name() && find_field(document.fields, order.field) == nullptr) return false;
    }
    if (query.where && !filter_matches(*query.where, document, database)) return false;
    if (query.start_at) {
        const auto c = compare_to_bound(query, document, *query.start_at, database);
        // before=true is startAt and keeps documents equal to the cursor; before=false is
        // startAfter and drops them. Example: startAfter [1] drops both order=1 and order=1.0.
        if (query.start_at->before ? c < 0 : c <= 0) return false;
    }
    if (query.end_at) {
        const auto c = compare_to_bound(query, document, *query.end_at, database);
        // before=true is endBefore and drops documents equal to the cursor; before=false is endAt
        // and keeps them.
        if (query.end_at->before ? c >= 0 : c > 0) return false;
    }
    return true;
}

// Works on matched documents by index: matches[r] and row r of keys share that index. Only the
// rows permutation is sorted, never the pointers themselves.
std::vector<const Document*> run_query(const Query& query, const Collection& collection,
                                       const DatabaseId& database) {
    // Sort keys are unpacked once per document, in one flat array (stride = ordered fields).
    std::vector<const Document*> matches;
    std::vector<SortKey> keys;
    // parse_query appends a __name__ entry when none exists, so this is the number of value orders
    // per row.
    const std::size_t stride = query.order_by.size() - 1;  // every order except __name__
    matches.reserve(collection.size());
    keys.reserve(collection.size() * stride);
    for (const auto& [id, document] : collection) {
        if (!query_matches(query, document, database)) continue;
        matches.push_back(&document);
        for (const auto& order : query.order_by) {
            // Keys are pushed in order_by order with __name__ skipped, so key k of row r sits at r
            // * stride + k.
            if (!order.field.is_document_name()) keys.push_back(sort_key(*find_field(document.fields, order.field)));
        }
    }
    std::vector<std::size_t> rows(matches.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    // The collection map is already in document-id order; only other orders need a sort.
    const auto row_less = [&](std::size_t a, std::size_t b) {
        std::size_t key = 0;
        for (const auto& order : query.order_by) {
            std::strong_ordering c = std::strong_ordering::equal;
            if (order.field.is_document_name()) {
                c = a <=> b;  // rows are numbered in document-id order
            } else {
                // key advances only on value orders, mirroring how the keys were pushed above.
                c = compare_keys(keys[a * stride + key], keys[b * stride + key]);
                ++key;
            }
            if (c != 0) return order.descending ? c > 0 : c < 0;
        }
        return false;
    };
    // With only the name order, rows are already in collection order and need reversing only for a
    // descending order.
    if (stride > 0) {
        std::sort(rows.begin(), rows.end(), row_less);
    } else if (query.order_by.front().descending) {
        std::reverse(rows.begin(), rows.end());
    }
    std::vector<const Document*> out;
    // An offset past the end clamps to an empty slice, and limit 0 yields nothing. Example: with 7
    // matches, offset 5 and limit 4, begin is 5 and end is min(7, 9) = 7, so rows 5 and 6 are
    // returned.
    const auto begin = std::min<std::size_t>(rows.size(), static_cast<std::size_t>(query.offset));
    auto end = rows.size();
    if (query.limit) end = std::min<std::size_t>(end, begin + static_cast<std::size_t>(*query.limit));
    out.reserve(end - begin);
    for (auto i = begin; i < end; ++i) out.push_back(matches[rows[i]]);
    return out;
}

}  // namespace lc::firestore
