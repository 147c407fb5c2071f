// Feeds arbitrary bytes to the reservations list query: the first lines are "name=value"
// parameters (as GET reservations/filter receives them), the rest is a JSON array of records to
// filter and page. The oracle: nothing crashes and no undefined behaviour (numbers such as 1e300
// once reached an out-of-range cast); a parsed query stays within its bounds; a page never holds
// more than the page size nor a record that fails the filters.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "api/reservations/list_filter.hpp"
#include "http/parse.hpp"

using namespace lc::api::reservations;

namespace {
void require(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string, std::less<>> parameters;
    while (!input.empty() && input.front() != '[') {
        const auto end = input.find('\n');
        const auto line = input.substr(0, end);
        const auto eq = line.find('=');
        if (eq != std::string_view::npos && eq + 1 < line.size()) {
            parameters[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
        }
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    auto query = parse_list_query([&](std::string_view name) -> std::optional<std::string> {
        const auto it = parameters.find(name);
        if (it == parameters.end()) return std::nullopt;
        return it->second;
    });
    if (!query) {
        require(!query.error().empty());
        return 0;
    }
    require(query->page >= 1 && query->page_size >= 1 && query->page_size <= max_page_size);
    const auto records = lc::http::parse_json_body(input);
    if (!records.is_array()) return 0;
    std::vector<nlohmann::json> reservations;
    for (const auto& record : records) {
        if (record.is_object()) reservations.push_back(record);
    }
    const auto page = list_page(*query, reservations);
    require(static_cast<std::int64_t>(page.results.size()) <= query->page_size);
    require(page.total <= static_cast<std::int64_t>(reservations.size()));
    for (const auto& record : page.results) require(matches(*query, record));
    return 0;
}
