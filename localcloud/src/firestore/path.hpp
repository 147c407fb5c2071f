#pragma once
// Document and collection paths, and field paths inside documents.
// Paths are kept relative to the database's document root ("users/u1/reports/r1"); full
// resource names ("projects/p/databases/(default)/documents/users/u1") exist only on the wire.

#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "firestore/status.hpp"
#include "firestore/value.hpp"

namespace lc::firestore {

struct DatabaseId {
    std::string project;
    std::string database = "(default)";
    // "projects/<p>/databases/(default)"
    std::string name() const { return "projects/" + project + "/databases/" + database; }
    // "projects/<p>/databases/(default)/documents"
    std::string documents_root() const { return name() + "/documents"; }
};

// "users/u1/reports/r1" from a full resource name; "" for the root itself. Refuses names of
// another database and malformed segments (empty, ".", "..", or __reserved__ ids).
tl::expected<std::string, Error> relative_path(std::string_view full_name, const DatabaseId& database);
std::string full_name(const DatabaseId& database, std::string_view relative);

std::vector<std::string_view> path_segments(std::string_view relative);
// A collection id a query may name: not empty, no "/", not a reserved "__…__" name.
bool is_valid_collection_id(std::string_view id);

inline bool is_document_path(std::string_view relative) {
    return !relative.empty() && path_segments(relative).size() % 2 == 0;
}
inline bool is_collection_path(std::string_view relative) {
    return path_segments(relative).size() % 2 == 1;
}
// "users/u1/reports" for "users/u1/reports/r1".
std::string_view collection_of(std::string_view document_path);
// "r1" for "users/u1/reports/r1".
std::string_view document_id_of(std::string_view document_path);

struct FieldPath {
    std::vector<std::string> segments;
    bool is_document_name() const { return segments.size() == 1 && segments[0] == "__name__"; }
    // Dotted form with backticks where a segment needs them.
    std::string canonical() const;
    bool operator==(const FieldPath&) const = default;
};

// Dotted field path; segments that are not simple identifiers come in backticks (`a.b`.c).
tl::expected<FieldPath, Error> parse_field_path(std::string_view text);
// True when `prefix` is `path` or one of its ancestors.
bool is_prefix_of(const FieldPath& prefix, const FieldPath& path);

// nullptr when a segment is missing or an intermediate value is not a map.
const Value* find_field(const Fields& fields, const FieldPath& path);
// Creates missing intermediate maps (and replaces intermediate non-maps) on the way.
void set_field(Fields& fields, const FieldPath& path, Value value);
void delete_field(Fields& fields, const FieldPath& path);

}  // namespace lc::firestore
