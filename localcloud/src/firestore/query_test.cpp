/*
 * Tests parse_query and run_query together on small in-memory collections. Each test builds
 * documents under users/u1/items, parses a JSON StructuredQuery, runs it and compares the
 * concatenated document ids with an expected string. The cases pin down cross-type ordering,
 * strict type matching in filters, implicit orders from inequalities, cursors, limits, the
 * handling of null and NaN in list filters, and refusal of malformed input.
 */
#include <gtest/gtest.h>

#include "firestore/query.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

// Every parse and run uses this database, but among the shown code only read_field's __name__
// branch reads it.
const DatabaseId database{"p"};

// One collection whose documents exercise Firestore's ordering and filtering rules.
Collection fixture() {
    // The fields are chosen so that ties and type boundaries show. b and c tie on order (1 and
    // 1.0), d lacks order, f holds null and g holds a timestamp order with a NaN score. day spans
    // integer, double, timestamp, string and map.
    const std::pair<const char*, const char*> documents[] = {
        {"a", R"({"order":{"integerValue":"2"},"readableId":{"stringValue":"1042"},"day":{"integerValue":"20"}})"},
        {"b", R"({"order":{"integerValue":"1"},"readableId":{"integerValue":"1042"},"day":{"doubleValue":21.5}})"},
        {"c", R"({"order":{"doubleValue":1.0},"readableId":{"doubleValue":1042.0},"day":{"timestampValue":"2026-01-01T00:00:00Z"}})"},
        {"d", R"({"readableId":{"integerValue":"7"},"day":{"stringValue":"20"}})"},
        {"e", R"({"order":{"stringValue":"0"},"day":{"integerValue":"25"}})"},
        {"f", R"({"order":{"nullValue":"NULL_VALUE"},"day":{"mapValue":{"fields":{"seconds":{"integerValue":"21"}}}}})"},
        {"g", R"({"order":{"timestampValue":"2026-01-01T00:00:00Z"},"score":{"doubleValue":"NaN"}})"},
    };
    Collection collection;
    for (const auto& [id, fields] : documents) {
        Document document;
        document.path = std::string("users/u1/items/") + id;
        document.fields = json::parse(fields);
        collection.emplace(id, std::move(document));
    }
    return collection;
}

// Numeric ids come first, by their number, in either direction.
TEST(Query, OrdersNumericDocumentIdsFirstByNumber) {
    Collection collection;
    // With only a __name__ order, run_query keeps collection iteration order and reverses it for
    // descending. The expected strings therefore check that order: ids of the form __idN__ first,
    // by N, then the others.
    for (const char* id : {"a", "__id10__", "__id-3__", "__id2__", "__idx__", "_"}) {
        Document document;
        document.path = std::string("users/u1/items/") + id;
        collection.emplace(id, std::move(document));
    }
    for (const auto& [direction, expected] :
         std::initializer_list<std::pair<const char*, const char*>>{
             {"ASCENDING", "__id-3__ __id2__ __id10__ _ __idx__ a "},
             {"DESCENDING", "a __idx__ _ __id10__ __id2__ __id-3__ "}}) {
        const auto query = parse_query(
            json::parse(std::string(R"({"from":[{"collectionId":"items"}],"orderBy":[)") +
                        R"({"field":{"fieldPath":"__name__"},"direction":")" + direction +
                        R"("}]})"),
            "users/u1", database);
        ASSERT_TRUE(query) << query.error().message;
        std::string ids;
        for (const Document* document : run_query(*query, collection, database))
            ids += std::string(document_id_of(document->path)) + " ";
        EXPECT_EQ(ids, expected) << direction;
    }
}

// Ids are joined without separators, so each expected string reads as one letter per document.
std::string ids_of(const std::vector<const Document*>& documents) {
    std::string ids;
    for (const Document* document : documents) ids += document_id_of(document->path);
    return ids;
}

TEST(Query, FollowsFirestoreOrderingAndFilterRules) {
    struct Case {
        const char* name;
        const char* structured_query_rest;  // appended to {"from":[{"collectionId":"items"}], ...}
        const char* expected_ids;
    };
    const Collection collection = fixture();
    // Traced example: ascending order gives f (null), then b and c (1 and 1.0, tied, by name),
    // then a (2), g (timestamp) and e (string), while d lacks order and is dropped. In the cursor
    // case, startAfter [1] then drops f as below the cursor and b and c as equal to it.
    for (const auto& [name, rest, expected] : std::initializer_list<Case>{
             {"no order: document id order", "", "abcdefg"},
             {"ascending, missing field left out, ties by name ascending, types in Firestore order",
              R"(,"orderBy":[{"field":{"fieldPath":"order"},"direction":"ASCENDING"}])", "fbcage"},
             {"descending: ties by name descending", R"(,"orderBy":[{"field":{"fieldPath":"order"},"direction":"DESCENDING"}])",
              "egacbf"},
             {"limit keeps the first", R"(,"orderBy":[{"field":{"fieldPath":"order"}}],"limit":2)", "fb"},
             {"strict type equality on text", R"(,"where":{"fieldFilter":{"field":{"fieldPath":"readableId"},"op":"EQUAL","value":{"stringValue":"1042"}}})",
              "a"},
             {"integer 1042 equals double 1042.0", R"(,"where":{"fieldFilter":{"field":{"fieldPath":"readableId"},"op":"EQUAL","value":{"integerValue":"1042"}}})",
              "bc"},
             {"range matches numbers only, ordered by the field",
              R"(,"where":{"compositeFilter":{"op":"AND","filters":[
                 {"fieldFilter":{"field":{"fieldPath":"day"},"op":"GREATER_THAN_OR_EQUAL","value":{"integerValue":"20"}}},
                 {"fieldFilter":{"field":{"fieldPath":"day"},"op":"LESS_THAN_OR_EQUAL","value":{"integerValue":"24"}}}]}},
                 "orderBy":[{"field":{"fieldPath":"day"},"direction":"ASCENDING"}])",
              "ab"},
             {"inequality without order sorts by the field",
              R"(,"where":{"fieldFilter":{"field":{"fieldPath":"day"},"op":"GREATER_THAN","value":{"integerValue":"0"}}})", "abe"},
             {"not-equal skips null and missing", R"(,"where":{"fieldFilter":{"field":{"fieldPath":"order"},"op":"NOT_EQUAL","value":{"integerValue":"1"}}})",
              "age"},
             {"is null", R"(,"where":{"unaryFilter":{"field":{"fieldPath":"order"},"op":"IS_NULL"}})", "f"},
             {"is NaN", R"(,"where":{"unaryFilter":{"field":{"fieldPath":"score"},"op":"IS_NAN"}})", "g"},
             {"in", R"(,"where":{"fieldFilter":{"field":{"fieldPath":"readableId"},"op":"IN","value":{"arrayValue":{"values":[{"integerValue":"7"},{"stringValue":"1042"}]}}}})",
              "ad"},
             {"cursor after a value", R"(,"orderBy":[{"field":{"fieldPath":"order"}}],"startAt":{"values":[{"integerValue":"1"}],"before":false})",
              "age"},
             {"document name order descending", R"(,"orderBy":[{"field":{"fieldPath":"__name__"},"direction":"DESCENDING"}],"limit":3)",
              "gfe"},
         }) {
        // Each fragment is spliced right after the from clause, and the closing brace is appended.
        const auto query = parse_query(json::parse(std::string(R"({"from":[{"collectionId":"items"}])") + rest + "}"),
                                       "users/u1", database);
        ASSERT_TRUE(query) << name << ": " << query.error().message;
        // The not-equal case keeps a, g and e and orders them by the implicit order on order. The
        // range case drops c, d and f because their day values are of another type.
        EXPECT_EQ(ids_of(run_query(*query, collection, database)), expected) << name;
    }
}

// Each input fails for a different reason: a missing from, a non-boolean allDescendants, an
// unknown op, IN with a single value, a malformed field path, a negative limit and a refused
// collection id. Only a nonempty error message is checked.
TEST(Query, RefusesMalformedQueriesWithAReason) {
    for (const auto text : {
             R"({})",
             R"({"from":[{"collectionId":"items","allDescendants":"yes"}]})",
             R"({"from":[{"collectionId":"items"}],"where":{"fieldFilter":{"field":{"fieldPath":"x"},"op":"LIKE","value":{"nullValue":null}}}})",
             R"({"from":[{"collectionId":"items"}],"where":{"fieldFilter":{"field":{"fieldPath":"x"},"op":"IN","value":{"integerValue":"1"}}}})",
             R"({"from":[{"collectionId":"items"}],"orderBy":[{"field":{"fieldPath":"a..b"}}]})",
             R"({"from":[{"collectionId":"items"}],"limit":-1})",
             R"({"from":[{"collectionId":"__badpath__"}]})",
         }) {
        const auto query = parse_query(json::parse(text), "", database);
        ASSERT_FALSE(query) << text;
        EXPECT_FALSE(query.error().message.empty());
    }
}

// b and c hold null and NaN as whole values, and d holds them only as array elements. The cases
// show that list filters never select a document through them.
TEST(Query, ListFiltersCompareWholeValuesAndNeverMatchNullOrNaN) {
    Collection collection;
    const std::pair<const char*, const char*> documents[] = {
        {"a", R"({"v":{"arrayValue":{"values":[{"integerValue":"1"},{"integerValue":"2"}]}}})"},
        {"b", R"({"v":{"nullValue":null}})"},
        {"c", R"({"v":{"doubleValue":"NaN"}})"},
        {"d", R"({"v":{"arrayValue":{"values":[{"nullValue":null},{"doubleValue":"NaN"}]}}})"},
        {"e", R"({"v":{"integerValue":"3"}})"},
    };
    for (const auto& [id, fields] : documents) {
        Document document;
        document.path = std::string("users/u1/items/") + id;
        document.fields = json::parse(fields);
        collection.emplace(id, std::move(document));
    }
    struct Case {
        const char* op;
        const char* values;
        const char* expected_ids;  // inequalities order by the field: NaN, numbers, then arrays
    };
    // NOT_IN drops a as an exact match of the listed array and drops b as null. IN [null, NaN]
    // matches nothing, and ARRAY_CONTAINS_ANY picks a only through its element 2.
    for (const auto& [op, values, expected] : std::initializer_list<Case>{
             {"IN", R"([{"arrayValue":{"values":[{"integerValue":"1"},{"integerValue":"2"}]}},{"integerValue":"3"}])", "ae"},
             {"IN", R"([{"nullValue":null},{"doubleValue":"NaN"}])", ""},
             {"ARRAY_CONTAINS_ANY", R"([{"nullValue":null},{"doubleValue":"NaN"},{"integerValue":"2"}])", "a"},
             {"NOT_IN", R"([{"arrayValue":{"values":[{"integerValue":"1"},{"integerValue":"2"}]}}])", "ced"},
         }) {
        // Wraps the op and the candidate array into a single fieldFilter on v under the same
        // collection and parent.
        const std::string text =
            std::string(R"({"from":[{"collectionId":"items"}],"where":{"fieldFilter":{"field":{"fieldPath":"v"},"op":")") +
            op + R"(","value":{"arrayValue":{"values":)" + values + "}}}}}";
        const auto query = parse_query(json::parse(text), "users/u1", database);
        ASSERT_TRUE(query) << op << values << ": " << query.error().message;
        EXPECT_EQ(ids_of(run_query(*query, collection, database)), expected) << op << values;
    }
}

}  // namespace
}  // namespace lc::firestore
