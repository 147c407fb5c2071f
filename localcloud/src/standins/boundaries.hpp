#pragma once
// The administrative boundaries stand-in: which boundaries of a small prebuilt set (New York
// City's boroughs and neighbours, a few states, the nation and three test islands) contain a
// point, answered as the boundary service's "part-of" lookup does. Pure, so it is tested
// without a server.

#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>
#include <vector>

namespace lc::standins::boundaries {

// The service's keys: exactly 32 hexadecimal characters.
bool is_well_formed_key(std::string_view key);

struct Answer {
    int status = 200;
    nlohmann::json body;
};

// GET /v1/boundaries/part-of with these decoded query pairs (`apiKey`, `lat`, `lon`,
// `geometry`): a FeatureCollection of the boundaries containing the point, most local first,
// empty outside every boundary; 401 for a malformed key, 400 for a missing or bad point.
Answer part_of(const std::vector<std::pair<std::string, std::string>>& query);

}  // namespace lc::standins::boundaries
