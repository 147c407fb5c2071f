/*
 * Turns Firestore values and field paths into byte strings whose plain byte order matches the
 * values' sort order, for use as index keys. append_value writes a type tag followed by a body
 * that compares correctly byte by byte, recursing into arrays and maps. encode_value, index_key
 * and the type_start/type_end bounds all build on it. index_entries turns a document's top-level
 * fields into sorted, deduplicated entries. Each field gets one value key, plus one element key
 * per array member, and arrays and maps are keyed by their tag alone.
 */
#include "firestore/index_key.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "firestore/base64.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

// One tag byte per type, in Firestore's type order; 0x00 is left for "end of array/map".
char type_tag(TypeOrder type) {
    // Position n in TypeOrder, counting from 0, gets 0x10 * (n + 1), so no tag falls below 0x10
    // and tag + 1 (used by type_end) never reaches the next tag.
    return static_cast<char>(0x10 + 0x10 * static_cast<int>(type));
}

void append_u64(std::string& out, std::uint64_t bits) {
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xff));
}

void append_u32(std::string& out, std::uint32_t bits) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xff));
}

// Doubles as 8 bytes that sort like the numbers; NaN below -Infinity, -0.0 equal to 0.0.
void append_double(std::string& out, double number) {
    if (std::isnan(number)) {
        append_u64(out, 0);
        return;
    }
    if (number == 0) number = 0;  // folds -0.0 into 0.0
    const auto bits = std::bit_cast<std::uint64_t>(number);
    // Positives get the sign bit set and negatives are fully inverted. So 1.0 (3FF0...) becomes
    // BFF0..., -1.0 (BFF0...) becomes 400F..., and -Infinity becomes 000FFFFFFFFFFFFF, which is
    // still above NaN's all-zero key.
    append_u64(out, (bits & (1ULL << 63)) != 0 ? ~bits : bits | (1ULL << 63));
}

// Text and bytes: 0x00 escaped as 00 FF, then the terminator 00 01, so a prefix sorts first
// and nothing that follows can change the order.
void append_escaped(std::string& out, std::string_view bytes) {
    // For example, "a\0" becomes 61 00 FF 00 01, while "a" becomes 61 00 01 and sorts first,
    // because 01 is below FF.
    for (const char c : bytes) {
        out.push_back(c);
        if (c == '\0') out.push_back('\xff');
    }
    out.push_back('\0');
    out.push_back('\x01');
}

// Integers and doubles share one scale: the largest double at or below the number, then how
// far the number lies above it (0 for doubles). Both parts compare as the numbers do.
void append_number(std::string& out, const Value& value) {
    if (!value.contains("integerValue")) {
        append_double(out, number_of(value));
        // A double has no remainder, so integer 1042 and double 1042.0 get identical keys.
        out.append(2, '\0');
        return;
    }
    const std::int64_t integer = integer_of(value);
    double below = static_cast<double>(integer);
    // The conversion rounds to nearest and can land above the integer; in that case the next
    // smaller double is used. INT64_MAX converts to 2^63, so below becomes 2^63 - 1024 and above
    // is 1023.
    if (static_cast<long double>(below) > static_cast<long double>(integer)) {
        below = std::nextafter(below, -HUGE_VAL);
    }
    // The difference is taken in 128 bits, and its low 16 bits are written high byte first. For
    // 2^53 + 1, below is 2^53 and above is 1.
    const auto above = static_cast<std::uint64_t>(
        static_cast<__int128>(integer) - static_cast<__int128>(static_cast<std::int64_t>(below)));
    append_double(out, below);
    out.push_back(static_cast<char>((above >> 8) & 0xff));
    out.push_back(static_cast<char>(above & 0xff));
}

const json& members(const Value& value, const char* container, const char* member,
                    const json& fallback) {
    const auto outer = value.find(container);
    if (outer == value.end() || !outer->is_object()) return fallback;
    const auto inner = outer->find(member);
    return inner == outer->end() ? fallback : *inner;
}

double geo_member(const Value& point, const char* name) {
    const auto it = point.find(name);
    return it != point.end() && it->is_number() ? it->get<double>() : 0.0;
}

void append_value(std::string& out, const Value& value) {
    const TypeOrder type = type_order(value);
    out.push_back(type_tag(type));
    switch (type) {
        case TypeOrder::Null:
        case TypeOrder::Invalid:
            return;
        case TypeOrder::Boolean:
            out.push_back(value["booleanValue"].get<bool>() ? '\x01' : '\0');
            return;
        case TypeOrder::Number:
            append_number(out, value);
            return;
        case TypeOrder::Timestamp: {
            const auto time = parse_timestamp(value["timestampValue"].get_ref<const std::string&>())
                                  .value_or(Timestamp{});
            // Flipping the top bit makes signed seconds compare correctly as unsigned bytes, with
            // nanos as the tiebreak. An unparsable text is encoded as a default-constructed
            // Timestamp.
            append_u64(out, static_cast<std::uint64_t>(time.seconds) ^ (1ULL << 63));
            append_u32(out, static_cast<std::uint32_t>(time.nanos));
            return;
        }
        case TypeOrder::String:
            append_escaped(out, value["stringValue"].get_ref<const std::string&>());
            return;
        case TypeOrder::Bytes:
            append_escaped(
                out, base64_decode(value["bytesValue"].get_ref<const std::string&>()).value_or(""));
            return;
        case TypeOrder::Reference: {
            // Segment by segment, each escaped; 00 00 (below any segment) ends the path, so
            // a parent sorts before its children.
            std::string_view name = value["referenceValue"].get_ref<const std::string&>();
            while (true) {
                const auto slash = name.find('/');
                append_escaped(out, name.substr(0, slash));
                if (slash == std::string_view::npos) break;
                name.remove_prefix(slash + 1);
            }
            out.append(2, '\0');
            return;
        }
        case TypeOrder::GeoPoint: {
            const auto& point = value["geoPointValue"];
            // A missing or non-numeric coordinate is encoded as 0.
            append_double(out, geo_member(point, "latitude"));
            append_double(out, geo_member(point, "longitude"));
            return;
        }
        case TypeOrder::Array: {
            static const json empty = json::array();
            for (const auto& element : members(value, "arrayValue", "values", empty))
                append_value(out, element);
            out.push_back('\0');  // below every type tag: a shorter array sorts first
            return;
        }
        case TypeOrder::Map: {
            static const json empty = json::object();
            for (const auto& [key, member] : members(value, "mapValue", "fields", empty).items()) {
                append_escaped(out, key);
                append_value(out, member);
            }
            out.append(2, '\0');  // below every escaped key
            return;
        }
    }
}

bool is_container(TypeOrder type) {
    return type == TypeOrder::Array || type == TypeOrder::Map;
}

}  // namespace

std::string encode_value(const Value& value) {
    std::string out;
    append_value(out, value);
    return out;
}

std::string encode_field(const FieldPath& field) {
    std::string out;
    for (const auto& segment : field.segments) append_escaped(out, segment);
    return out;
}

std::string type_start(const Value& value) {
    return std::string(1, type_tag(type_order(value)));
}

// One past the tag, so [type_start, type_end) bounds every key of that type, however long its
// body.
std::string type_end(const Value& value) {
    return std::string(1, static_cast<char>(type_tag(type_order(value)) + 1));
}

bool is_indexed_field(const FieldPath& field) {
    return field.segments.size() == 1 && !field.is_document_name();
}

std::string index_key(const Value& value) {
    // Arrays and maps are reduced to their tag byte, so all arrays share one key and all maps
    // share another; is_type_only_key recognizes exactly these keys.
    return is_container(type_order(value)) ? type_start(value) : encode_value(value);
}

bool is_type_only_key(std::string_view key) {
    return key.size() == 1 && (key[0] == type_tag(TypeOrder::Array) || key[0] == type_tag(TypeOrder::Map));
}

std::vector<IndexEntry> index_entries(const Fields& fields) {
    std::vector<IndexEntry> out;
    if (!fields.is_object()) return out;
    for (const auto& [name, value] : fields.items()) {
        const std::string field = encode_field(FieldPath{{name}});
        out.push_back({field, EntryKind::Value, index_key(value)});
        if (type_order(value) == TypeOrder::Array) {
            static const json empty = json::array();
            for (const auto& element : members(value, "arrayValue", "values", empty)) {
                out.push_back({field, EntryKind::Element, index_key(element)});
            }
        }
    }
    // Sorting and then unique drop repeats, so an array holding the same element twice yields one
    // element entry.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace lc::firestore
