#pragma once
// A stored document: its path relative to the document root, its fields and its times.

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "firestore/path.hpp"
#include "firestore/value.hpp"

namespace lc::firestore {

struct Document {
    std::string path;  // "users/u1/reports/r1"
    Fields fields = nlohmann::json::object();
    Timestamp create_time;
    Timestamp update_time;
    // The fields as JSON text, made on first need. A stored document never changes (a write
    // stores a new one), so the text stays right for as long as the document lives.
    mutable std::shared_ptr<const std::string> fields_text;
};

// Document ids as Firestore orders them: numeric ids ("__id7__") first by their number, then the
// others by their bytes.
struct DocumentIdLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return compare_path_segments(a, b) < 0;
    }
};

// The documents of one collection by id, in document-id order (the implicit query order).
using Collection = std::map<std::string, Document, DocumentIdLess>;

// The fields as JSON text, serialised on the first call.
const std::string& serialised_fields(const Document& document);

// The REST/watch form: {"name", "fields", "createTime", "updateTime"}.
nlohmann::json document_json(const Document& document, const DatabaseId& database);
// The same object appended as JSON text, reusing the document's serialised fields.
void append_document_json(std::string& out, const Document& document, const DatabaseId& database);

}  // namespace lc::firestore
