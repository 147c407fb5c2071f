#pragma once
// Stored documents read back as the plain JSON the workspace's records use: timestamps become
// whole Unix seconds, geographic points {lat, lng}, integers numbers.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "firestore/value.hpp"

namespace lc::api::reservations {

nlohmann::json plain_of_value(const firestore::Value& value);
nlohmann::json plain_of_fields(const firestore::Fields& fields);

// Appends the plain record of a document, `{...plain fields, "id": id}`, read straight from the
// fields' stored JSON text: the same record plain_of_fields gives plus its id, without decoding
// the document (a page of the reservations list is mostly this). Values of a rare kind are
// decoded one by one. Returns false, leaving `out` as it was, when the text is not a JSON object
// of fields as the store writes them.
bool append_plain_record(std::string& out, std::string_view fields_text, std::string_view id);

}  // namespace lc::api::reservations
