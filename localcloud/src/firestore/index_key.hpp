#pragma once
// Order-preserving byte keys for Firestore values, and the index entries of a document.
//
// encode_value(a) < encode_value(b) (bytewise, as SQLite compares BLOBs) exactly when
// compare_values(a, b) < 0, and the keys are equal exactly when the values compare equal
// (so 1 and 1.0 share a key, as do 0.0 and -0.0). Every encoding is self-delimiting, which
// keeps the order when keys are concatenated inside arrays and maps.
//
// A document has one entry per field value (nested map fields included, as "a.b") and one per
// array element, so equality, ranges, ordering and array membership can all be read from an
// index of (field, kind, key, document id).

#include <string>
#include <vector>

#include "firestore/path.hpp"
#include "firestore/value.hpp"

namespace lc::firestore {

std::string encode_value(const Value& value);
// The key of a field path: its segments, each escaped and terminated.
std::string encode_field(const FieldPath& field);

// The keys every value of `value`'s type falls into: [type_start, type_end).
std::string type_start(const Value& value);
std::string type_end(const Value& value);

enum class EntryKind : int {
    Value = 0,    // the field's whole value
    Element = 1,  // one element of an array field
};

struct IndexEntry {
    std::string field;  // encode_field
    EntryKind kind = EntryKind::Value;
    std::string key;  // encode_value
    auto operator<=>(const IndexEntry&) const = default;
};

// Sorted and without duplicates.
std::vector<IndexEntry> index_entries(const Fields& fields);

}  // namespace lc::firestore
