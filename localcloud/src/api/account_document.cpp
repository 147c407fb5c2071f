#include "api/account_document.hpp"

#include "firestore/documents.hpp"
#include "services.hpp"

namespace lc::api {

namespace {

// REST values of an account document reduced to plain JSON; only the kinds the account
// document holds (text, numbers, booleans, lists of text) are needed here.
nlohmann::json plain_of(const nlohmann::json& value) {
    if (auto it = value.find("stringValue"); it != value.end()) return *it;
    if (auto it = value.find("booleanValue"); it != value.end()) return *it;
    if (auto it = value.find("integerValue"); it != value.end()) {
        return it->is_string() ? nlohmann::json(std::stoll(it->get<std::string>())) : *it;
    }
    if (auto it = value.find("doubleValue"); it != value.end()) return *it;
    if (auto it = value.find("timestampValue"); it != value.end()) return *it;
    if (auto it = value.find("arrayValue"); it != value.end()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : it->value("values", nlohmann::json::array())) list.push_back(plain_of(item));
        return list;
    }
    if (auto it = value.find("mapValue"); it != value.end()) {
        nlohmann::json object = nlohmann::json::object();
        // Keep the fields alive for the loop: items() only refers to them.
        const nlohmann::json fields = it->value("fields", nlohmann::json::object());
        for (const auto& [name, item] : fields.items()) {
            object[name] = plain_of(item);
        }
        return object;
    }
    return nullptr;
}

}  // namespace

std::optional<nlohmann::json> read_account_document(Services& services, std::string_view uid) {
    if (uid.empty() || uid.find('/') != std::string_view::npos) return std::nullopt;
    auto document = services.engine().get("users/" + std::string(uid));
    if (!document) return std::nullopt;
    nlohmann::json plain = nlohmann::json::object();
    for (const auto& [name, value] : document->fields.items()) plain[name] = plain_of(value);
    return plain;
}

}  // namespace lc::api
