/*
 * Turns a stored document into its JSON object form, either as a JSON value or appended straight
 * to a string, and keeps each document's serialised fields so the text form reuses them. Every
 * dump replaces invalid UTF-8 rather than throwing, so a document with bad bytes in a string still
 * serialises.
 */
#include "firestore/document.hpp"

namespace lc::firestore {

nlohmann::json document_json(const Document& document, const DatabaseId& database) {
    return {{"name", full_name(database, document.path)},
            {"fields", document.fields},
            {"createTime", format_timestamp(document.create_time)},
            {"updateTime", format_timestamp(document.update_time)}};
}

const std::string& serialised_fields(const Document& document) {
    if (!document.fields_text) {
        document.fields_text = std::make_shared<const std::string>(
            document.fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return *document.fields_text;
}

// The first call fills fields_text when it is still empty, so it can be dereferenced below; the
// name goes through a JSON dump to get its quotes and escapes, while the times are inserted
// between literal quotes.
void append_document_json(std::string& out, const Document& document, const DatabaseId& database) {
    serialised_fields(document);
    out += R"({"name":)";
    out += nlohmann::json(full_name(database, document.path))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += R"(,"fields":)";
    out += *document.fields_text;
    out += R"(,"createTime":")";
    out += format_timestamp(document.create_time);
    out += R"(","updateTime":")";
    out += format_timestamp(document.update_time);
    out += R"("})";
}

}  // namespace lc::firestore
