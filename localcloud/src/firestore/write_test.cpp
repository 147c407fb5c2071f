/*
 * Runs parse_write and apply_write end to end on JSON writes against a fixed existing document. It
 * covers mask merging, precondition error codes, chained transforms and their results, NaN in
 * maximum and minimum, verify writes, and refusal of malformed writes and oversized commits. parse
 * records a test failure on bad input but returns a default Write so the test goes on.
 */
#include <gtest/gtest.h>

#include "firestore/write.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

const DatabaseId database{"p"};
const Timestamp commit_time{1'800'000'000, 5000};

Write parse(const char* text) {
    auto write = parse_write(json::parse(text), database);
    EXPECT_TRUE(write) << text << ": " << (write ? "" : write.error().message);
    return write ? *write : Write{};
}

// The fixture has a nested rates map, an integer count of 5 and a tags array [a,b] for the
// transforms to start from. Its update_time differs from commit_time, so any bump shows.
Document existing_document() {
    Document document;
    document.path = "users/u1/vehicle-types/v1";
    document.fields = json::parse(R"({"name":{"stringValue":"Sedan"},
        "rates":{"mapValue":{"fields":{"base":{"integerValue":"10"},"requestQuoteMode":{"stringValue":"off"}}}},
        "count":{"integerValue":"5"},"tags":{"arrayValue":{"values":[{"stringValue":"a"},{"stringValue":"b"}]}}})");
    document.create_time = {1'700'000'000, 0};
    document.update_time = {1'700'000'001, 0};
    return document;
}

TEST(Write, UpdateMaskTouchesOnlyNamedPathsAndCreatesIntermediateMaps) {
    const Document before = existing_document();
    // rates.requestQuoteMode is masked, so rates.base survives. webwidget.analytics.enabled
    // creates both missing maps. name is masked but absent from the fields, so it is deleted.
    // ignored is in the fields but not the mask, so it is dropped.
    const auto outcome = apply_write(parse(R"({
        "update":{"name":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v1",
                  "fields":{"rates":{"mapValue":{"fields":{"requestQuoteMode":{"stringValue":"always"}}}},
                            "webwidget":{"mapValue":{"fields":{"analytics":{"mapValue":{"fields":{"enabled":{"booleanValue":true}}}}}}},
                            "ignored":{"stringValue":"not in the mask"}}},
        "updateMask":{"fieldPaths":["rates.requestQuoteMode","webwidget.analytics.enabled","name"]},
        "currentDocument":{"exists":true}})"),
                                     &before, commit_time, database);
    ASSERT_TRUE(outcome) << outcome.error().message;
    const Fields& fields = outcome->document->fields;
    EXPECT_EQ(fields["rates"]["mapValue"]["fields"]["base"], json::parse(R"({"integerValue":"10"})"));
    EXPECT_EQ(fields["rates"]["mapValue"]["fields"]["requestQuoteMode"]["stringValue"], "always");
    EXPECT_EQ(fields["webwidget"]["mapValue"]["fields"]["analytics"]["mapValue"]["fields"]["enabled"]["booleanValue"], true);
    EXPECT_FALSE(fields.contains("name")) << "a masked path absent from the fields is deleted";
    EXPECT_FALSE(fields.contains("ignored"));
    // The update keeps create_time and moves update_time to the commit time.
    EXPECT_EQ(outcome->document->create_time, before.create_time);
    EXPECT_EQ(outcome->document->update_time, commit_time);
}

TEST(Write, PreconditionsRefuseWithFirestoreCodes) {
    const Document present = existing_document();
    struct Case {
        const char* write;
        bool document_exists;
        Code expected;
    };
    // Each case pairs a write with whether the document exists. The last case shows a plain delete
    // of an absent document succeeding.
    for (const auto& [text, exists, expected] : std::initializer_list<Case>{
             {R"({"update":{"name":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v1"},"updateMask":{"fieldPaths":[]},"currentDocument":{"exists":true}})",
              false, Code::NotFound},
             {R"({"update":{"name":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v1"},"currentDocument":{"exists":false}})",
              true, Code::AlreadyExists},
             {R"({"update":{"name":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v1"},"currentDocument":{"updateTime":"2020-01-01T00:00:00Z"}})",
              true, Code::FailedPrecondition},
             {R"({"update":{"name":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v1"},"currentDocument":{"exists":true}})",
              true, Code::Ok},
             {R"({"delete":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v1"})", false, Code::Ok},
         }) {
        const auto outcome = apply_write(parse(text), exists ? &present : nullptr, commit_time, database);
        EXPECT_EQ(outcome ? Code::Ok : outcome.error().code, expected) << text;
    }
    // An updateMask object without fieldPaths counts as an empty mask. The error message carries
    // the full resource name.
    const auto missing = apply_write(
        parse(R"({"update":{"name":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v9"},"updateMask":{},"currentDocument":{"exists":true}})"),
        nullptr, commit_time, database);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "No document to update: projects/p/databases/(default)/documents/users/u1/vehicle-types/v9");
}

TEST(Write, TransformsApplyAndReportOneResultEach) {
    const Document before = existing_document();
    // The transforms chain on one document: count 5 + 2 = 7, and the absent fresh takes 0.5. tags
    // [a,b] gains c, then loses a, to give [b,c]. The empty mask keeps every other field.
    const auto outcome = apply_write(parse(R"({
        "update":{"name":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v1","fields":{}},
        "updateMask":{"fieldPaths":[]},
        "updateTransforms":[
            {"fieldPath":"updatedAt","setToServerValue":"REQUEST_TIME"},
            {"fieldPath":"count","increment":{"integerValue":"2"}},
            {"fieldPath":"fresh","increment":{"doubleValue":0.5}},
            {"fieldPath":"tags","appendMissingElements":{"values":[{"stringValue":"b"},{"stringValue":"c"}]}},
            {"fieldPath":"tags","removeAllFromArray":{"values":[{"stringValue":"a"}]}}]})"),
                                     &before, commit_time, database);
    ASSERT_TRUE(outcome) << outcome.error().message;
    const Fields& fields = outcome->document->fields;
    EXPECT_EQ(fields["updatedAt"], timestamp_value(commit_time));
    EXPECT_EQ(fields["count"], integer_value(7));
    EXPECT_EQ(fields["fresh"], json::parse(R"({"doubleValue":0.5})"));
    EXPECT_EQ(fields["tags"], json::parse(R"({"arrayValue":{"values":[{"stringValue":"b"},{"stringValue":"c"}]}})"));
    ASSERT_EQ(outcome->transform_results.size(), 5u);
    EXPECT_EQ(outcome->transform_results[0], timestamp_value(commit_time));
    EXPECT_EQ(outcome->transform_results[1], integer_value(7));
    EXPECT_EQ(fields["name"]["stringValue"], "Sedan") << "an empty mask keeps every field";
}

TEST(Write, MaximumAndMinimumWithNaNGiveNaN) {
    Document before = existing_document();
    before.fields["score"] = json::parse(R"({"doubleValue":"NaN"})");
    // Both directions are covered: a NaN operand against the integer count, and a stored NaN score
    // against integer 9. Each result must be NaN.
    for (const auto* transform : {R"({"fieldPath":"count","maximum":{"doubleValue":"NaN"}})",
                                  R"({"fieldPath":"count","minimum":{"doubleValue":"NaN"}})",
                                  R"({"fieldPath":"score","maximum":{"integerValue":"9"}})",
                                  R"({"fieldPath":"score","minimum":{"integerValue":"9"}})"}) {
        const std::string text =
            std::string(R"({"update":{"name":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v1","fields":{}},
                "updateMask":{"fieldPaths":[]},"updateTransforms":[)") + transform + "]}";
        const auto outcome = apply_write(parse(text.c_str()), &before, commit_time, database);
        ASSERT_TRUE(outcome) << outcome.error().message;
        ASSERT_EQ(outcome->transform_results.size(), 1u);
        EXPECT_TRUE(is_nan(outcome->transform_results[0])) << transform;
    }
}

TEST(Write, VerifyChecksItsPreconditionAndChangesNothing) {
    const Document before = existing_document();
    // verify returns the stored document unchanged, update_time included. When the document is
    // absent, it fails with NotFound.
    const auto verify = parse(R"({"verify":"projects/p/databases/(default)/documents/users/u1/vehicle-types/v1",
                                  "currentDocument":{"exists":true}})");
    const auto kept = apply_write(verify, &before, commit_time, database);
    ASSERT_TRUE(kept) << kept.error().message;
    ASSERT_TRUE(kept->document);
    EXPECT_EQ(kept->document->fields, before.fields);
    EXPECT_EQ(kept->document->update_time, before.update_time);
    const auto missing = apply_write(verify, nullptr, commit_time, database);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, Code::NotFound);
}

TEST(Write, RefusesMalformedWritesWithAReason) {
    // Refused in turn: another project, a collection path, a '..' segment, an array directly
    // inside an array, a string increment, and a verify on a collection path.
    for (const auto text : {
             R"({"update":{"name":"projects/other/databases/(default)/documents/a/b"}})",
             R"({"update":{"name":"projects/p/databases/(default)/documents/a"}})",
             R"({"update":{"name":"projects/p/databases/(default)/documents/a/../b"}})",
             R"({"update":{"name":"projects/p/databases/(default)/documents/a/b","fields":{"x":{"arrayValue":{"values":[{"arrayValue":{}}]}}}}})",
             R"({"update":{"name":"projects/p/databases/(default)/documents/a/b"},"updateTransforms":[{"fieldPath":"x","increment":{"stringValue":"1"}}]})",
             R"({"verify":"projects/p/databases/(default)/documents/a"})",
         }) {
        const auto write = parse_write(json::parse(text), database);
        ASSERT_FALSE(write) << text;
        EXPECT_EQ(write.error().code, Code::InvalidArgument) << text;
    }
    json too_many = json::array();
    // 501 deletes exceed the 500-write cap even though each one is valid.
    for (int i = 0; i < 501; ++i) too_many.push_back({{"delete", "projects/p/databases/(default)/documents/a/" + std::to_string(i)}});
    EXPECT_FALSE(parse_writes(too_many, database));
}

}  // namespace
}  // namespace lc::firestore
