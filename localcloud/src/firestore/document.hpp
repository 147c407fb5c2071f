#pragma once
// A stored document: its path relative to the document root, its fields and its times.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "firestore/path.hpp"
#include "firestore/value.hpp"

namespace lc::firestore {

struct Document {
    std::string path;  // "users/u1/reports/r1"
    Fields fields = nlohmann::json::object();
    Timestamp create_time;
    Timestamp update_time;
};

// The documents of one collection by id, in document-id order (the implicit query order).
using Collection = std::map<std::string, Document, std::less<>>;

// The REST/watch form: {"name", "fields", "createTime", "updateTime"}.
nlohmann::json document_json(const Document& document, const DatabaseId& database);

}  // namespace lc::firestore
