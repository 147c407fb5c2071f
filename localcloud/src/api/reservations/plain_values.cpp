#include "api/reservations/plain_values.hpp"

#include <charconv>
#include <string>

namespace lc::api::reservations {

nlohmann::json plain_of_value(const firestore::Value& value) {
    if (!value.is_object() || value.empty()) return nullptr;
    const auto first = value.begin();
    const std::string& kind = first.key();
    const nlohmann::json& inner = first.value();
    if (kind == "stringValue" || kind == "booleanValue" || kind == "referenceValue" ||
        kind == "bytesValue") {
        return inner;
    }
    if (kind == "integerValue") {
        if (inner.is_number()) return inner;
        const std::string text = inner.is_string() ? inner.get<std::string>() : std::string();
        std::int64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        return error == std::errc() && end == text.data() + text.size() ? nlohmann::json(number)
                                                                        : nlohmann::json(nullptr);
    }
    if (kind == "doubleValue")
        return inner.is_number() ? inner : nlohmann::json(nullptr);  // NaN and infinities
    if (kind == "timestampValue") {
        auto parsed = firestore::parse_timestamp(inner.is_string() ? inner.get<std::string>()
                                                                   : std::string());
        return parsed ? nlohmann::json(parsed->seconds) : nlohmann::json(nullptr);
    }
    if (kind == "geoPointValue") {
        return {{"lat", inner.value("latitude", 0.0)}, {"lng", inner.value("longitude", 0.0)}};
    }
    if (kind == "arrayValue") {
        nlohmann::json list = nlohmann::json::array();
        if (auto values = inner.find("values"); values != inner.end() && values->is_array()) {
            for (const auto& item : *values) list.push_back(plain_of_value(item));
        }
        return list;
    }
    if (kind == "mapValue") {
        if (auto fields = inner.find("fields"); fields != inner.end())
            return plain_of_fields(*fields);
        return nlohmann::json::object();
    }
    return nullptr;
}

nlohmann::json plain_of_fields(const firestore::Fields& fields) {
    nlohmann::json object = nlohmann::json::object();
    if (!fields.is_object()) return object;
    for (const auto& [name, value] : fields.items()) object[name] = plain_of_value(value);
    return object;
}

}  // namespace lc::api::reservations
