#include "firestore/document.hpp"

namespace lc::firestore {

nlohmann::json document_json(const Document& document, const DatabaseId& database) {
    return {{"name", full_name(database, document.path)},
            {"fields", document.fields},
            {"createTime", format_timestamp(document.create_time)},
            {"updateTime", format_timestamp(document.update_time)}};
}

}  // namespace lc::firestore
