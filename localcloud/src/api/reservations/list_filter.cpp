/*
 * Answers the reservations list query in memory over plain JSON records. parse_list_query turns
 * request parameters into a ListQuery, or into a message naming the bad parameter. matches applies
 * the query's filters to one record. list_page filters a whole batch, sorts it with its tie rules
 * and cuts out one page while counting every match. list_columns reads the same members once per
 * record for storage, using the same number_member, status_text and search_text readers that
 * matches and list_page use.
 */
#include "api/reservations/list_filter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "api/reservations/record_rules.hpp"

namespace lc::api::reservations {

namespace {

// floor(value) as a 64-bit integer; nullopt when it does not fit (casting such a double is
// undefined behaviour, e.g. "1e300").
std::optional<std::int64_t> floor_to_int64(double value) {
    const double floored = std::floor(value);
    // ±9.2e18 stays inside the int64 range of about ±9.22e18, so the cast below is always defined.
    if (!(floored >= -9.2e18 && floored <= 9.2e18)) return std::nullopt;  // also refuses NaN
    return static_cast<std::int64_t>(floored);
}

// Parses a whole request value, reading an integer exactly or else a decimal rounded down:
// "2000.9" gives 2000 and "-0.5" gives -1. Text with anything left over, or a real beyond 64 bits
// such as "1e300", gives nullopt.
std::optional<std::int64_t> whole_number(std::string_view text) {
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Requiring the parse to reach the text's end refuses trailing text such as "10abc". An
    // integer too large for 64 bits fails here and then is refused by floor_to_int64 in the real
    // pass.
    if (error == std::errc() && end == text.data() + text.size()) return number;
    // Seconds sometimes arrive with a fraction; they count rounded down.
    double real = 0;
    auto [real_end, real_error] = std::from_chars(text.data(), text.data() + text.size(), real);
    if (real_error == std::errc() && real_end == text.data() + text.size())
        return floor_to_int64(real);
    return std::nullopt;
}

// Reads a member as a number from any of three shapes: a JSON number, a string that parses whole
// as a decimal (so "1003" orders as 1003), or an object with a numeric seconds or _seconds member.
// An absent member or any other shape gives nullopt.
std::optional<double> number_member(const nlohmann::json& record, std::string_view name) {
    auto it = record.find(name);
    if (it == record.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        double number = 0;
        const std::string& text = it->get_ref<const std::string&>();
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size()) return number;
    }
    if (it->is_object()) {  // {seconds} as some writers store times
        // seconds is tried first, so an object holding both answers with seconds.
        for (const char* seconds : {"seconds", "_seconds"}) {
            if (auto inner = it->find(seconds); inner != it->end() && inner->is_number())
                return inner->get<double>();
        }
    }
    return std::nullopt;
}

// Text a status member holds: an id, or an object's name / label / status.
std::string status_text(const nlohmann::json& record, std::string_view name) {
    auto it = record.find(name);
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_object()) {
        // The first non-empty of these wins. An object with none, or a member of another type such
        // as a number, reads as empty text.
        for (const char* inner : {"id", "name", "label", "status"}) {
            if (auto text = text_member(*it, inner); !text.empty()) return text;
        }
    }
    return {};
}

// Appends each contact member lower-cased on its own line, so a search without a line break cannot
// match across two members. The joined first and last name is added as well, so a full-name search
// can match a person stored in two members. Anything but an object adds nothing.
void add_contact(std::string& haystack, const nlohmann::json& person) {
    if (!person.is_object()) return;
    for (const char* name : {"name", "firstName", "lastName", "displayName", "companyName", "email",
                             "phone", "additionalPhone"}) {
        haystack += lower_ascii(text_member(person, name));
        haystack += '\n';
    }
    haystack +=
        lower_ascii(text_member(person, "firstName") + " " + text_member(person, "lastName"));
    haystack += '\n';
}

// Builds the text a search must be a substring of: the readable text both plain and after "#" (so
// "#1002" finds what "1002" finds), the id, each passenger in the array, the single passenger and
// client, the pu and do places, and each waypoint.
std::string search_text(const nlohmann::json& reservation) {
    std::string haystack = readable_text(reservation) + "\n#" + readable_text(reservation) + "\n" +
                           lower_ascii(text_member(reservation, "id")) + "\n";
    if (auto passengers = reservation.find("passengers");
        passengers != reservation.end() && passengers->is_array()) {
        for (const auto& passenger : *passengers) add_contact(haystack, passenger);
    }
    for (const char* person : {"passenger", "client"}) {
        if (auto it = reservation.find(person); it != reservation.end()) add_contact(haystack, *it);
    }
    for (const char* place : {"pu", "do"}) {
        if (auto it = reservation.find(place); it != reservation.end())
            haystack += lower_ascii(place_text(*it)) + "\n";
    }
    if (auto stops = reservation.find("waypoints");
        stops != reservation.end() && stops->is_array()) {
        for (const auto& stop : *stops) haystack += lower_ascii(place_text(stop)) + "\n";
    }
    return haystack;
}

// generatedPrice is the list's computed price rather than a stored member. Each other sort name is
// also the member it reads, since parse_list_query admits only the four names.
std::optional<double> sort_key(const ListQuery& query, const nlohmann::json& reservation) {
    if (query.sort == "generatedPrice") return list_price(reservation);
    return number_member(reservation, query.sort);
}

}  // namespace

// Every parameter is optional; an absent one keeps the ListQuery default (page 1, 25 per page, day
// ascending, no filters). The first bad value ends parsing with its message.
tl::expected<ListQuery, std::string> parse_list_query(const ParameterLookup& parameter) {
    ListQuery query;
    auto positive = [&](std::string_view name, std::int64_t& into,
                        std::int64_t most) -> tl::expected<void, std::string> {
        auto text = parameter(name);
        if (!text) return {};
        auto number = whole_number(*text);
        // Also refuses whatever whole_number refuses, such as "ten" or "-1e300". A fraction passes
        // rounded down, so "2.5" means page 2.
        if (!number || *number < 1 || *number > most) {
            return tl::unexpected(fmt::format(
                "\"{}\" must be a whole number from 1 to {}, not \"{}\"", name, most, *text));
        }
        into = *number;
        return {};
    };
    // The cap keeps (page - 1) * page_size, at most 999999 * 500, far inside 64 bits in list_page.
    if (auto ok = positive("page", query.page, 1'000'000); !ok) return tl::unexpected(ok.error());
    if (auto ok = positive("pageSize", query.page_size, max_page_size); !ok)
        return tl::unexpected(ok.error());
    if (auto sort = parameter("sort")) {
        if (*sort != "day" && *sort != "readableId" && *sort != "createdAt" &&
            *sort != "generatedPrice") {
            return tl::unexpected(fmt::format(
                "\"sort\" must be day, readableId, createdAt or generatedPrice, not \"{}\"",
                *sort));
        }
        query.sort = *sort;
    }
    if (auto order = parameter("sortOrder")) {
        if (*order != "asc" && *order != "desc") {
            return tl::unexpected(
                fmt::format("\"sortOrder\" must be asc or desc, not \"{}\"", *order));
        }
        query.descending = *order == "desc";
    }
    // Dates take any 64-bit value, negatives included. A fraction is floored, so fromDate "2000.9"
    // starts at second 2000.
    for (const char* name : {"fromDate", "toDate"}) {
        auto text = parameter(name);
        if (!text) continue;
        auto number = whole_number(*text);
        if (!number)
            return tl::unexpected(
                fmt::format("\"{}\" must be Unix seconds, not \"{}\"", name, *text));
        (std::string_view(name) == "fromDate" ? query.from_day : query.to_day) = *number;
    }
    // value_or("") turns an absent filter into empty text, which matches treats as no filter.
    query.search = lower_ascii(trimmed(parameter("search").value_or("")));
    query.company_profile_id = parameter("companyProfileId").value_or("");
    query.reservation_status = parameter("reservationStatus").value_or("");
    auto payment = parameter("paymentStatus");
    auto dotted = parameter(".paymentStatus");
    // Either spelling is accepted. When both are given they must agree, and the plain one is then
    // used.
    if (payment && dotted && *payment != *dotted) {
        return tl::unexpected(std::string(
            "\"paymentStatus\" and \".paymentStatus\" name different payment statuses"));
    }
    query.payment_status = payment ? *payment : dotted.value_or("");
    return query;
}

bool matches(const ListQuery& query, const nlohmann::json& reservation) {
    // Once either bound is set, a record with no usable day, or with a day beyond 64 bits, is left
    // out. Both bounds are inclusive on the floored second: a day of 2000.7 floors to 2000 and
    // passes toDate 2000.
    if (query.from_day || query.to_day) {
        auto day = number_member(reservation, "day");
        if (!day) return false;
        const auto seconds = floor_to_int64(*day);
        if (!seconds) return false;
        if (query.from_day && *seconds < *query.from_day) return false;
        if (query.to_day && *seconds > *query.to_day) return false;
    }
    // The company filter matches through either company_profile_id_of or the plain
    // companyProfileId member.
    if (!query.company_profile_id.empty() &&
        company_profile_id_of(reservation) != query.company_profile_id &&
        text_member(reservation, "companyProfileId") != query.company_profile_id) {
        return false;
    }
    if (!query.reservation_status.empty() &&
        status_text(reservation, "reservationStatus") != query.reservation_status) {
        return false;
    }
    if (!query.payment_status.empty() &&
        status_text(reservation, "paymentStatus") != query.payment_status)
        return false;
    // search_text is built again for every record, but only when a search is given.
    if (!query.search.empty() && search_text(reservation).find(query.search) == std::string::npos)
        return false;
    return true;
}

ListColumns list_columns(const nlohmann::json& reservation) {
    ListColumns columns;
    columns.company_profile_of = company_profile_id_of(reservation);
    columns.company_profile_id = text_member(reservation, "companyProfileId");
    columns.reservation_status = status_text(reservation, "reservationStatus");
    columns.payment_status = status_text(reservation, "paymentStatus");
    // NaN cannot be stored as a number; such a key counts as missing.
    const auto real = [](std::optional<double> number) {
        return number && !std::isnan(*number) ? number : std::nullopt;
    };
    // Only a pickup with a whole second the date range can compare counts (see `matches`).
    if (auto day = number_member(reservation, "day"); day && floor_to_int64(*day)) columns.day = day;
    // readableId and createdAt go through the same number reading as sort_key, so stored columns
    // order as list_page orders.
    columns.readable_id = real(number_member(reservation, "readableId"));
    columns.created_at = real(number_member(reservation, "createdAt"));
    columns.generated_price = real(list_price(reservation));
    columns.search = search_text(reservation);
    return columns;
}

// Takes the records by value and moves each kept one first into kept and then into the page.
ListPage list_page(const ListQuery& query, std::vector<nlohmann::json> reservations) {
    std::vector<nlohmann::json> kept;
    kept.reserve(reservations.size());
    for (auto& reservation : reservations) {
        if (matches(query, reservation)) kept.push_back(std::move(reservation));
    }
    // record points into kept, which gains no elements after these pointers are taken, so they
    // stay valid through the sort and the paging.
    struct Keyed {
        std::optional<double> key;
        std::optional<double> number;
        std::string id;
        nlohmann::json* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(kept.size());
    for (auto& record : kept) {
        keyed.push_back({sort_key(query, record), number_member(record, "readableId"),
                         text_member(record, "id"), &record});
    }
    // Records without the sort member come last in either direction, so a page of undated
    // drafts never pushes dated trips off the first page.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        // A record with the key sorts before one without it in both directions. Between two
        // keyless records, the steps below decide.
        if (a.key.has_value() != b.key.has_value()) return a.key.has_value();
        if (a.key && *a.key != *b.key) return query.descending ? *a.key > *b.key : *a.key < *b.key;
        // Ties go to the readableId number in the query's direction, with records lacking it last,
        // and then to the id compared as text.
        if (a.number != b.number) {
            if (a.number.has_value() != b.number.has_value()) return a.number.has_value();
            return query.descending ? *a.number > *b.number : *a.number < *b.number;
        }
        return query.descending ? a.id > b.id : a.id < b.id;
    });
    ListPage page;
    page.total = static_cast<std::int64_t>(keyed.size());
    // Page 2 of size 2 starts at index 2, so with 3 matches it holds that record alone. A page
    // past the end is empty, while total still counts every match.
    const std::int64_t first = (query.page - 1) * query.page_size;
    for (std::int64_t i = first; i < page.total && i < first + query.page_size; ++i) {
        page.results.push_back(std::move(*keyed[static_cast<std::size_t>(i)].record));
    }
    return page;
}

}  // namespace lc::api::reservations
