#pragma once
// The JSON answers of the Maps stand-in's helper routes, shaped like Google's web-service
// answers ({"status": ..., ...}) so that the browser script can hand them on unchanged.
// Pure: the route layer only adds latency and transport.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "http/message.hpp"
#include "standins/maps_gazetteer.hpp"

namespace lc::standins::maps {

enum class Operation { Autocomplete, Details, Geocode, Directions };

struct Answer {
    int http_status = 200;
    nlohmann::json body;
};

// A browser key has Google's shape: 39 characters of letters, digits, '-' and '_'.
bool is_well_formed_key(std::string_view key);

// Answers one helper request. Query parameters:
//   key            the browser key; a malformed one is refused with REQUEST_DENIED
//   status         test knob: answer with this failure status instead of looking anything up
//   autocomplete:  input
//   details:       place_id, fields (comma list of address_components, formatted_address,
//                  geometry, name, place_id, types; all when absent)
//   geocode:       address | latlng | place_id
//   directions:    origin, destination, waypoint (repeated, in order)
Answer answer(Operation operation, const Gazetteer& gazetteer, const http::QueryMap& query);

}  // namespace lc::standins::maps
