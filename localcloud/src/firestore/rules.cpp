/*
 * Decides what a caller may read, query and write. Server callers bypass every check. Signed-in
 * users may read top-level documents of the global lists and anything under their own users/{uid}
 * tree. A collection-group query is allowed when its parent is in that tree, or when name filters
 * and cursors bound the scanned range on both sides inside it. Writes must land at least one
 * collection deep in the caller's tree, match a policy, and use an operation the policy allows;
 * updates may be limited to listed top-level fields.
 */
#include "firestore/rules.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace lc::firestore {
namespace {

constexpr std::array<std::string_view, 3> global_lists = {"statuses", "job-types", "vehicle-types"};

// Bit flags, so a policy's operations can combine them, as in Update | Delete.
enum Operation : unsigned { Create = 1, Update = 2, Delete = 4, AnyOperation = Create | Update | Delete };

struct CollectionPolicy {
    // Collection path below users/{uid}; "*" stands for any document id.
    std::string_view collection;
    // Bit set of Operation values; a write is allowed only if its own flag is set here.
    unsigned operations;
    // When not empty, an update may touch only these top-level fields (comma-separated).
    std::string_view only_field;
};

// The collections the workspace writes itself; everything else in an account's tree is
// written by the server and read-only here.
constexpr CollectionPolicy policies[] = {
    {"communities", AnyOperation, ""},
    {"communities/*/group", AnyOperation, ""},
    {"vehicle-types", AnyOperation, ""},
    {"service-types", AnyOperation, ""},
    {"bonuses", AnyOperation, ""},
    {"add-ons", AnyOperation, ""},
    {"fleet", AnyOperation, ""},
    {"geofences", AnyOperation, ""},
    {"overrides", AnyOperation, ""},
    {"taxes", AnyOperation, ""},
    {"docs-library", AnyOperation, ""},
    {"reports", AnyOperation, ""},
    {"company-profiles", Update, "order"},
    {"company-profiles/*/areas", AnyOperation, ""},
    {"merchant-accounts", Update | Delete, "order"},
    {"clients", Delete, ""},
    {"notifications", Update, "readed,readed_at,dismissed,dismissed_at"},
    {"linked-users", Update, "readed"},
    {"incoming-user-requests", Update, "readed"},
    {"outgoing-user-requests", Update, "readed"},
};

// True only for a set, non-empty uid equal to the second segment. For example, users/u1/fleet/f1
// belongs to u1 and to no one else.
bool owns_tree(const Caller& caller, const std::vector<std::string_view>& segments) {
    return caller.uid && !caller.uid->empty() && segments.size() >= 2 && segments[0] == "users" &&
           segments[1] == *caller.uid;
}

bool is_global_list(std::string_view collection) {
    return std::find(global_lists.begin(), global_lists.end(), collection) != global_lists.end();
}

// Matches the collection segments below users/{uid} against a policy pattern.
bool matches_pattern(std::string_view pattern, const std::vector<std::string_view>& segments, std::size_t from,
                     std::size_t to) {
    std::size_t at = from;
    while (!pattern.empty()) {
        const auto slash = pattern.find('/');
        const auto part = pattern.substr(0, slash);
        if (at >= to) return false;
        if (part != "*" && part != segments[at]) return false;
        ++at;
        if (slash == std::string_view::npos) break;
        pattern.remove_prefix(slash + 1);
    }
    return at == to;
}

// Segments from 2 up to, but not including, the last one form the collection path, which excludes
// the document id. The first matching policy in table order wins. check_write guarantees at least
// four segments.
const CollectionPolicy* policy_for(const std::vector<std::string_view>& document_segments) {
    // users / uid / <collection path ...> / id
    for (const auto& policy : policies) {
        if (matches_pattern(policy.collection, document_segments, 2, document_segments.size() - 1)) return &policy;
    }
    return nullptr;
}

// An empty list allows any update. Otherwise the write needs a mask, and the first segment of
// every masked field and every transform must appear in the comma list. For example, with
// "readed,readed_at", a mask of {readed} passes, {title} fails, and a full replace without a mask
// fails.
bool touches_only(const Write& write, std::string_view allowed) {
    if (allowed.empty()) return true;
    if (!write.mask) return false;
    const auto allowed_field = [&](const FieldPath& field) {
        for (std::string_view rest = allowed; !rest.empty();) {
            const auto comma = rest.find(',');
            if (rest.substr(0, comma) == field.segments.front()) return true;
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        return false;
    };
    return std::all_of(write.mask->begin(), write.mask->end(), allowed_field) &&
           std::all_of(write.transforms.begin(), write.transforms.end(),
                       [&](const Transform& transform) { return allowed_field(transform.field); });
}

}  // namespace

bool may_read_document(const Caller& caller, std::string_view document_path) {
    if (caller.server) return true;
    const auto segments = path_segments(document_path);
    // A global list document has exactly two segments, such as statuses/s1. Any caller whose uid
    // is set may read it.
    if (segments.size() == 2 && is_global_list(segments[0])) return caller.uid.has_value();
    return owns_tree(caller, segments);
}

bool may_read_collection(const Caller& caller, std::string_view collection_path) {
    if (caller.server) return true;
    const auto segments = path_segments(collection_path);
    if (segments.size() == 1 && is_global_list(segments[0])) return caller.uid.has_value();
    // At least three segments, such as users/u1/fleet, are required, so the users collection
    // itself and the root stay closed.
    return segments.size() >= 3 && owns_tree(caller, segments);
}

bool may_run_query(const Caller& caller, const Query& query, const DatabaseId& database) {
    if (!query.all_descendants) return may_read_collection(caller, query.collection_path());
    if (caller.server) return true;
    if (owns_tree(caller, path_segments(query.parent))) return true;
    // Document names sort segment by segment, so every name between two names of the caller's
    // tree lies in that tree too.
    const auto in_tree = [&](const Value& value) {
        const auto reference = value.find("referenceValue");
        if (reference == value.end() || !reference->is_string()) return false;
        auto relative = relative_path(reference->get_ref<const std::string&>(), database);
        return relative && owns_tree(caller, path_segments(*relative));
    };
    bool low = false, high = false;
    if (!query.order_by.empty() && query.order_by.front().field.is_document_name()) {
        const bool descending = query.order_by.front().descending;
        if (query.start_at && !query.start_at->values.empty() && in_tree(query.start_at->values.front()))
            (descending ? high : low) = true;
        if (query.end_at && !query.end_at->values.empty() && in_tree(query.end_at->values.front()))
            (descending ? low : high) = true;
    }
    // Only the children of a top-level AND, or a lone filter, are examined; nested filters are not
    // split further.
    std::vector<const Filter*> conjuncts;
    if (query.where) {
        if (query.where->op == FilterOp::And) {
            for (const auto& child : query.where->children) conjuncts.push_back(&child);
        } else {
            conjuncts.push_back(&*query.where);
        }
    }
    for (const Filter* filter : conjuncts) {
        if (!filter->field.is_document_name() || !in_tree(filter->value)) continue;
        switch (filter->op) {
            // An equality on a name inside the tree pins the range to that one name, so it gives
            // both bounds.
            case FilterOp::Equal: low = high = true; break;
            case FilterOp::GreaterThan:
            case FilterOp::GreaterThanOrEqual: low = true; break;
            case FilterOp::LessThan:
            case FilterOp::LessThanOrEqual: high = true; break;
            default: break;
        }
    }
    return low && high;
}

tl::expected<void, Error> check_write(const Caller& caller, const Write& write, bool document_exists) {
    if (caller.server) return {};
    const auto segments = path_segments(write.path);
    // Four segments is the shortest path of the form users/{uid}/collection/id; the user document
    // itself cannot be written.
    if (!owns_tree(caller, segments) || segments.size() < 4) return tl::unexpected(permission_denied());
    const CollectionPolicy* policy = policy_for(segments);
    if (policy == nullptr) return tl::unexpected(permission_denied());
    // A delete is Delete, a write to an existing document is Update, and anything else is Create.
    // For example, notifications allow only Update, so creating one is refused.
    unsigned operation = Create;
    if (write.kind == Write::Kind::Delete) {
        operation = Delete;
    } else if (document_exists) {
        operation = Update;
    }
    if ((policy->operations & operation) == 0) return tl::unexpected(permission_denied());
    if (operation == Update && !touches_only(write, policy->only_field)) return tl::unexpected(permission_denied());
    return {};
}

}  // namespace lc::firestore
