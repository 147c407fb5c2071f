// Feeds arbitrary bytes to the REST body parsers (structured queries and commit writes) and runs
// what parses against a small fixed collection. The oracle: nothing crashes, every refusal is
// INVALID_ARGUMENT or UNIMPLEMENTED with a message, and a query never returns a document that
// fails its own filter.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "firestore/query.hpp"
#include "firestore/write.hpp"
#include "http/parse.hpp"

namespace {

using namespace lc::firestore;

const DatabaseId database{"fuzz"};

Collection fixture() {
    Collection collection;
    const char* ids[] = {"a", "b", "c", "d"};
    const nlohmann::json values[] = {
        {{"integerValue", "1042"}}, {{"doubleValue", 1042.0}}, {{"stringValue", "1042"}}, {{"nullValue", nullptr}}};
    for (int i = 0; i < 4; ++i) {
        Document document;
        document.path = std::string("items/") + ids[i];
        document.fields = {{"n", values[i]}, {"day", {{"integerValue", std::to_string(i)}}}};
        collection.emplace(ids[i], document);
    }
    return collection;
}

void check_refusal(const Error& error) {
    if (error.message.empty()) std::abort();
    if (error.code != Code::InvalidArgument && error.code != Code::Unimplemented) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Collection collection = fixture();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Parsed as the server parses request bodies: nesting beyond the limit is refused up front.
    const auto body = lc::http::parse_json_body(text);
    if (body.is_discarded()) return 0;
    if (body.is_object() && body.contains("structuredQuery")) {
        auto query = parse_query(lc::http::json_member(body, "structuredQuery"), "", database);
        if (!query) {
            check_refusal(query.error());
            return 0;
        }
        query->collection_id = "items";
        for (const Document* document : run_query(*query, collection, database)) {
            if (!query_matches(*query, *document, database)) std::abort();
        }
    }
    if (body.is_object() && body.contains("writes")) {
        auto writes = parse_writes(lc::http::json_member(body, "writes"), database);
        if (!writes) {
            check_refusal(writes.error());
            return 0;
        }
        for (const auto& write : *writes) {
            const auto existing = collection.find(document_id_of(write.path));
            (void)apply_write(write, existing == collection.end() ? nullptr : &existing->second, Timestamp{1, 0},
                              database);
        }
    }
    return 0;
}
