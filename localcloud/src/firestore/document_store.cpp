/*
 * Keeps Firestore documents in SQLite: one row per document, with its fields as JSON text, plus an
 * index table of (collection, field, kind, key, id) entries that queries read their candidates
 * from. open refuses newer formats, migrates older ones, and then loads the commit counter and the
 * last commit time. apply writes a batch of changes, only the index entries that differ, every
 * covering projection and the counter, all in one transaction; the in-memory state and cache are
 * touched only after the commit. run plans a query into one SQL statement whose rows are candidate
 * ids in query order, loads each candidate through a byte-bounded LRU cache, checks it with
 * query_matches and re-sorts wherever the index order differs from Firestore's. Prepared
 * statements are kept by their SQL text and shared, so every read resets its statement before
 * binding and again on exit.
 */
#include "firestore/document_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "firestore/index_key.hpp"
#include "firestore/json_text.hpp"
#include "try.hpp"

namespace lc::firestore {
namespace {

// What a decoded value takes on the heap, near enough to bound the cache by: the container a
// JSON value points to, each map node with its key, and strings too long for the small buffer.
std::size_t approximate_bytes(const nlohmann::json& value) {
    // Strings of up to 15 bytes are taken to live inside the string object and add no heap bytes;
    // longer ones add their capacity plus the terminating byte.
    constexpr std::size_t small_string = 15;
    const auto text_bytes = [](const std::string& text) {
        return text.size() > small_string ? text.capacity() + 1 : 0;
    };
    switch (value.type()) {
        case nlohmann::json::value_t::object: {
            std::size_t bytes = sizeof(nlohmann::json::object_t);
            for (const auto& [key, member] : value.items()) {
                // Each member is counted as a map node: 48 bytes of node overhead, the key and
                // value slots, the key's heap text, and the member's own heap bytes, reached by
                // recursion.
                bytes += 48 + sizeof(std::string) + sizeof(nlohmann::json) + text_bytes(key) +
                         approximate_bytes(member);
            }
            return bytes;
        }
        case nlohmann::json::value_t::array: {
            std::size_t bytes = sizeof(nlohmann::json::array_t);
            for (const auto& element : value) {
                bytes += sizeof(nlohmann::json) + approximate_bytes(element);
            }
            return bytes;
        }
        case nlohmann::json::value_t::string:
            return sizeof(std::string) + text_bytes(value.get_ref<const std::string&>());
        // Numbers, booleans and null live inside the json value itself, so they add nothing beyond
        // the slot already counted by their parent.
        default:
            return 0;
    }
}

// The index table is WITHOUT ROWID and keyed on (collection, field, kind, value, id), so a range
// on value reads its rows in value-then-id order. firestore_state and firestore_format each allow
// only the row with id 1, and INSERT OR IGNORE seeds the state row once without resetting it on
// later runs.
constexpr std::string_view schema = R"sql(
CREATE TABLE IF NOT EXISTS firestore_documents (
    path TEXT PRIMARY KEY,
    collection TEXT NOT NULL,
    fields TEXT NOT NULL,
    create_seconds INTEGER NOT NULL,
    create_nanos INTEGER NOT NULL,
    update_seconds INTEGER NOT NULL,
    update_nanos INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS firestore_documents_by_collection ON firestore_documents (collection, path);
CREATE TABLE IF NOT EXISTS firestore_index (
    collection TEXT NOT NULL,
    field BLOB NOT NULL,
    kind INTEGER NOT NULL,
    value BLOB NOT NULL,
    id TEXT NOT NULL,
    PRIMARY KEY (collection, field, kind, value, id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS firestore_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    commit_version INTEGER NOT NULL,
    last_seconds INTEGER NOT NULL,
    last_nanos INTEGER NOT NULL
);
INSERT OR IGNORE INTO firestore_state (id, commit_version, last_seconds, last_nanos) VALUES (1, 0, 0, 0);
CREATE TABLE IF NOT EXISTS firestore_projections (
    name TEXT PRIMARY KEY,
    version INTEGER NOT NULL,
    commit_version INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS firestore_format (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    version INTEGER NOT NULL
);
)sql";

Error storage_error(std::string_view what, const std::string& detail) {
    return Error{Code::Internal, fmt::format("Firestore storage failed to {}: {}", what, detail)};
}

// The result is whether any row matched, that is, whether a table of that name exists; a failure
// to prepare or step comes back as the error text.
tl::expected<bool, std::string> table_exists(store::Database& database, std::string_view name) {
    auto query =
        TRY(database.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.bind_all(name);
    auto row = TRY(query.step());
    return row;
}

// The format the database holds: 0 when it has no documents table yet.
tl::expected<std::int64_t, Error> stored_format(store::Database& database) {
    // A recorded format wins. A format table without its row falls through to the documents test:
    // a documents table on its own means format 1, and neither table means a fresh database (0).
    auto has_format = table_exists(database, "firestore_format");
    if (!has_format) return tl::unexpected(storage_error("read its format", has_format.error()));
    if (*has_format) {
        auto query = database.prepare("SELECT version FROM firestore_format WHERE id = 1");
        if (!query) return tl::unexpected(storage_error("read its format", query.error()));
        auto row = query->step();
        if (!row) return tl::unexpected(storage_error("read its format", row.error()));
        if (*row) return query->column_int64(0);
    }
    auto has_documents = table_exists(database, "firestore_documents");
    if (!has_documents)
        return tl::unexpected(storage_error("read its format", has_documents.error()));
    return *has_documents ? 1 : 0;
}

// Reads five columns from first_column on: the fields text, then the create and update seconds and
// nanos. Text that does not parse to an object leaves the fields empty and fields_text unset, so
// the empty object is what gets serialised later.
Document document_from_row(const store::Statement& row, int first_column, std::string path) {
    Document document;
    document.path = std::move(path);
    auto text = std::make_shared<std::string>(row.column_text(first_column));
    // With exceptions off, bad text gives a discarded value, which is not an object, instead of
    // throwing.
    auto fields = nlohmann::json::parse(*text, nullptr, false);
    if (fields.is_object()) {
        document.fields = std::move(fields);
        // The stored text is what serialising the fields gives (both written by the same dump),
        // so answers reuse it instead of serialising every document read from disk again.
        document.fields_text = std::move(text);
    }
    document.create_time = {row.column_int64(first_column + 1),
                            static_cast<std::int32_t>(row.column_int64(first_column + 2))};
    document.update_time = {row.column_int64(first_column + 3),
                            static_cast<std::int32_t>(row.column_int64(first_column + 4))};
    return document;
}

// The top-level fields a query's filters and orderings read.
void add_read_fields(const Filter& filter, std::set<std::string, std::less<>>& fields) {
    // Only the first segment is kept, because only top-level fields are decoded; a filter without
    // a field path still adds its children's fields.
    if (!filter.field.segments.empty()) fields.insert(filter.field.segments.front());
    for (const auto& child : filter.children) add_read_fields(child, fields);
}

// Of a document's stored field text, the fields `query` reads, decoded (the others skipped as
// text): all that checking and ordering the document needs. Nullopt when the text is not a field
// map as the store writes it.
std::optional<Fields> fields_read_by(const Query& query, std::string_view text) {
    std::set<std::string, std::less<>> wanted;
    if (query.where) add_read_fields(*query.where, wanted);
    for (const auto& order : query.order_by) {
        // Ordering by __name__ reads the document path, not a field.
        if (!order.field.is_document_name()) wanted.insert(order.field.segments.front());
    }
    Fields fields = nlohmann::json::object();
    JsonTextReader in(text);
    if (!in.take('{')) return std::nullopt;
    // An empty object is accepted only when nothing follows it.
    if (in.take('}')) return in.at_end() ? std::optional<Fields>(std::move(fields)) : std::nullopt;
    do {
        const auto name_token = in.string();
        if (!name_token || !in.take(':')) return std::nullopt;
        const auto value_text = in.any_value();
        if (!value_text) return std::nullopt;
        // When no field is wanted, each value is still scanned so that the text's shape is
        // checked, but nothing is decoded.
        if (wanted.empty()) continue;
        std::string name;
        // A name without a backslash has no escapes, so dropping its quotes gives the name (the
        // token "age" with its quotes gives age); any other name is decoded by the JSON parser.
        if (name_token->find('\\') == std::string_view::npos) {
            name = std::string(name_token->substr(1, name_token->size() - 2));
        } else {
            auto decoded = nlohmann::json::parse(*name_token, nullptr, false);
            if (!decoded.is_string()) return std::nullopt;
            name = decoded.get<std::string>();
        }
        if (!wanted.contains(name)) continue;
        auto value = nlohmann::json::parse(*value_text, nullptr, false);
        if (value.is_discarded()) return std::nullopt;
        fields[name] = std::move(value);
    } while (in.take(','));
    // After the last member, the closing brace must end the text; trailing bytes mean the text is
    // not in the form the store writes.
    if (!in.take('}') || !in.at_end()) return std::nullopt;
    return fields;
}

// A parameter of a statement the planner builds.
struct Parameter {
    enum class Kind { Text, Blob, Integer } kind;
    std::string bytes;
    std::int64_t number = 0;
};

// Binds from position 1 in vector order, so parameters must be pushed in the same order as their ?
// marks appear in the SQL.
void bind(store::Statement& statement, const std::vector<Parameter>& parameters) {
    int index = 1;
    for (const auto& parameter : parameters) {
        switch (parameter.kind) {
            case Parameter::Kind::Text:
                statement.bind(index++, std::string_view(parameter.bytes));
                break;
            case Parameter::Kind::Blob:
                statement.bind(index++, store::Blob{parameter.bytes});
                break;
            case Parameter::Kind::Integer:
                statement.bind(index++, parameter.number);
                break;
        }
    }
}

Parameter text(std::string value) {
    return {Parameter::Kind::Text, std::move(value)};
}
Parameter blob(std::string value) {
    return {Parameter::Kind::Blob, std::move(value)};
}
Parameter integer(std::int64_t value) {
    return {Parameter::Kind::Integer, {}, value};
}

// A filter member the index can answer exactly: the field holds (kind Value) or contains
// (kind Element) one of the keys.
struct IndexedMember {
    std::string field;
    EntryKind kind = EntryKind::Value;
    std::vector<std::string> keys;
};

// Bounds on index keys, compared as byte strings. raise_low keeps the tighter of the old and new
// bounds: a greater key, or the same key made exclusive. For example, a low of "b" inclusive
// becomes exclusive after raise_low("b", false), while raise_low("a", true) leaves it unchanged.
struct KeyRange {
    std::optional<std::string> low;
    bool low_inclusive = true;
    std::optional<std::string> high;
    bool high_inclusive = true;

    void raise_low(std::string key, bool inclusive) {
        if (!low || key > *low || (key == *low && !inclusive)) {
            low = std::move(key);
            low_inclusive = inclusive;
        }
    }
    // The mirror of raise_low: a smaller key, or the same key made exclusive, replaces the high
    // bound.
    void lower_high(std::string key, bool inclusive) {
        if (!high || key < *high || (key == *high && !inclusive)) {
            high = std::move(key);
            high_inclusive = inclusive;
        }
    }
};

// Flattens nested ANDs into their leaf filters; any other filter, composite or not, is kept whole
// as one conjunct.
void collect_conjuncts(const Filter& filter, std::vector<const Filter*>& out) {
    if (filter.op == FilterOp::And) {
        for (const auto& child : filter.children) collect_conjuncts(child, out);
    } else {
        out.push_back(&filter);
    }
}

// An empty result (no arrayValue, or no values) later makes the whole plan empty. For example, [2,
// 1, 2] gives the two distinct keys in sorted order.
std::vector<std::string> keys_of_list(const Value& list) {
    std::vector<std::string> keys;
    const auto outer = list.find("arrayValue");
    if (outer == list.end() || !outer->contains("values")) return keys;
    for (const auto& element : (*outer)["values"]) keys.push_back(index_key(element));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// How a query reads its candidates: one statement whose rows are document ids (and, for an
// ordered field, its key) in query order, a superset of the matches. Every candidate is still
// checked with query_matches, so the index only has to be complete, never exact.
struct Plan {
    bool empty = false;      // a member that matches nothing
    bool keyed = false;      // rows carry the ordering key in column 1
    bool sort_ties = false;  // rows with equal keys need the remaining orders applied
    bool sort_all = false;   // rows come in name order; the matches are sorted afterwards
    std::string sql;
    std::vector<Parameter> parameters;
};

// placeholders(3) gives "?, ?, ?". A member with no keys never gets here, because the plan has
// already returned as empty.
std::string placeholders(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
    return out;
}

// Requires the candidate id to also have an entry for this member's field and kind, holding one of
// its keys, in the same collection. Its parameters are appended after those already pushed, which
// keeps them in line with the order of the ? marks.
void add_member_condition(std::string& sql, std::vector<Parameter>& parameters,
                          const IndexedMember& member, std::string_view alias,
                          std::string_view id_expression) {
    sql += fmt::format(
        " AND EXISTS (SELECT 1 FROM firestore_index e WHERE e.collection = {0}.collection AND "
        "e.field = ? "
        "AND e.kind = ? AND e.value IN ({1}) AND e.id = {2})",
        alias, placeholders(member.keys.size()), id_expression);
    parameters.push_back(blob(member.field));
    parameters.push_back(integer(static_cast<int>(member.kind)));
    for (const auto& key : member.keys) parameters.push_back(blob(key));
}

// Builds one of three statement shapes: a scan of the first ordered field's value entries when
// that field is indexed; a plain collection scan by path when no member narrows the query;
// otherwise a lookup driven by the member with the fewest keys. Filters on unindexed fields, and
// range filters on other fields, are left to query_matches.
Plan plan_query(const Query& query) {
    Plan plan;
    const std::string collection = query.collection_path();
    std::vector<const Filter*> conjuncts;
    if (query.where) collect_conjuncts(*query.where, conjuncts);
    // A query without orderings reads in ascending name order.
    static const OrderBy by_name{FieldPath{{"__name__"}}, false};
    const OrderBy& first_order = query.order_by.empty() ? by_name : query.order_by.front();
    // An ordering on a field without entries (a nested path) reads its candidates in name
    // order and sorts the matches.
    const bool by_field = !first_order.field.is_document_name();
    plan.sort_all = by_field && !is_indexed_field(first_order.field);
    const bool by_indexed_field = by_field && !plan.sort_all;
    const std::string order_field = by_field ? encode_field(first_order.field) : std::string();

    std::vector<IndexedMember> members;
    KeyRange range;
    for (const Filter* filter : conjuncts) {
        if (!is_indexed_field(filter->field)) continue;  // checked on the candidates
        const std::string field = encode_field(filter->field);
        // Range filters become key bounds only on the first ordered field, because the scan reads
        // that one field's order; a range filter on any other field is left to the check.
        const bool on_order_field = by_indexed_field && field == order_field;
        switch (filter->op) {
            case FilterOp::Equal:
                members.push_back({field, EntryKind::Value, {index_key(filter->value)}});
                break;
            case FilterOp::IsNull:
                members.push_back({field, EntryKind::Value, {encode_value(null_value())}});
                break;
            case FilterOp::IsNan:
                members.push_back(
                    {field, EntryKind::Value, {encode_value(Value{{"doubleValue", "NaN"}})}});
                break;
            case FilterOp::ArrayContains:
                members.push_back({field, EntryKind::Element, {index_key(filter->value)}});
                break;
            case FilterOp::In:
                members.push_back({field, EntryKind::Value, keys_of_list(filter->value)});
                break;
            case FilterOp::ArrayContainsAny:
                members.push_back({field, EntryKind::Element, keys_of_list(filter->value)});
                break;
            case FilterOp::LessThan:
            case FilterOp::LessThanOrEqual:
                if (on_order_field) {
                    // For x < v, the low bound is the start of v's type, because a comparison
                    // matches only values of v's type. The high bound is v's key, made inclusive
                    // for <= and also when the key is type-only, since such a key is shared by
                    // every value of its type.
                    range.raise_low(type_start(filter->value), true);
                    const std::string key = index_key(filter->value);
                    range.lower_high(
                        key, filter->op == FilterOp::LessThanOrEqual || is_type_only_key(key));
                }
                break;
            case FilterOp::GreaterThan:
            case FilterOp::GreaterThanOrEqual:
                if (on_order_field) {
                    const std::string key = index_key(filter->value);
                    // For x > v, the low bound is v's key, made inclusive for >= or a type-only
                    // key, and the scan stops just before the end of v's type.
                    range.raise_low(
                        key, filter->op == FilterOp::GreaterThanOrEqual || is_type_only_key(key));
                    range.lower_high(type_end(filter->value), false);
                }
                break;
            default:
                break;
        }
    }
    for (const auto& member : members) {
        // An In or array-contains-any with an empty list has no keys and so can match nothing.
        if (member.keys.empty()) {
            plan.empty = true;
            return plan;
        }
        // An equality or In on the ordered field itself also bounds the scan between its smallest
        // and its largest key.
        if (by_indexed_field && member.field == order_field && member.kind == EntryKind::Value) {
            range.raise_low(member.keys.front(), true);
            range.lower_high(member.keys.back(), true);
        }
    }

    if (by_indexed_field) {
        // Cursors narrow the range on the first ordered field; ties are settled by the check.
        const bool descending = first_order.descending;
        // The cursor's first value bounds the side the scan starts from: the low bound when
        // ascending, the high bound when descending. For example, a descending query with start_at
        // 10 adds o.value <= key(10).
        if (query.start_at && !query.start_at->values.empty()) {
            auto key = index_key(query.start_at->values.front());
            descending ? range.lower_high(std::move(key), true)
                       : range.raise_low(std::move(key), true);
        }
        if (query.end_at && !query.end_at->values.empty()) {
            auto key = index_key(query.end_at->values.front());
            descending ? range.raise_low(std::move(key), true)
                       : range.lower_high(std::move(key), true);
        }
        plan.keyed = true;
        // The index gives (value, id) order; anything else after the first order is sorted
        // among equal values.
        plan.sort_ties = query.order_by.size() != 2 ||
                         !query.order_by[1].field.is_document_name() ||
                         query.order_by[1].descending != descending;
        plan.sql =
            "SELECT o.id, o.value FROM firestore_index o WHERE o.collection = ? AND o.field = ? "
            "AND o.kind = 0";
        plan.parameters = {text(collection), blob(order_field)};
        if (range.low) {
            plan.sql += range.low_inclusive ? " AND o.value >= ?" : " AND o.value > ?";
            plan.parameters.push_back(blob(*range.low));
        }
        if (range.high) {
            plan.sql += range.high_inclusive ? " AND o.value <= ?" : " AND o.value < ?";
            plan.parameters.push_back(blob(*range.high));
        }
        for (const auto& member : members)
            add_member_condition(plan.sql, plan.parameters, member, "o", "o.id");
        // Both the value and the id follow the first order's direction, so ties come out in name
        // order in that direction.
        plan.sql +=
            descending ? " ORDER BY o.value DESC, o.id DESC" : " ORDER BY o.value ASC, o.id ASC";
        return plan;
    }

    // An ordering on an unindexed field reads its candidates in ascending name order; the final
    // sort then applies the real direction.
    const char* direction = first_order.descending && !plan.sort_all ? "DESC" : "ASC";
    if (members.empty()) {
        // No index narrows the query: the collection in id order.
        plan.sql = fmt::format(
            "SELECT substr(path, ?) FROM firestore_documents WHERE collection = ? ORDER BY path {}",
            direction);
        // SQLite's substr is 1-based, so starting at the collection's length + 2 drops
        // "collection/": for "users" it starts at 7, and "users/u1" gives "u1".
        plan.parameters = {integer(static_cast<std::int64_t>(collection.size()) + 2),
                           text(collection)};
        return plan;
    }
    // The most selective-looking member drives (fewest keys), the others are looked up.
    const auto driver = std::min_element(
        members.begin(), members.end(),
        [](const auto& a, const auto& b) { return a.keys.size() < b.keys.size(); });
    plan.sql = fmt::format(
        "SELECT {} o.id FROM firestore_index o WHERE o.collection = ? AND o.field = ? AND o.kind = "
        "? "
        "AND o.value IN ({})",
        driver->keys.size() > 1 ? "DISTINCT" : "", placeholders(driver->keys.size()));
    plan.parameters = {text(collection), blob(driver->field),
                       integer(static_cast<int>(driver->kind))};
    for (const auto& key : driver->keys) plan.parameters.push_back(blob(key));
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it != driver) add_member_condition(plan.sql, plan.parameters, *it, "o", "o.id");
    }
    plan.sql += fmt::format(" ORDER BY o.id {}", direction);
    return plan;
}

// Resets a statement when a read ends early, so it never holds a read snapshot open.
struct ResetOnExit {
    store::Statement& statement;
    ~ResetOnExit() { statement.reset(); }
};

// `rows`: SELECT substr(path, ?) FROM firestore_documents WHERE path >= ? AND path < ?. Every
// numeric id starts with "__id", so this reads one short range of the primary key.
bool has_numeric_ids(store::Statement& rows, const std::string& collection) {
    ResetOnExit reset{rows};
    // The statement is shared, so it is reset before binding in case an earlier run left it
    // stepped.
    rows.reset();
    // Every path that starts with "collection/__id" sorts at or after "collection/__id" and before
    // "collection/__ie", so this one range holds every candidate numeric id.
    rows.bind_all(static_cast<std::int64_t>(collection.size()) + 2, collection + "/__id",
                  collection + "/__ie");
    while (rows.step().value_or(false)) {
        const std::string rest = rows.column_text(0);
        // Rows from subcollections (whose rest still holds a '/') and ids that only start like
        // numeric ones are skipped.
        if (rest.find('/') == std::string::npos && numeric_document_id(rest)) return true;
    }
    return false;
}

}  // namespace

// Only a newer format is refused; an older one passes, and open migrates it.
tl::expected<void, Error> DocumentStore::check_format(store::Database& database) {
    auto format = TRY(stored_format(database));
    if (format > store_format) {
        return tl::unexpected(Error{
            Code::FailedPrecondition,
            fmt::format(
                "This data directory was written by a newer version of the local cloud (document "
                "format {}; this version reads up to format {}). It was left unchanged: open it "
                "with "
                "that newer version, or choose another directory with --data.",
                format, store_format)});
    }
    return {};
}

tl::expected<DocumentStore, Error> DocumentStore::open(store::Database& database,
                                                       StoreOptions options) {
    TRY(check_format(database));
    // The format is read again because check_format does not pass it on.
    auto format = TRY(stored_format(database));
    DocumentStore documents(database, options);
    if (format < store_format) {
        TRY(documents.migrate(format));
    }
    TRY(documents.load_state());
    return documents;
}

tl::expected<void, Error> DocumentStore::migrate(std::int64_t from_format) {
    // All or nothing: a directory is either still in its old format or fully indexed.
    auto transaction = store::Transaction::begin(*database_);
    if (!transaction)
        return tl::unexpected(storage_error("begin its upgrade", transaction.error()));
    // With IF NOT EXISTS, the schema runs over existing tables and creates only those that are
    // missing.
    if (auto created = database_->exec(schema); !created) {
        return tl::unexpected(storage_error("create its tables", created.error()));
    }
    if (from_format >= 1) {
        // Format 1 had no index; format 2 held entries for every nested field. Either way the
        // index is written afresh from the documents.
        if (auto cleared = database_->exec("DELETE FROM firestore_index"); !cleared) {
            return tl::unexpected(storage_error("upgrade its indexes", cleared.error()));
        }
        auto rows = database_->prepare("SELECT path, collection, fields FROM firestore_documents");
        auto insert = database_->prepare(
            "INSERT OR IGNORE INTO firestore_index (collection, field, kind, value, id) VALUES (?, "
            "?, ?, ?, ?)");
        if (!rows) return tl::unexpected(storage_error("read documents", rows.error()));
        if (!insert) return tl::unexpected(storage_error("upgrade its indexes", insert.error()));
        while (true) {
            auto row = rows->step();
            if (!row) return tl::unexpected(storage_error("read documents", row.error()));
            if (!*row) break;
            const std::string path = rows->column_text(0);
            const std::string collection = rows->column_text(1);
            auto fields = nlohmann::json::parse(rows->column_text(2), nullptr, false);
            // Rows whose fields are not an object get no entries and are not reported here.
            if (!fields.is_object()) continue;
            const std::string id(document_id_of(path));
            for (const auto& entry : index_entries(fields)) {
                insert->reset();
                insert->bind_all(collection, store::Blob{entry.field}, static_cast<int>(entry.kind),
                                 store::Blob{entry.key}, id);
                if (auto done = insert->run(); !done) {
                    return tl::unexpected(storage_error("upgrade its indexes", done.error()));
                }
            }
        }
    }
    // The new format is recorded inside the same transaction, so it is never set without the
    // rebuilt index.
    if (auto recorded = database_->execute(
            "INSERT OR REPLACE INTO firestore_format (id, version) VALUES (1, ?)", store_format);
        !recorded) {
        return tl::unexpected(storage_error("record its format", recorded.error()));
    }
    if (auto committed = transaction->commit(); !committed) {
        return tl::unexpected(storage_error("commit its upgrade", committed.error()));
    }
    return {};
}

// A missing state row, or a failed step, leaves the in-memory defaults unchanged.
tl::expected<void, Error> DocumentStore::load_state() {
    auto state =
        database_->prepare("SELECT commit_version, last_seconds, last_nanos FROM firestore_state");
    if (!state) return tl::unexpected(storage_error("read its state", state.error()));
    if (auto row = state->step(); row && *row) {
        commit_version_ = state->column_int64(0);
        last_time_ = {state->column_int64(1), static_cast<std::int32_t>(state->column_int64(2))};
    }
    return {};
}

// Looks a statement up by its SQL text in the map for its kind, preparing and storing it on a
// miss. The returned pointer refers to a heap-held statement, so it stays valid as the map grows,
// until the map is cleared.
tl::expected<store::Statement*, Error> DocumentStore::statement(const std::string& sql,
                                                                Statements kind) const {
    auto& statements = kind == Statements::Planned ? planned_statements_ : fixed_statements_;
    if (const auto it = statements.find(sql); it != statements.end()) return it->second.get();
    auto prepared = database_->prepare(sql);
    if (!prepared) return tl::unexpected(storage_error("prepare a statement", prepared.error()));
    // Planned statements vary with the query's shape; keep them from growing without end.
    // Only run() uses them, one at a time, so none is in use when they are dropped.
    if (kind == Statements::Planned && statements.size() > 256) statements.clear();
    auto owned = std::make_unique<store::Statement>(std::move(*prepared));
    auto* raw = owned.get();
    statements.emplace(sql, std::move(owned));
    return raw;
}

// forget runs first, so a path never has two entries and its bytes are never counted twice.
void DocumentStore::remember(DocumentRef document) const {
    forget(document->path);
    // The path is counted twice: once inside the document and once as the cache key.
    std::size_t bytes = approximate_bytes(document->fields) + document->path.size() * 2;
    if (document->fields_text) bytes += document->fields_text->capacity();
    // The newest entry sits at the front, and eviction takes from the back, so the least recently
    // used entry goes first.
    cache_.push_front({document->path, std::move(document), bytes});
    cache_index_.emplace(cache_.front().path, cache_.begin());
    cache_bytes_ += bytes;
    // The newest document always stays, even one larger than the whole budget.
    while (cache_.size() > 1 &&
           (cache_.size() > options_.cached_documents || cache_bytes_ > options_.cached_bytes)) {
        cache_bytes_ -= cache_.back().bytes;
        cache_index_.erase(cache_.back().path);
        cache_.pop_back();
    }
}

// An uncached path is a no-op.
void DocumentStore::forget(const std::string& path) const {
    if (const auto it = cache_index_.find(path); it != cache_index_.end()) {
        const auto node = it->second;
        cache_bytes_ -= node->bytes;
        cache_index_.erase(it);
        cache_.erase(node);
    }
}

namespace {

// The columns are in the order document_from_row reads them from column 0.
constexpr std::string_view document_by_path =
    "SELECT fields, create_seconds, create_nanos, update_seconds, update_nanos FROM "
    "firestore_documents WHERE path = ?";

// Steps `row`, a lookup by path; false when the document is absent or unreadable.
bool step_by_path(store::Statement& row, std::string_view path) {
    // The lookup is reset before binding, because the statement is shared.
    row.reset();
    row.bind_all(path);
    const auto found = row.step();
    // A step error reads the same as an absent document.
    return found && *found;
}

}  // namespace

// splice moves the hit to the front without invalidating the iterator held in cache_index_.
DocumentRef DocumentStore::cached(std::string_view path) const {
    const auto it = cache_index_.find(path);
    if (it == cache_index_.end()) return nullptr;
    cache_.splice(cache_.begin(), cache_, it->second);
    return it->second->document;
}

// On a miss, the row is decoded in full and cached.
DocumentRef DocumentStore::find(std::string_view path) const {
    if (auto document = cached(path)) return document;
    auto read = statement(std::string(document_by_path));
    if (!read) return nullptr;
    ResetOnExit reset{**read};
    if (!step_by_path(**read, path)) return nullptr;
    auto document =
        std::make_shared<const Document>(document_from_row(**read, 0, std::string(path)));
    remember(document);
    return document;
}

// A cached document gives its serialised fields, made on demand. Otherwise the raw column text is
// returned without being parsed or cached.
std::shared_ptr<const std::string> DocumentStore::fields_text(std::string_view path) const {
    if (const auto document = cached(path)) {
        serialised_fields(*document);
        return document->fields_text;
    }
    auto read = statement("SELECT fields FROM firestore_documents WHERE path = ?");
    if (!read) return nullptr;
    ResetOnExit reset{**read};
    if (!step_by_path(**read, path)) return nullptr;
    return std::make_shared<const std::string>((*read)->column_text(0));
}

// Decodes only the fields the query reads but keeps the full text for the answer. The result is
// not cached, because its fields are partial. Text that is not in the store's form falls back to a
// full decode, and a cache hit returns the whole document.
DocumentRef DocumentStore::find_for_answer(const std::string& path, const Query& query) const {
    if (auto document = cached(path)) return document;
    auto read = statement(std::string(document_by_path));
    if (!read) return nullptr;
    store::Statement& row = **read;
    ResetOnExit reset{row};
    if (!step_by_path(row, path)) return nullptr;
    auto text = std::make_shared<const std::string>(row.column_text(0));
    auto fields = fields_read_by(query, *text);
    if (!fields) return std::make_shared<const Document>(document_from_row(row, 0, path));
    Document document;
    document.path = path;
    document.fields = std::move(*fields);
    document.fields_text = std::move(text);
    document.create_time = {row.column_int64(1), static_cast<std::int32_t>(row.column_int64(2))};
    document.update_time = {row.column_int64(3), static_cast<std::int32_t>(row.column_int64(4))};
    return std::make_shared<const Document>(std::move(document));
}

// "users/u1/reports" gives parent "users/u1" and id "reports"; a path without a slash, such as
// "users", gives an empty parent.
std::vector<DocumentRef> DocumentStore::list(std::string_view collection_path) const {
    Query query;
    const auto slash = collection_path.rfind('/');
    query.parent =
        slash == std::string_view::npos ? "" : std::string(collection_path.substr(0, slash));
    query.collection_id = std::string(
        slash == std::string_view::npos ? collection_path : collection_path.substr(slash + 1));
    query.order_by.push_back({FieldPath{{"__name__"}}, false});
    return run(query, DatabaseId{});
}

std::vector<DocumentRef> DocumentStore::run_group(const Query& query, const DatabaseId& database,
                                                  Reading reading) const {
    // The collections it covers, found by stepping from one distinct collection path to the
    // next (an index seek each) among those under the parent.
    std::vector<std::string> collections;
    {
        auto next = statement(
            "SELECT collection FROM firestore_documents WHERE collection > ? ORDER BY collection "
            "LIMIT 1");
        if (!next) return {};
        // Collections under the parent all start with "parent/", so they sort together; a
        // root-level group uses the empty prefix and so covers every collection.
        const std::string under = query.parent.empty() ? std::string() : query.parent + "/";
        std::string after = under;
        while (true) {
            store::Statement& row = **next;
            ResetOnExit reset{row};
            row.reset();
            // Binding the last collection found lets `collection > ?` with LIMIT 1 skip all of
            // that collection's documents in a single seek.
            row.bind_all(after);
            auto found = row.step();
            if (!found || !*found) break;
            after = row.column_text(0);
            // The first collection past the prefix ends the walk.
            if (!after.starts_with(under)) break;
            if (query.covers(after)) collections.push_back(after);
        }
    }
    // Each collection as a plain query for its first offset + limit results; the union in
    // query order.
    std::vector<DocumentRef> matches;
    for (const auto& collection : collections) {
        Query single = query;
        single.all_descendants = false;
        const auto slash = collection.rfind('/');
        single.parent = slash == std::string::npos ? std::string() : collection.substr(0, slash);
        single.offset = 0;
        // The first offset + limit results overall can only come from each collection's own first
        // offset + limit results: with offset 2 and limit 3, each collection gives up to 5.
        if (query.limit) single.limit = query.offset + *query.limit;
        for (auto& document : run(single, database, reading))
            matches.push_back(std::move(document));
    }
    // stable_sort keeps each collection's own order among documents that compare equal.
    std::stable_sort(
        matches.begin(), matches.end(),
        [&](const DocumentRef& a, const DocumentRef& b) { return document_less(query, *a, *b); });
    const auto begin =
        std::min<std::size_t>(matches.size(), static_cast<std::size_t>(query.offset));
    auto end = matches.size();
    if (query.limit)
        end = std::min<std::size_t>(end, begin + static_cast<std::size_t>(*query.limit));
    return {std::make_move_iterator(matches.begin() + static_cast<std::ptrdiff_t>(begin)),
            std::make_move_iterator(matches.begin() + static_cast<std::ptrdiff_t>(end))};
}

std::vector<DocumentRef> DocumentStore::run(const Query& query, const DatabaseId& database,
                                            Reading reading) const {
    // A limit of 0 returns nothing without reading.
    if (query.limit && *query.limit == 0) return {};
    if (query.all_descendants) return run_group(query, database, reading);
    Plan plan = plan_query(query);
    if (plan.empty) return {};
    // SQLite gives ids in byte order, where numeric ids ("__id7__") sit among the others;
    // Firestore puts them first, by number. Collections holding any (rare) are put in order here.
    auto numeric_ids =
        statement("SELECT substr(path, ?) FROM firestore_documents WHERE path >= ? AND path < ?");
    // Numeric ids force re-sorting: a keyed plan sorts every group of equal keys, and any other
    // plan sorts all its matches.
    if (numeric_ids && has_numeric_ids(**numeric_ids, query.collection_path())) {
        if (plan.keyed) {
            plan.sort_ties = true;
        } else {
            plan.sort_all = true;
        }
    }
    auto prepared = statement(plan.sql, Statements::Planned);
    if (!prepared) return {};
    store::Statement& rows = **prepared;
    ResetOnExit reset{rows};
    rows.reset();
    bind(rows, std::as_const(plan.parameters));

    const std::string prefix = query.collection_path() + "/";
    // The offset is applied only after matching, so offset + limit matches are gathered.
    const std::size_t wanted = query.limit ? static_cast<std::size_t>(query.offset + *query.limit)
                                           : std::numeric_limits<std::size_t>::max();
    std::vector<DocumentRef> matches;
    // Candidates whose first ordered key is equal, still to be put in query order: when the plan
    // says so, or when the key stands for every map or array (see index_key).
    std::vector<DocumentRef> ties;
    std::string tie_key;
    const auto in_order = [&](const DocumentRef& a, const DocumentRef& b) {
        return document_less(query, *a, *b);
    };
    const auto settle_ties = [&] {
        if (plan.sort_ties || is_type_only_key(tie_key))
            std::stable_sort(ties.begin(), ties.end(), in_order);
        for (auto& document : ties) matches.push_back(std::move(document));
        ties.clear();
    };
    bool buffer = false;
    while (true) {
        auto row = rows.step();
        if (!row || !*row) break;
        if (plan.keyed) {
            // Column 1 holds the first ordered field's key; a new key settles the previous group
            // first.
            std::string key = rows.column_blob(1);
            if (key != tie_key) {
                settle_ties();
                // The scan stops only at a key boundary, so a group of equal keys is complete and
                // sorted before the cut is made.
                if (matches.size() >= wanted) break;
                tie_key = std::move(key);
                // Documents are held back only when their group will need sorting; others go
                // straight into the matches.
                buffer = plan.sort_ties || is_type_only_key(tie_key);
            }
        }
        const std::string path = prefix + rows.column_text(0);
        DocumentRef document =
            reading == Reading::Whole ? find(path) : find_for_answer(path, query);
        // Candidates that are gone, or that fail the full check, are skipped, since the plan may
        // over-select.
        if (document == nullptr || !query_matches(query, *document, database)) continue;
        if (buffer) {
            ties.push_back(std::move(document));
        } else {
            matches.push_back(std::move(document));
            // Early stopping is allowed only when the read order is already final.
            if (!plan.sort_all && matches.size() >= wanted) break;
        }
    }
    settle_ties();
    if (plan.sort_all) std::stable_sort(matches.begin(), matches.end(), in_order);
    const auto begin =
        std::min<std::size_t>(matches.size(), static_cast<std::size_t>(query.offset));
    // std::max(begin, end) keeps the range empty when the offset exceeds the matches.
    const auto end = std::min(matches.size(), wanted);
    return {std::make_move_iterator(matches.begin() + static_cast<std::ptrdiff_t>(begin)),
            std::make_move_iterator(matches.begin() +
                                    static_cast<std::ptrdiff_t>(std::max(begin, end)))};
}

std::size_t DocumentStore::document_count() const {
    auto count = statement("SELECT COUNT(*) FROM firestore_documents");
    // Any failure counts as zero documents.
    if (!count) return 0;
    ResetOnExit reset{**count};
    auto row = (*count)->step();
    return row && *row ? static_cast<std::size_t>((*count)->column_int64(0)) : 0;
}

tl::expected<void, Error> DocumentStore::apply(const std::vector<DocumentChange>& changes,
                                               Timestamp commit_time) {
    auto transaction = store::Transaction::begin(*database_);
    if (!transaction)
        return tl::unexpected(storage_error("begin a transaction", transaction.error()));
    auto upsert = statement(
        "INSERT INTO firestore_documents "
        "(path, collection, fields, create_seconds, create_nanos, update_seconds, update_nanos) "
        "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(path) DO UPDATE SET fields = excluded.fields, "
        "create_seconds = excluded.create_seconds, create_nanos = excluded.create_nanos, "
        "update_seconds = excluded.update_seconds, update_nanos = excluded.update_nanos");
    auto remove = statement("DELETE FROM firestore_documents WHERE path = ?");
    auto add_entry = statement(
        "INSERT OR IGNORE INTO firestore_index (collection, field, kind, value, id) VALUES (?, ?, "
        "?, ?, ?)");
    auto remove_entry = statement(
        "DELETE FROM firestore_index WHERE collection = ? AND field = ? AND kind = ? AND value = ? "
        "AND id = ?");
    // All four statements must be prepared before anything is written.
    for (const auto* prepared : {&upsert, &remove, &add_entry, &remove_entry}) {
        if (!*prepared) return tl::unexpected(prepared->error());
    }
    const auto write_entries = [](store::Statement& statement, const std::string& collection,
                                  const std::string& id, const std::vector<IndexEntry>& entries) {
        for (const auto& entry : entries) {
            statement.reset();
            statement.bind_all(collection, store::Blob{entry.field}, static_cast<int>(entry.kind),
                               store::Blob{entry.key}, id);
            if (auto done = statement.run(); !done) return done;
        }
        return tl::expected<void, std::string>();
    };
    for (const auto& change : changes) {
        tl::expected<void, std::string> done;
        const std::string collection(collection_of(change.path));
        const std::string id(document_id_of(change.path));
        if (change.after) {
            const Document& document = *change.after;
            (*upsert)->reset();
            (*upsert)->bind_all(
                document.path, collection,
                document.fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                document.create_time.seconds, document.create_time.nanos,
                document.update_time.seconds, document.update_time.nanos);
            // The fields are dumped as serialised_fields dumps them, which is what lets
            // document_from_row reuse the stored text.
            done = (*upsert)->run();
        } else {
            (*remove)->reset();
            (*remove)->bind_all(change.path);
            done = (*remove)->run();
        }
        if (!done) return tl::unexpected(storage_error("write a document", done.error()));
        // Only the entries that differ are touched, so a small update stays a small write.
        const auto old_entries =
            change.before ? index_entries(change.before->fields) : std::vector<IndexEntry>();
        const auto new_entries =
            change.after ? index_entries(change.after->fields) : std::vector<IndexEntry>();
        std::vector<IndexEntry> gone, added;
        std::set_difference(old_entries.begin(), old_entries.end(), new_entries.begin(),
                            new_entries.end(), std::back_inserter(gone));
        std::set_difference(new_entries.begin(), new_entries.end(), old_entries.begin(),
                            old_entries.end(), std::back_inserter(added));
        if (auto removed = write_entries(**remove_entry, collection, id, gone); !removed) {
            return tl::unexpected(storage_error("update an index", removed.error()));
        }
        if (auto inserted = write_entries(**add_entry, collection, id, added); !inserted) {
            return tl::unexpected(storage_error("update an index", inserted.error()));
        }
    }
    for (const auto& projection : projections_) {
        for (const auto& change : changes) {
            if (!projection->covers(collection_of(change.path))) continue;
            if (auto written = projection->write(*database_, change.path,
                                                 change.after ? &*change.after : nullptr);
                !written) {
                return tl::unexpected(
                    storage_error("update " + projection->name(), written.error()));
            }
        }
        // Each projection records commit_version_ + 1, the version this commit will have, so
        // add_projection can later tell that it is in step.
        if (auto noted = database_->execute(
                "UPDATE firestore_projections SET commit_version = ? WHERE name = ?",
                commit_version_ + 1, projection->name());
            !noted) {
            return tl::unexpected(storage_error("update " + projection->name(), noted.error()));
        }
    }
    if (auto state = database_->execute("UPDATE firestore_state SET commit_version = "
                                        "commit_version + 1, last_seconds = ?, last_nanos = ?",
                                        commit_time.seconds, commit_time.nanos);
        !state) {
        return tl::unexpected(storage_error("record the commit", state.error()));
    }
    if (auto committed = transaction->commit(); !committed) {
        return tl::unexpected(storage_error("commit", committed.error()));
    }
    // The in-memory counter, time and cache change only after the commit, so a failed apply leaves
    // them as they were.
    ++commit_version_;
    last_time_ = std::max(last_time_, commit_time);
    for (const auto& change : changes) {
        if (change.after) {
            // A copy of the new document is cached, and a deleted one is dropped from the cache.
            remember(std::make_shared<const Document>(*change.after));
        } else {
            forget(change.path);
        }
    }
    return {};
}

tl::expected<void, Error> DocumentStore::add_projection(std::shared_ptr<Projection> projection) {
    const std::string name = projection->name();
    auto noted = database_->prepare(
        "SELECT version, commit_version FROM firestore_projections WHERE name = ?");
    if (!noted) return tl::unexpected(storage_error("read " + name, noted.error()));
    noted->bind_all(name);
    auto row = noted->step();
    if (!row) return tl::unexpected(storage_error("read " + name, row.error()));
    // A projection is in step when its recorded version matches and it saw the store's latest
    // commit; otherwise it is rebuilt from every document.
    const bool in_step = *row && noted->column_int64(0) == projection->version() &&
                         noted->column_int64(1) == commit_version_;
    // The read is reset before the transaction starts, so that it holds no read snapshot open.
    noted->reset();
    auto transaction = store::Transaction::begin(*database_);
    if (!transaction)
        return tl::unexpected(storage_error("begin a transaction", transaction.error()));
    // prepare is told whether a rebuild follows.
    if (auto prepared = projection->prepare(*database_, !in_step); !prepared) {
        return tl::unexpected(storage_error("prepare " + name, prepared.error()));
    }
    if (!in_step) {
        auto documents = database_->prepare(
            "SELECT path, fields, create_seconds, create_nanos, update_seconds, update_nanos, "
            "collection "
            "FROM firestore_documents");
        if (!documents) return tl::unexpected(storage_error("read documents", documents.error()));
        while (true) {
            auto next = documents->step();
            if (!next) return tl::unexpected(storage_error("read documents", next.error()));
            if (!*next) break;
            // Column 6 is the collection; documents outside the projection are skipped.
            if (!projection->covers(documents->column_text(6))) continue;
            // The document's columns start at column 1, in the order document_from_row reads them.
            const Document document = document_from_row(*documents, 1, documents->column_text(0));
            if (auto written = projection->write(*database_, document.path, &document); !written) {
                return tl::unexpected(storage_error("rebuild " + name, written.error()));
            }
        }
        if (auto recorded = database_->execute("INSERT OR REPLACE INTO firestore_projections "
                                               "(name, version, commit_version) VALUES (?, ?, ?)",
                                               name, projection->version(), commit_version_);
            !recorded) {
            return tl::unexpected(storage_error("record " + name, recorded.error()));
        }
    }
    if (auto committed = transaction->commit(); !committed) {
        return tl::unexpected(storage_error("commit", committed.error()));
    }
    // The projection takes part in later applies only after its rebuild has committed.
    projections_.push_back(std::move(projection));
    return {};
}

// Recomputes each document's entries from its fields and compares them with the stored index,
// reporting unreadable fields, documents whose entries differ, and entries left for missing
// documents. The result is a list of problem lines; an empty list means the index agrees with the
// documents.
tl::expected<std::vector<std::string>, Error> DocumentStore::check_indexes() const {
    std::vector<std::string> problems;
    // (collection, id) -> the entries its document should have.
    std::map<std::pair<std::string, std::string>, std::vector<IndexEntry>> expected;
    auto documents = database_->prepare("SELECT path, collection, fields FROM firestore_documents");
    if (!documents) return tl::unexpected(storage_error("read documents", documents.error()));
    while (true) {
        auto row = documents->step();
        if (!row) return tl::unexpected(storage_error("read documents", row.error()));
        if (!*row) break;
        const std::string path = documents->column_text(0);
        auto fields = nlohmann::json::parse(documents->column_text(2), nullptr, false);
        if (!fields.is_object()) {
            problems.push_back(fmt::format("{}: its fields are not a JSON object", path));
            continue;
        }
        expected[{documents->column_text(1), std::string(document_id_of(path))}] =
            index_entries(fields);
    }
    std::map<std::pair<std::string, std::string>, std::vector<IndexEntry>> stored;
    auto entries =
        database_->prepare("SELECT collection, id, field, kind, value FROM firestore_index");
    if (!entries) return tl::unexpected(storage_error("read the index", entries.error()));
    while (true) {
        auto row = entries->step();
        if (!row) return tl::unexpected(storage_error("read the index", row.error()));
        if (!*row) break;
        stored[{entries->column_text(0), entries->column_text(1)}].push_back(
            {entries->column_blob(2), static_cast<EntryKind>(entries->column_int64(3)),
             entries->column_blob(4)});
    }
    // Only the stored lists are sorted; the expected lists are compared in the order index_entries
    // gives them.
    for (auto& [key, list] : stored) std::sort(list.begin(), list.end());
    for (const auto& [key, list] : expected) {
        const auto it = stored.find(key);
        const std::size_t held = it == stored.end() ? 0 : it->second.size();
        // A document that should have no entries and has none stored is not a problem.
        if (it == stored.end() ? !list.empty() : it->second != list) {
            problems.push_back(fmt::format("{}/{}: {} index entries where its fields give {}",
                                           key.first, key.second, held, list.size()));
        }
    }
    for (const auto& [key, list] : stored) {
        if (expected.count(key) == 0) {
            problems.push_back(fmt::format("{}/{}: {} index entries for a missing document",
                                           key.first, key.second, list.size()));
        }
    }
    return problems;
}

}  // namespace lc::firestore
