#pragma once
// Order-preserving byte keys for Firestore values, and the index entries of a document.
//
// encode_value(a) < encode_value(b) (bytewise, as SQLite compares BLOBs) exactly when
// compare_values(a, b) < 0, and the keys are equal exactly when the values compare equal
// (so 1 and 1.0 share a key, as do 0.0 and -0.0). Every encoding is self-delimiting, which
// keeps the order when keys are concatenated inside arrays and maps.
//
// A document's index entries, kept few as Firestore's single-field index exemptions keep them
// (a reservation's 5 KB of fields gives about 75 entries instead of about 295):
// - only top-level fields have entries; a filter or ordering on a nested path ("client.name")
//   is answered from the candidates the query's other members give (or its whole collection)
//   and checked document by document;
// - an array field has one Element entry per distinct element, for array membership;
// - a map or array (as a field's value or as an element) is entered by its type alone
//   (index_key): it sorts among the other types where Firestore puts it, and a query reads a
//   field's maps (or arrays) together and puts them in order itself. Without this, a large
//   nested map would be copied whole into the index as its key.

#include <string>
#include <string_view>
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

// Whether a field has index entries (see above).
bool is_indexed_field(const FieldPath& field);
// The key a value is entered under: encode_value for every type but maps and arrays, whose key
// is their type's (type_start). Never greater than encode_value, so bounds stay complete.
std::string index_key(const Value& value);
// Whether documents sharing `key` may hold different values (a map or array key).
bool is_type_only_key(std::string_view key);

enum class EntryKind : int {
    Value = 0,    // the field's whole value
    Element = 1,  // one element of an array field
};

struct IndexEntry {
    std::string field;  // encode_field
    EntryKind kind = EntryKind::Value;
    std::string key;  // index_key
    auto operator<=>(const IndexEntry&) const = default;
};

// Sorted and without duplicates.
std::vector<IndexEntry> index_entries(const Fields& fields);

}  // namespace lc::firestore
