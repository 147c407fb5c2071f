/*
 * Converts between full resource names and document paths relative to the documents root, splits
 * paths into segments, and parses, prints and walks dotted field paths. relative_path checks that
 * a name lies under the database's documents root and that each segment passes valid_segment;
 * full_name builds the name back. Nested maps in field values sit under mapValue.fields, and
 * find_field, set_field and delete_field all step through that pair at each intermediate segment.
 */
#include "firestore/path.hpp"

#include <fmt/format.h>

namespace lc::firestore {
namespace {

// Rejects empty, ".", ".." and "__x__" forms of four or more bytes unless numeric_document_id
// accepts them, and caps a segment at 1500 bytes. An empty segment is how "a//b" or a trailing
// slash shows up after splitting.
bool valid_segment(std::string_view segment) {
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (segment.size() >= 4 && segment.starts_with("__") && segment.ends_with("__") &&
        !numeric_document_id(segment)) {
        return false;
    }
    return segment.size() <= 1500;
}

// A simple identifier is letters, digits and underscores, not starting with a digit; canonical()
// writes these segments without backticks.
bool is_simple_identifier(std::string_view segment) {
    if (segment.empty() || (segment[0] >= '0' && segment[0] <= '9')) return false;
    for (const char c : segment) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Makes `value` a map if it is not one, adding an empty fields object where one is missing, and
// returns that fields object. This is how set_field overwrites a non-map value in the middle of a
// path.
Fields& map_fields(Value& value) {
    if (!value.is_object() || !value.contains("mapValue")) value = {{"mapValue", nlohmann::json::object()}};
    auto& map = value["mapValue"];
    if (!map.is_object()) map = nlohmann::json::object();
    if (!map.contains("fields") || !map["fields"].is_object()) map["fields"] = nlohmann::json::object();
    return map["fields"];
}

}  // namespace

bool is_valid_collection_id(std::string_view id) {
    return id.find('/') == std::string_view::npos && valid_segment(id);
}

tl::expected<std::string, Error> relative_path(std::string_view name, const DatabaseId& database) {
    const std::string root = database.documents_root();
    // The name must be the root itself or continue with '/', so a name that merely begins with the
    // root's text, such as ".../documentsX", is refused.
    if (!name.starts_with(root) || (name.size() > root.size() && name[root.size()] != '/')) {
        return tl::unexpected(invalid_argument(
            fmt::format("\"{}\" is not a document name of database \"{}\".", name, database.name())));
    }
    std::string_view rest = name.substr(root.size());
    if (rest.starts_with('/')) rest.remove_prefix(1);
    // Both the bare root and the root followed by a single '/' give "", the root.
    if (rest.empty()) return std::string();
    for (const auto segment : path_segments(rest)) {
        if (!valid_segment(segment)) {
            return tl::unexpected(invalid_argument(fmt::format("Invalid path segment in \"{}\".", name)));
        }
    }
    return std::string(rest);
}

std::string full_name(const DatabaseId& database, std::string_view relative) {
    std::string name = database.documents_root();
    if (!relative.empty()) {
        name += '/';
        name += relative;
    }
    return name;
}

// Splits on every '/', keeping empty pieces: "a/b" gives "a","b" and "" gives no segments, so
// is_collection_path("") is false.
std::vector<std::string_view> path_segments(std::string_view relative) {
    std::vector<std::string_view> segments;
    if (relative.empty()) return segments;
    std::size_t start = 0;
    while (true) {
        const auto slash = relative.find('/', start);
        // When no slash is left, slash - start is large enough that substr takes the rest of the
        // string.
        segments.push_back(relative.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

std::string_view collection_of(std::string_view document_path) {
    const auto slash = document_path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : document_path.substr(0, slash);
}

std::string_view document_id_of(std::string_view document_path) {
    const auto slash = document_path.rfind('/');
    return slash == std::string_view::npos ? document_path : document_path.substr(slash + 1);
}

// Segments are joined with '.', and any other segment is wrapped in backticks with '`' and '\'
// escaped: the segments "a.b" and "c" give `a.b`.c, which parse_field_path reads back into the
// same two segments.
std::string FieldPath::canonical() const {
    std::string out;
    for (const auto& segment : segments) {
        if (!out.empty()) out += '.';
        if (is_simple_identifier(segment)) {
            out += segment;
        } else {
            out += '`';
            for (const char c : segment) {
                if (c == '`' || c == '\\') out += '\\';
                out += c;
            }
            out += '`';
        }
    }
    return out;
}

// Reads one segment per pass, either in backticks, where '\' takes the next character literally,
// or as a run up to the next '.' or '`'. An empty segment, a missing closing backtick, anything
// but '.' after a segment, or a trailing '.' is invalid, so "a`b`" and "a." are both refused.
tl::expected<FieldPath, Error> parse_field_path(std::string_view text) {
    const auto invalid = [&] {
        return tl::unexpected(invalid_argument(fmt::format("Invalid field path \"{}\".", text)));
    };
    FieldPath path;
    std::size_t i = 0;
    while (true) {
        std::string segment;
        if (i < text.size() && text[i] == '`') {
            ++i;
            bool closed = false;
            while (i < text.size() && !closed) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    segment += text[i + 1];
                    i += 2;
                } else if (text[i] == '`') {
                    closed = true;
                    ++i;
                } else {
                    segment += text[i++];
                }
            }
            if (!closed) return invalid();
        } else {
            while (i < text.size() && text[i] != '.' && text[i] != '`') segment += text[i++];
        }
        if (segment.empty()) return invalid();
        path.segments.push_back(std::move(segment));
        if (i == text.size()) return path;
        if (text[i] != '.' || ++i == text.size()) return invalid();
    }
}

bool is_prefix_of(const FieldPath& prefix, const FieldPath& path) {
    if (prefix.segments.size() > path.segments.size()) return false;
    return std::equal(prefix.segments.begin(), prefix.segments.end(), path.segments.begin());
}

// At each intermediate segment, descends through mapValue.fields. A missing key, or a value
// without that pair, ends the search with nullptr.
const Value* find_field(const Fields& fields, const FieldPath& path) {
    const Fields* current = &fields;
    for (std::size_t i = 0; i < path.segments.size(); ++i) {
        const auto it = current->find(path.segments[i]);
        if (it == current->end()) return nullptr;
        if (i + 1 == path.segments.size()) return &*it;
        const auto map = it->find("mapValue");
        if (map == it->end()) return nullptr;
        const auto inner = map->find("fields");
        if (inner == map->end()) return nullptr;
        current = &*inner;
    }
    return nullptr;
}

void set_field(Fields& fields, const FieldPath& path, Value value) {
    Fields* current = &fields;
    for (std::size_t i = 0; i + 1 < path.segments.size(); ++i) {
        // operator[] adds a missing key as null, which map_fields then turns into an empty map.
        current = &map_fields((*current)[path.segments[i]]);
    }
    (*current)[path.segments.back()] = std::move(value);
}

// Unlike set_field, stops silently when an intermediate segment is missing or not a map, so
// deleting a path that does not exist changes nothing.
void delete_field(Fields& fields, const FieldPath& path) {
    Fields* current = &fields;
    for (std::size_t i = 0; i + 1 < path.segments.size(); ++i) {
        const auto it = current->find(path.segments[i]);
        if (it == current->end() || !it->contains("mapValue")) return;
        auto& map = (*it)["mapValue"];
        if (!map.is_object() || !map.contains("fields")) return;
        current = &map["fields"];
    }
    current->erase(path.segments.back());
}

}  // namespace lc::firestore
