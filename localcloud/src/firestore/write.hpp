#pragma once
// One write of a commit (update with optional mask and field transforms, or delete), parsed from
// the REST/stream JSON form and applied to the current state of its document.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "firestore/document.hpp"
#include "firestore/path.hpp"
#include "firestore/status.hpp"
#include "firestore/value.hpp"

namespace lc::firestore {

inline constexpr std::size_t max_writes_per_commit = 500;

struct Transform {
    enum class Kind { ServerTime, Increment, Maximum, Minimum, AppendMissing, RemoveAll };
    FieldPath field;
    Kind kind = Kind::ServerTime;
    Value operand;  // a number, or an arrayValue for the two array kinds
};

struct Precondition {
    std::optional<bool> exists;
    std::optional<Timestamp> update_time;
};

struct Write {
    // Verify only checks its precondition: transactions send it for documents they read but do
    // not write, so that the commit fails when one of those changed meanwhile.
    enum class Kind { Update, Delete, Verify };
    Kind kind = Kind::Update;
    std::string path;  // relative document path
    Fields fields = nlohmann::json::object();
    std::optional<std::vector<FieldPath>> mask;  // absent: the fields replace the whole document
    std::vector<Transform> transforms;
    Precondition precondition;
};

tl::expected<Write, Error> parse_write(const nlohmann::json& write, const DatabaseId& database);
// A commit's "writes" list; at most 500 writes.
tl::expected<std::vector<Write>, Error> parse_writes(const nlohmann::json& writes, const DatabaseId& database);

struct WriteOutcome {
    std::optional<Document> document;  // nullopt: the document is (now) absent
    std::vector<Value> transform_results;
};

// Checks the preconditions and computes the document after the write. `existing` is the
// document as the earlier writes of the same commit left it (nullptr when absent).
tl::expected<WriteOutcome, Error> apply_write(const Write& write, const Document* existing,
                                              Timestamp commit_time, const DatabaseId& database);

// Helpers for server-side writers.
Write set_write(std::string path, Fields fields);
Write update_write(std::string path, Fields fields, std::vector<FieldPath> mask);
Write delete_write(std::string path);

}  // namespace lc::firestore
