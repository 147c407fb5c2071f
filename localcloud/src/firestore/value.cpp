/*
 * Checks Firestore values in their proto JSON form and rewrites them into one canonical shape. It
 * also gives them a total order, estimates their size, and converts plain JSON and RFC 3339 times.
 * normalize walks a value recursively with a depth counter and an inside-array flag. It stores
 * integers as decimal strings, timestamps as canonical text, and empty arrays or maps as bare
 * containers. compare_values orders values first by kind, then within each kind. sort_key and
 * compare_keys give the same order, with numbers, times and strings read once. Timestamp parsing
 * and formatting share the civil-day conversions.
 */
#include "firestore/value.hpp"

#include <charconv>
#include <cmath>
#include <regex>

#include <fmt/format.h>

#include "firestore/base64.hpp"
#include "try.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day falls at the end of the year. Trace for
    // 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468
    // = 0.
    y -= m <= 2;
    // C++ division truncates toward zero, so negative years are shifted to get floor division by
    // 400.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil; it also counts March-based years and moves January and February back
// into the calendar year at the end.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Reads exactly count ASCII digits. It fails without advancing at when the text is too short or
// holds a non-digit.
bool read_digits(std::string_view text, std::size_t& at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    at += count;
    return true;
}

// wanted is given in lowercase, so 't' also accepts 'T'; for '-' and ':' the lowercase check
// changes nothing.
bool expect(std::string_view text, std::size_t& at, char wanted) {
    if (at >= text.size() || (text[at] != wanted && std::tolower(text[at]) != wanted)) return false;
    ++at;
    return true;
}

// Min and max of Firestore timestamps: 0001-01-01T00:00:00Z .. 9999-12-31T23:59:59.999999999Z.
constexpr std::int64_t min_seconds = -62135596800;
// These bounds limit both parse_timestamp and the {seconds, nanos} form in normalize.
constexpr std::int64_t max_seconds = 253402300799;

// NaN equals NaN and sorts below every other double. This keeps the order total, where IEEE
// comparisons would be false both ways.
std::strong_ordering compare_doubles(double a, double b) {
    const bool a_nan = std::isnan(a), b_nan = std::isnan(b);
    if (a_nan || b_nan) return b_nan <=> a_nan;  // NaN sorts first
    if (a < b) return std::strong_ordering::less;
    if (a > b) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

// Integers and doubles compare by value; long double holds every int64 exactly, so mixed
// comparisons never round.
std::strong_ordering compare_number_parts(bool a_int, std::int64_t a_i, double a_d, bool b_int, std::int64_t b_i,
                                          double b_d) {
    if (a_int && b_int) return a_i <=> b_i;
    if (!a_int && !b_int) return compare_doubles(a_d, b_d);
    // Picks out the double and the integer from whichever side they came from. int_vs_double is
    // worked out from the integer's side and flipped with 0 <=> when the integer was on the right.
    const double d = a_int ? b_d : a_d;
    const std::int64_t i = a_int ? a_i : b_i;
    std::strong_ordering int_vs_double = std::strong_ordering::equal;
    // NaN sorts below every number, so an integer is always greater than it.
    if (std::isnan(d)) {
        int_vs_double = std::strong_ordering::greater;
    } else if (static_cast<long double>(i) < static_cast<long double>(d)) {
        int_vs_double = std::strong_ordering::less;
    } else if (static_cast<long double>(i) > static_cast<long double>(d)) {
        int_vs_double = std::strong_ordering::greater;
    }
    if (a_int) return int_vs_double;
    return 0 <=> int_vs_double;
}

std::strong_ordering compare_numbers(const Value& a, const Value& b) {
    // Only integerValue counts as an integer. Everything else is read through number_of, which
    // also maps the "NaN" and "Infinity" strings.
    const bool a_int = a.contains("integerValue"), b_int = b.contains("integerValue");
    return compare_number_parts(a_int, a_int ? integer_of(a) : 0, a_int ? 0.0 : number_of(a), b_int,
                                b_int ? integer_of(b) : 0, b_int ? 0.0 : number_of(b));
}

std::strong_ordering compare_strings(std::string_view a, std::string_view b) {
    const int c = a.compare(b);  // char_traits<char>::compare is memcmp: unsigned bytes
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

}  // namespace

// Accepts "__id<number>__". For "__id42__" the middle is substr(4, 2) = "42", giving 42. Seven
// characters is the shortest form, with one digit. from_chars must consume the whole middle, so
// "__id4x__" gives nothing, while a leading '-' is accepted.
std::optional<std::int64_t> numeric_document_id(std::string_view segment) {
    if (segment.size() < 7 || !segment.starts_with("__id") || !segment.ends_with("__")) return std::nullopt;
    const auto digits = segment.substr(4, segment.size() - 6);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

std::strong_ordering compare_path_segments(std::string_view a, std::string_view b) {
    const auto a_number = numeric_document_id(a), b_number = numeric_document_id(b);
    // Numeric IDs order by value, so "__id9__" comes before "__id10__", and both come before every
    // other segment.
    if (a_number && b_number) return *a_number <=> *b_number;
    if (a_number || b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
    return compare_strings(a, b);
}

namespace {

// A timestamp that does not parse compares as a default Timestamp.
Timestamp timestamp_of(const Value& value) {
    return parse_timestamp(value["timestampValue"].get_ref<const std::string&>())
        .value_or(Timestamp{});
}

std::strong_ordering compare_references(std::string_view a, std::string_view b) {
    // Segment by segment, so "a/b" sorts before "a-c/b" as paths do.
    while (true) {
        const auto a_end = a.find('/'), b_end = b.find('/');
        const auto a_segment = a.substr(0, a_end), b_segment = b.substr(0, b_end);
        if (const auto c = compare_path_segments(a_segment, b_segment); c != 0) return c;
        const bool a_done = a_end == std::string_view::npos, b_done = b_end == std::string_view::npos;
        // When the shared segments are equal, the path that ends first sorts first; if both end,
        // they are equal.
        if (a_done || b_done) return b_done <=> a_done;
        a.remove_prefix(a_end + 1);
        b.remove_prefix(b_end + 1);
    }
}

// A missing or non-number coordinate reads as 0.
double geo_member(const Value& point, const char* name) {
    const auto it = point.find(name);
    return it != point.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Returns an empty static array or object when the member is absent, so {"arrayValue":{}} compares
// and sizes as an empty list. The returned reference stays valid after the call.
const json& members_of(const Value& value, const char* container, const char* member) {
    static const json empty_array = json::array();
    static const json empty_object = json::object();
    const json& fallback = std::string_view(member) == "values" ? empty_array : empty_object;
    const auto outer = value.find(container);
    if (outer == value.end() || !outer->is_object()) return fallback;
    const auto inner = outer->find(member);
    return inner == outer->end() ? fallback : *inner;
}

// Declared ahead because normalize_map and normalize call each other.
tl::expected<Value, Error> normalize(const Value& value, bool inside_array, int depth);

// Each field is one level deeper than the map. The output is rebuilt, so only normalized values
// remain.
tl::expected<Fields, Error> normalize_map(const json& fields, int depth) {
    if (!fields.is_object()) return tl::unexpected(invalid_argument("A map's fields must be an object."));
    Fields out = json::object();
    for (const auto& [name, member] : fields.items()) {
        auto normal = TRY(normalize(member, false, depth + 1));
        out[name] = std::move(normal);
    }
    return out;
}

tl::expected<Value, Error> normalize(const Value& value, bool inside_array, int depth) {
    // depth starts at 0 for the top value, and each array element or map field adds one, so 21
    // levels are refused.
    if (depth > 20) {
        return tl::unexpected(invalid_argument("Value is nested more than 20 levels deep."));
    }
    // The object's single key is the kind, and its member holds the payload.
    if (!value.is_object() || value.size() != 1) {
        return tl::unexpected(invalid_argument("A value must be an object with exactly one kind."));
    }
    const auto first = value.begin();
    const std::string& kind = first.key();
    const json& inner = *first;
    if (kind == "nullValue") return null_value();
    if (kind == "booleanValue") {
        if (!inner.is_boolean()) return tl::unexpected(invalid_argument("booleanValue must be a boolean."));
        return value;
    }
    if (kind == "integerValue") {
        // The result is always stored as a decimal string. A string must be a whole int64: "007"
        // becomes "7", while "", "1.0", "+1" and values that overflow are refused.
        if (inner.is_number_integer()) return integer_value(inner.get<std::int64_t>());
        if (inner.is_string()) {
            const auto& text = inner.get_ref<const std::string&>();
            std::int64_t number = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
                return integer_value(number);
            }
        }
        return tl::unexpected(invalid_argument("integerValue must be a 64-bit integer."));
    }
    if (kind == "doubleValue") {
        if (inner.is_number()) {
            const double d = inner.get<double>();
            // Non-finite numbers fall through to the refusal. Only the three textual forms below
            // carry NaN or the infinities.
            if (std::isfinite(d)) return json{{"doubleValue", d}};
        }
        if (inner.is_string()) {
            const auto& text = inner.get_ref<const std::string&>();
            if (text == "NaN" || text == "Infinity" || text == "-Infinity") return value;
        }
        return tl::unexpected(invalid_argument("doubleValue must be a number, \"NaN\" or \"Infinity\"."));
    }
    if (kind == "timestampValue") {
        if (inner.is_string()) {
            if (auto parsed = parse_timestamp(inner.get_ref<const std::string&>())) {
                return timestamp_value(*parsed);
            }
        }
        // seconds may be an integer or a decimal string, and a missing seconds or nanos counts as
        // 0.
        if (inner.is_object()) {  // {seconds, nanos}, as proto JSON may carry it
            const auto seconds = inner.value("seconds", json(0));
            std::int64_t s = 0;
            if (seconds.is_number_integer()) s = seconds.get<std::int64_t>();
            else if (seconds.is_string()) {
                const auto& text = seconds.get_ref<const std::string&>();
                std::from_chars(text.data(), text.data() + text.size(), s);
            }
            const auto nanos_member = inner.value("nanos", json(0));
            // A nanos that is not an integer becomes -1, so the range check below refuses it.
            const auto nanos = nanos_member.is_number_integer() ? nanos_member.get<std::int64_t>() : -1;
            if (s >= min_seconds && s <= max_seconds && nanos >= 0 && nanos < 1'000'000'000) {
                // Rebuilt through format_timestamp, so the object form and the string form end up
                // as the same text.
                return timestamp_value({s, static_cast<std::int32_t>(nanos)});
            }
        }
        return tl::unexpected(invalid_argument("timestampValue must be an RFC 3339 time."));
    }
    if (kind == "stringValue") {
        if (!inner.is_string()) return tl::unexpected(invalid_argument("stringValue must be a string."));
        return value;
    }
    if (kind == "bytesValue") {
        if (!inner.is_string() || !base64_decode(inner.get_ref<const std::string&>())) {
            return tl::unexpected(invalid_argument("bytesValue must be base64."));
        }
        return value;
    }
    if (kind == "referenceValue") {
        // The only check is that the name contains "/documents/" somewhere.
        if (!inner.is_string() || inner.get_ref<const std::string&>().find("/documents/") ==
                                      std::string::npos) {
            return tl::unexpected(invalid_argument("referenceValue must be a document name."));
        }
        return value;
    }
    if (kind == "geoPointValue") {
        if (!inner.is_object()) return tl::unexpected(invalid_argument("geoPointValue must be an object."));
        const double latitude = geo_member(inner, "latitude");
        const double longitude = geo_member(inner, "longitude");
        // The condition is written as a negated conjunction, so NaN coordinates also fail.
        if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)) {
            return tl::unexpected(invalid_argument("geoPointValue is out of range."));
        }
        // Rebuilt as two doubles, dropping any other members of the point.
        return json{{"geoPointValue", {{"latitude", latitude}, {"longitude", longitude}}}};
    }
    if (kind == "arrayValue") {
        // Only direct nesting is refused. Map fields are normalized with inside_array false, so an
        // array may hold a map that holds an array.
        if (inside_array) {
            return tl::unexpected(invalid_argument(
                "Nested arrays are not supported: an array cannot directly contain another array."));
        }
        if (!inner.is_object()) return tl::unexpected(invalid_argument("arrayValue must be an object."));
        json values = json::array();
        if (const auto it = inner.find("values"); it != inner.end()) {
            if (!it->is_array()) return tl::unexpected(invalid_argument("arrayValue.values must be a list."));
            for (const auto& element : *it) {
                auto normal = TRY(normalize(element, true, depth + 1));
                values.push_back(std::move(normal));
            }
        }
        json out = {{"arrayValue", json::object()}};
        // An empty list is stored as {"arrayValue":{}} without a values member.
        if (!values.empty()) out["arrayValue"]["values"] = std::move(values);
        return out;
    }
    if (kind == "mapValue") {
        if (!inner.is_object()) return tl::unexpected(invalid_argument("mapValue must be an object."));
        json fields = json::object();
        if (const auto it = inner.find("fields"); it != inner.end()) {
            auto normal = TRY(normalize_map(*it, depth));
            fields = std::move(normal);
        }
        json out = {{"mapValue", json::object()}};
        // An empty map is stored as {"mapValue":{}} without a fields member.
        if (!fields.empty()) out["mapValue"]["fields"] = std::move(fields);
        return out;
    }
    return tl::unexpected(invalid_argument(fmt::format("Unknown value kind \"{}\".", kind)));
}

}  // namespace

// Accepts YYYY-MM-DDTHH:MM:SS, an optional fraction of 1 to 9 digits, and then Z or ±HH:MM; T and
// Z may be lowercase.
std::optional<Timestamp> parse_timestamp(std::string_view text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!read_digits(text, at, 4, year) || !expect(text, at, '-') || !read_digits(text, at, 2, month) ||
        !expect(text, at, '-') || !read_digits(text, at, 2, day) || !expect(text, at, 't') ||
        !read_digits(text, at, 2, hour) || !expect(text, at, ':') ||
        !read_digits(text, at, 2, minute) || !expect(text, at, ':') ||
        !read_digits(text, at, 2, second)) {
        return std::nullopt;
    }
    // Each field is checked only against its own bounds.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::int32_t nanos = 0;
    // The fraction is scaled up to nanoseconds: ".5" reads as 5 and then, after eight
    // multiplications by ten, becomes 500000000. A tenth digit is refused.
    if (at < text.size() && text[at] == '.') {
        ++at;
        int digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (digits == 9) return std::nullopt;
            nanos = nanos * 10 + (text[at] - '0');
            ++digits;
            ++at;
        }
        if (digits == 0) return std::nullopt;
        for (int i = digits; i < 9; ++i) nanos *= 10;
    }
    // The offset is subtracted to reach UTC, so "+02:00" gives 7200 and moves the instant two
    // hours earlier.
    std::int64_t offset_seconds = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '+' ? 1 : -1;
        ++at;
        int offset_hours = 0, offset_minutes = 0;
        if (!read_digits(text, at, 2, offset_hours) || !expect(text, at, ':') ||
            !read_digits(text, at, 2, offset_minutes)) {
            return std::nullopt;
        }
        offset_seconds = sign * (offset_hours * 3600 + offset_minutes * 60);
    } else {
        return std::nullopt;
    }
    // Any trailing text after the zone is refused.
    if (at != text.size()) return std::nullopt;
    const std::int64_t seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 +
                                 minute * 60 + second - offset_seconds;
    // The range is checked after the offset is applied, so a local time near the edge can still
    // fall outside it.
    if (seconds < min_seconds || seconds > max_seconds) return std::nullopt;
    return Timestamp{seconds, nanos};
}

std::string format_timestamp(Timestamp timestamp) {
    // Uses floor division, so -1 second gives days -1 and rest 86399, which is 23:59:59 on the day
    // before the epoch.
    std::int64_t days = timestamp.seconds / 86400;
    std::int64_t rest = timestamp.seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civil_from_days(days, year, month, day);
    std::string fraction;
    // Writes the shortest of 0, 6 or 9 fraction digits. nanos 1 gives ".000000001", 500000000
    // gives ".500000", and 0 gives no fraction. Output is always UTC with Z.
    if (timestamp.nanos % 1000 != 0) {
        fraction = fmt::format(".{:09d}", timestamp.nanos);
    } else if (timestamp.nanos != 0) {
        fraction = fmt::format(".{:06d}", timestamp.nanos / 1000);
    }
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}{}Z", year, month, day, rest / 3600,
                       rest % 3600 / 60, rest % 60, fraction);
}

Value timestamp_value(Timestamp timestamp) {
    return json{{"timestampValue", format_timestamp(timestamp)}};
}

// The kind is read from the first letter of the first key; 'b' is split between booleanValue and
// bytesValue. The order of the TypeOrder enumerators decides how different kinds sort.
TypeOrder type_order(const Value& value) {
    if (!value.is_object() || value.empty()) return TypeOrder::Invalid;
    const std::string& kind = value.begin().key();
    switch (kind.empty() ? '\0' : kind[0]) {
        case 'n': return TypeOrder::Null;
        case 'b': return kind == "booleanValue" ? TypeOrder::Boolean : TypeOrder::Bytes;
        case 'i':
        case 'd': return TypeOrder::Number;
        case 't': return TypeOrder::Timestamp;
        case 's': return TypeOrder::String;
        case 'r': return TypeOrder::Reference;
        case 'g': return TypeOrder::GeoPoint;
        case 'a': return TypeOrder::Array;
        case 'm': return TypeOrder::Map;
        default: return TypeOrder::Invalid;
    }
}

// Only the string form "NaN" is recognized.
bool is_nan(const Value& value) {
    const auto it = value.find("doubleValue");
    return it != value.end() && it->is_string() && it->get_ref<const std::string&>() == "NaN";
}

// Reads a JSON integer or a decimal string; anything else reads as 0.
std::int64_t integer_of(const Value& value) {
    const auto& inner = value["integerValue"];
    if (inner.is_number_integer()) return inner.get<std::int64_t>();
    std::int64_t number = 0;
    if (inner.is_string()) {
        const auto& text = inner.get_ref<const std::string&>();
        std::from_chars(text.data(), text.data() + text.size(), number);
    }
    return number;
}

// Integers are converted to double. An unrecognized doubleValue, including "NaN", reads as NaN.
double number_of(const Value& value) {
    if (value.contains("integerValue")) return static_cast<double>(integer_of(value));
    const auto& inner = value["doubleValue"];
    if (inner.is_number()) return inner.get<double>();
    if (inner.is_string()) {
        const auto& text = inner.get_ref<const std::string&>();
        if (text == "Infinity") return HUGE_VAL;
        if (text == "-Infinity") return -HUGE_VAL;
    }
    return std::nan("");
}

std::strong_ordering compare_values(const Value& left, const Value& right) {
    const TypeOrder left_type = type_order(left), right_type = type_order(right);
    // Values of different kinds order by kind alone, whatever their contents.
    if (left_type != right_type) return left_type <=> right_type;
    switch (left_type) {
        case TypeOrder::Null:
        // Null values, and unrecognized values, are equal among themselves.
        case TypeOrder::Invalid: return std::strong_ordering::equal;
        case TypeOrder::Boolean:
            return left["booleanValue"].get<bool>() <=> right["booleanValue"].get<bool>();
        case TypeOrder::Number: return compare_numbers(left, right);
        case TypeOrder::Timestamp: return timestamp_of(left) <=> timestamp_of(right);
        case TypeOrder::String:
            return compare_strings(left["stringValue"].get_ref<const std::string&>(),
                                   right["stringValue"].get_ref<const std::string&>());
        case TypeOrder::Bytes: {
            // Bytes compare after decoding, and undecodable text counts as empty.
            const auto a = base64_decode(left["bytesValue"].get_ref<const std::string&>());
            const auto b = base64_decode(right["bytesValue"].get_ref<const std::string&>());
            return compare_strings(a.value_or(""), b.value_or(""));
        }
        case TypeOrder::Reference:
            return compare_references(left["referenceValue"].get_ref<const std::string&>(),
                                      right["referenceValue"].get_ref<const std::string&>());
        case TypeOrder::GeoPoint: {
            const auto& a = left["geoPointValue"];
            const auto& b = right["geoPointValue"];
            if (auto c = compare_doubles(geo_member(a, "latitude"), geo_member(b, "latitude")); c != 0) {
                return c;
            }
            return compare_doubles(geo_member(a, "longitude"), geo_member(b, "longitude"));
        }
        case TypeOrder::Array: {
            // Arrays compare element by element; when one is a prefix of the other, the shorter
            // one sorts first.
            const json& a = members_of(left, "arrayValue", "values");
            const json& b = members_of(right, "arrayValue", "values");
            const std::size_t common = std::min(a.size(), b.size());
            for (std::size_t i = 0; i < common; ++i) {
                if (auto c = compare_values(a[i], b[i]); c != 0) return c;
            }
            return a.size() <=> b.size();
        }
        case TypeOrder::Map: {
            const json& a = members_of(left, "mapValue", "fields");
            const json& b = members_of(right, "mapValue", "fields");
            auto a_it = a.begin(), b_it = b.begin();  // keys are kept sorted bytewise
            for (; a_it != a.end() && b_it != b.end(); ++a_it, ++b_it) {
                if (auto c = compare_strings(a_it.key(), b_it.key()); c != 0) return c;
                if (auto c = compare_values(*a_it, *b_it); c != 0) return c;
            }
            // When all shared entries match, the map with entries left over sorts after the other.
            return (a_it != a.end()) <=> (b_it != b.end());
        }
    }
    return std::strong_ordering::equal;
}

// Numbers, times and strings are read once here. Other kinds compare through key.value, so the
// Value must outlive the key.
SortKey sort_key(const Value& value) {
    SortKey key;
    key.type = type_order(value);
    key.value = &value;
    switch (key.type) {
        case TypeOrder::Number:
            key.is_integer = value.contains("integerValue");
            if (key.is_integer) {
                key.integer = integer_of(value);
            } else {
                key.number = number_of(value);
            }
            break;
        case TypeOrder::Timestamp: key.time = timestamp_of(value); break;
        case TypeOrder::String: key.text = value["stringValue"].get_ref<const std::string&>(); break;
        default: break;
    }
    return key;
}

// Gives the same order as compare_values, using the fields read by sort_key.
std::strong_ordering compare_keys(const SortKey& left, const SortKey& right) {
    if (left.type != right.type) return left.type <=> right.type;
    switch (left.type) {
        case TypeOrder::Number:
            return compare_number_parts(left.is_integer, left.integer, left.number, right.is_integer, right.integer,
                                        right.number);
        case TypeOrder::Timestamp: return left.time <=> right.time;
        case TypeOrder::String: return compare_strings(left.text, right.text);
        default: return compare_values(*left.value, *right.value);
    }
}

tl::expected<Value, Error> normalize_value(const Value& value) { return normalize(value, false, 0); }

// Normalizes a list operand. Its elements start at depth 1 with inside_array false, so each
// element may itself be an array.
tl::expected<Value, Error> normalize_value_list(const Value& value) {
    const auto outer = value.is_object() ? value.find("arrayValue") : value.end();
    if (!value.is_object() || value.size() != 1 || outer == value.end() || !outer->is_object()) {
        return normalize_value(value);  // not a list: the caller refuses it with its own message
    }
    json values = json::array();
    if (const auto it = outer->find("values"); it != outer->end()) {
        if (!it->is_array()) return tl::unexpected(invalid_argument("arrayValue.values must be a list."));
        for (const auto& element : *it) {
            auto normal = TRY(normalize(element, false, 1));
            values.push_back(std::move(normal));
        }
    }
    json list = {{"arrayValue", json::object()}};
    if (!values.empty()) list["arrayValue"]["values"] = std::move(values);
    return list;
}

// A null fields member means no fields. Reserved "__…__" names and empty names are checked only at
// the top level, before the values are normalized.
tl::expected<Fields, Error> normalize_fields(const Fields& fields) {
    if (fields.is_null()) return json::object();
    if (!fields.is_object()) return tl::unexpected(invalid_argument("fields must be an object."));
    // Static, so the pattern is compiled only once.
    static const std::regex reserved("^__.*__$");
    for (const auto& [name, member] : fields.items()) {
        if (std::regex_match(name, reserved)) {
            return tl::unexpected(
                invalid_argument(fmt::format("Field name \"{}\" is reserved.", name)));
        }
        if (name.empty()) return tl::unexpected(invalid_argument("Field names cannot be empty."));
    }
    return normalize_map(fields, 0);
}

// Estimates stored size. For example, a string "hi" counts 3, and a map field {"a": "hi"} adds 1 +
// 1 + 3 = 5.
std::size_t value_size(const Value& value) {
    switch (type_order(value)) {
        case TypeOrder::Null:
        case TypeOrder::Boolean:
        case TypeOrder::Invalid: return 1;
        case TypeOrder::Number:
        case TypeOrder::Timestamp: return 8;
        case TypeOrder::String: return value["stringValue"].get_ref<const std::string&>().size() + 1;
        // Base64 length times 3/4 approximates the decoded length: 8 characters count as 6 bytes.
        case TypeOrder::Bytes: return value["bytesValue"].get_ref<const std::string&>().size() * 3 / 4;
        case TypeOrder::Reference: return value["referenceValue"].get_ref<const std::string&>().size() + 16;
        case TypeOrder::GeoPoint: return 16;
        case TypeOrder::Array: {
            std::size_t total = 0;
            for (const auto& element : members_of(value, "arrayValue", "values")) total += value_size(element);
            return total;
        }
        case TypeOrder::Map: return fields_size(members_of(value, "mapValue", "fields"));
    }
    return 1;
}

std::size_t fields_size(const Fields& fields) {
    std::size_t total = 0;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        total += it.key().size() + 1 + value_size(*it);
    }
    return total;
}

// Converts untyped JSON into typed values: null becomes nullValue, numbers become integer or
// double values, objects become maps, and lists become arrays.
Value plain_to_value(const json& plain) {
    switch (plain.type()) {
        case json::value_t::null:
        case json::value_t::discarded: return null_value();
        case json::value_t::boolean: return json{{"booleanValue", plain.get<bool>()}};
        case json::value_t::number_integer: return integer_value(plain.get<std::int64_t>());
        case json::value_t::number_unsigned: {
            const auto number = plain.get<std::uint64_t>();
            // Unsigned numbers above INT64_MAX cannot be integerValue, so they become doubles.
            if (number <= static_cast<std::uint64_t>(INT64_MAX)) {
                return integer_value(static_cast<std::int64_t>(number));
            }
            return json{{"doubleValue", static_cast<double>(number)}};
        }
        case json::value_t::number_float: return json{{"doubleValue", plain.get<double>()}};
        case json::value_t::string: return string_value(plain.get_ref<const std::string&>());
        // Binary JSON has no value kind here, so it becomes null.
        case json::value_t::binary: return null_value();
        case json::value_t::array: {
            json values = json::array();
            // A list inside a list converts as given; the commit refuses it as Firestore does.
            for (const auto& element : plain) values.push_back(plain_to_value(element));
            json out = {{"arrayValue", json::object()}};
            if (!values.empty()) out["arrayValue"]["values"] = std::move(values);
            return out;
        }
        case json::value_t::object: {
            json out = {{"mapValue", json::object()}};
            if (!plain.empty()) out["mapValue"]["fields"] = plain_to_fields(plain);
            return out;
        }
    }
    return null_value();
}

// Anything other than an object converts to no fields.
Fields plain_to_fields(const json& object) {
    Fields fields = json::object();
    if (!object.is_object()) return fields;
    for (const auto& [name, member] : object.items()) fields[name] = plain_to_value(member);
    return fields;
}

Value string_value(std::string_view text) { return json{{"stringValue", text}}; }
// int64 is carried as a decimal string, as proto JSON encodes it.
Value integer_value(std::int64_t number) { return json{{"integerValue", std::to_string(number)}}; }
Value null_value() { return json{{"nullValue", "NULL_VALUE"}}; }

// Document paths use the same segment-wise order as references, with numeric IDs first.
std::strong_ordering compare_document_paths(std::string_view a, std::string_view b) {
    return compare_references(a, b);
}

}  // namespace lc::firestore
