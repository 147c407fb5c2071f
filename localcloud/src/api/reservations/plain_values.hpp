#pragma once
// Stored documents read back as the plain JSON the workspace's records use: timestamps become
// whole Unix seconds, geographic points {lat, lng}, integers numbers.

#include <nlohmann/json.hpp>

#include "firestore/value.hpp"

namespace lc::api::reservations {

nlohmann::json plain_of_value(const firestore::Value& value);
nlohmann::json plain_of_fields(const firestore::Fields& fields);

}  // namespace lc::api::reservations
