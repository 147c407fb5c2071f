/*
 * Turns the JSON form of a commit's writes into Write values and applies each one to the prior
 * state of its document. parse_writes checks the list and hands each entry to parse_write.
 * parse_write takes the first of update, delete, transform or verify it finds, then adds
 * updateMask, updateTransforms and currentDocument through the helpers above it. apply_write tests
 * the precondition first and then builds the new document by mask merge or whole replacement. It
 * runs the transforms in list order and finally refuses documents over the size limit.
 */
#include "firestore/write.hpp"
#include "try.hpp"

#include <limits>

#include <fmt/format.h>

namespace lc::firestore {
namespace {

using nlohmann::json;

// A non-string name is refused here. relative_path's failure propagates through TRY, and
// is_document_path rejects collection paths, so every parsed Write.path names a document.
tl::expected<std::string, Error> document_path_of(const json& name, const DatabaseId& database) {
    if (!name.is_string()) return tl::unexpected(invalid_argument("A write needs a document name."));
    auto path = TRY(relative_path(name.get_ref<const std::string&>(), database));
    if (!is_document_path(path)) {
        return tl::unexpected(invalid_argument(
            fmt::format("\"{}\" is not a document name.", name.get_ref<const std::string&>())));
    }
    return path;
}

tl::expected<Value, Error> normalize_array_operand(const json& operand) {
    // Wraps the raw {values:[...]} operand as an arrayValue so it passes normalize_value's checks.
    // A non-object operand becomes an empty array, which appends or removes nothing.
    return normalize_value(json{{"arrayValue", operand.is_object() ? operand : json::object()}});
}

tl::expected<Transform, Error> parse_transform(const json& transform) {
    // Keys are tested in a fixed order, so an entry with several kinds takes the first of
    // setToServerValue, increment, maximum, minimum, then the array kinds. When both array keys
    // are present, append wins.
    if (!transform.is_object() || !transform.contains("fieldPath") || !transform["fieldPath"].is_string()) {
        return tl::unexpected(invalid_argument("A field transform needs a fieldPath."));
    }
    auto field = TRY(parse_field_path(transform["fieldPath"].get_ref<const std::string&>()));
    Transform out;
    out.field = std::move(field);
    // Shared by increment, maximum and minimum. The operand must normalize and sort as a number,
    // so {"stringValue":"1"} is refused.
    const auto numeric = [&](const char* name, Transform::Kind kind) -> tl::expected<void, Error> {
        auto value = TRY(normalize_value(transform[name]));
        if (type_order(value) != TypeOrder::Number) {
            return tl::unexpected(invalid_argument(fmt::format("{} needs a number.", name)));
        }
        out.kind = kind;
        out.operand = std::move(value);
        return {};
    };
    if (transform.contains("setToServerValue")) {
        if (transform["setToServerValue"] != "REQUEST_TIME") {
            return tl::unexpected(invalid_argument("setToServerValue must be REQUEST_TIME."));
        }
        out.kind = Transform::Kind::ServerTime;
    } else if (transform.contains("increment")) {
        TRY(numeric("increment", Transform::Kind::Increment));
    } else if (transform.contains("maximum")) {
        TRY(numeric("maximum", Transform::Kind::Maximum));
    } else if (transform.contains("minimum")) {
        TRY(numeric("minimum", Transform::Kind::Minimum));
    } else if (transform.contains("appendMissingElements") || transform.contains("removeAllFromArray")) {
        const bool append = transform.contains("appendMissingElements");
        auto value = TRY(normalize_array_operand(transform[append ? "appendMissingElements" : "removeAllFromArray"]));
        out.kind = append ? Transform::Kind::AppendMissing : Transform::Kind::RemoveAll;
        out.operand = std::move(value);
    } else {
        return tl::unexpected(invalid_argument("Unknown field transform."));
    }
    return out;
}

tl::expected<Precondition, Error> parse_precondition(const json& precondition) {
    // A missing or non-object currentDocument yields an empty Precondition, which apply_write
    // treats as no check. Each field is optional but must have the right type when present.
    Precondition out;
    if (!precondition.is_object()) return out;
    if (const auto it = precondition.find("exists"); it != precondition.end()) {
        if (!it->is_boolean()) return tl::unexpected(invalid_argument("currentDocument.exists must be a boolean."));
        out.exists = it->get<bool>();
    }
    if (const auto it = precondition.find("updateTime"); it != precondition.end()) {
        // A non-string updateTime gets the same error as an unparsable one.
        const auto time = it->is_string() ? parse_timestamp(it->get_ref<const std::string&>()) : std::nullopt;
        if (!time) return tl::unexpected(invalid_argument("currentDocument.updateTime must be a time."));
        out.update_time = time;
    }
    return out;
}

// Whole numbers add without wrapping: they stop at the int64 limits, as Firestore's do.
Value add_numbers(const Value& a, const Value& b) {
    // Only two integers give an integer; if either side is a double, the sum is a double. On
    // overflow the sign of y picks the bound: max + 1 stays at max, and min + (-1) stays at min.
    if (a.contains("integerValue") && b.contains("integerValue")) {
        const std::int64_t x = integer_of(a), y = integer_of(b);
        std::int64_t sum = 0;
        if (__builtin_add_overflow(x, y, &sum)) {
            sum = y > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        }
        return integer_value(sum);
    }
    const double sum = number_of(a) + number_of(b);
    // NaN and the infinities are stored as strings because JSON numbers cannot hold them.
    if (std::isnan(sum)) return json{{"doubleValue", "NaN"}};
    if (std::isinf(sum)) return json{{"doubleValue", sum > 0 ? "Infinity" : "-Infinity"}};
    return json{{"doubleValue", sum}};
}

const json& elements_of(const Value& array) {
    // Empty arrays are stored without a values key (see array_of), so a shared empty array stands
    // in for them. The returned reference lives only as long as its argument.
    static const json none = json::array();
    const auto outer = array.find("arrayValue");
    if (outer == array.end() || !outer->contains("values")) return none;
    return (*outer)["values"];
}

Value array_of(json elements) {
    json out = {{"arrayValue", json::object()}};
    // Leaves out the values key for an empty list, matching what elements_of expects.
    if (!elements.empty()) out["arrayValue"]["values"] = std::move(elements);
    return out;
}

// Returns {new field value, transform result}.
std::pair<Value, Value> apply_transform(const Transform& transform, const Value* previous, Timestamp commit_time) {
    // Any absent or non-number previous value is treated as missing, so the numeric transforms
    // then start from the operand alone.
    const bool previous_is_number = previous != nullptr && type_order(*previous) == TypeOrder::Number;
    switch (transform.kind) {
        case Transform::Kind::ServerTime: {
            Value time = timestamp_value(commit_time);
            return {time, time};
        }
        case Transform::Kind::Increment: {
            // Example: a previous integer 5 with operand integer 2 gives 7. An absent field with
            // operand 0.5 gives 0.5.
            Value sum = previous_is_number ? add_numbers(*previous, transform.operand) : transform.operand;
            return {sum, sum};
        }
        case Transform::Kind::Maximum:
        case Transform::Kind::Minimum: {
            // The operand wins when the previous value is missing, not a number, or when the
            // operand is itself NaN. Ties keep the previous value.
            Value chosen = transform.operand;
            if (previous_is_number && is_nan(*previous)) {
                chosen = *previous;  // NaN wins either way, as in Firestore
            } else if (previous_is_number && !is_nan(transform.operand)) {
                const auto c = compare_values(*previous, transform.operand);
                const bool keep = transform.kind == Transform::Kind::Maximum ? c >= 0 : c <= 0;
                if (keep) chosen = *previous;
            }
            return {chosen, chosen};
        }
        case Transform::Kind::AppendMissing:
        case Transform::Kind::RemoveAll: {
            // A non-array previous value is replaced, not merged. The elements are copied, so the
            // existing document is not modified.
            json elements = previous != nullptr && type_order(*previous) == TypeOrder::Array
                                ? elements_of(*previous)
                                : json::array();
            const json& operand = elements_of(transform.operand);
            if (transform.kind == Transform::Kind::AppendMissing) {
                // Each check runs against the growing list, so a duplicate inside the operand is
                // added once, while duplicates already stored are kept. Example: [a,b] append
                // [b,c] gives [a,b,c].
                for (const auto& element : operand) {
                    const bool present = std::any_of(elements.begin(), elements.end(),
                                                     [&](const json& e) { return values_equal(e, element); });
                    if (!present) elements.push_back(element);
                }
            } else {
                // Drops every occurrence that matches any operand element. Example: [a,b,a] remove
                // [a] gives [b].
                json kept = json::array();
                for (auto& element : elements) {
                    const bool removed = std::any_of(operand.begin(), operand.end(),
                                                     [&](const json& e) { return values_equal(e, element); });
                    if (!removed) kept.push_back(std::move(element));
                }
                elements = std::move(kept);
            }
            // The result of an array transform is null; clients recompute the array themselves.
            return {array_of(std::move(elements)), null_value()};
        }
    }
    return {null_value(), null_value()};
}

std::size_t document_size(const std::string& path, const Fields& fields) {
    // Size estimate: 16, plus each path segment's length plus one, plus fields_size, plus 32. For
    // users/u1/vehicle-types/v1 the name part is 16+6+3+14+3 = 42.
    std::size_t name_size = 16;
    for (const auto segment : path_segments(path)) name_size += segment.size() + 1;
    return name_size + fields_size(fields) + 32;
}

}  // namespace

tl::expected<Write, Error> parse_write(const json& write, const DatabaseId& database) {
    if (!write.is_object()) return tl::unexpected(invalid_argument("A write must be an object."));
    Write out;
    // Only the first kind key found decides the Write's kind. The later blocks add the mask,
    // transforms and precondition, and a failure in any of them fails the whole write.
    if (const auto it = write.find("update"); it != write.end()) {
        if (!it->is_object()) return tl::unexpected(invalid_argument("update must be a document."));
        // A missing name reaches document_path_of as null and is refused. Missing fields mean an
        // empty field set.
        auto path = TRY(document_path_of(it->value("name", json()), database));
        auto fields = TRY(normalize_fields(it->value("fields", json::object())));
        out.kind = Write::Kind::Update;
        out.path = std::move(path);
        out.fields = std::move(fields);
    } else if (const auto del = write.find("delete"); del != write.end()) {
        auto path = TRY(document_path_of(*del, database));
        out.kind = Write::Kind::Delete;
        out.path = std::move(path);
    } else if (const auto transform = write.find("transform"); transform != write.end() && transform->is_object()) {
        // The older stand-alone transform write: transforms on the document as it stands.
        auto path = TRY(document_path_of(transform->value("document", json()), database));
        // The stand-alone transform becomes an Update with an empty mask, which keeps every
        // existing field. Only the transforms then change the document.
        out.kind = Write::Kind::Update;
        out.path = std::move(path);
        out.mask = std::vector<FieldPath>();
        for (const auto& item : transform->value("fieldTransforms", json::array())) {
            auto parsed = TRY(parse_transform(item));
            out.transforms.push_back(std::move(parsed));
        }
    } else if (const auto verify = write.find("verify"); verify != write.end()) {
        auto path = TRY(document_path_of(*verify, database));
        out.kind = Write::Kind::Verify;
        out.path = std::move(path);
    } else {
        return tl::unexpected(invalid_argument("A write needs update, delete, transform or verify."));
    }
    // A mask on delete or verify is ignored. A mask object without fieldPaths gives an empty mask,
    // while a non-object mask fails the list check. Any mask given here replaces the empty one set
    // for stand-alone transforms.
    if (const auto mask = write.find("updateMask"); mask != write.end() && out.kind == Write::Kind::Update) {
        std::vector<FieldPath> paths;
        const json field_paths = mask->is_object() ? mask->value("fieldPaths", json::array()) : json();
        if (!field_paths.is_array()) return tl::unexpected(invalid_argument("updateMask.fieldPaths must be a list."));
        for (const auto& text : field_paths) {
            if (!text.is_string()) return tl::unexpected(invalid_argument("A mask path must be text."));
            auto path = TRY(parse_field_path(text.get_ref<const std::string&>()));
            paths.push_back(std::move(path));
        }
        out.mask = std::move(paths);
    }
    if (const auto transforms = write.find("updateTransforms"); transforms != write.end()) {
        // Unlike updateMask, updateTransforms on a delete or verify is an error. These transforms
        // are appended after any stand-alone ones.
        if (!transforms->is_array() || out.kind != Write::Kind::Update) {
            return tl::unexpected(invalid_argument("updateTransforms must be a list on an update."));
        }
        for (const auto& item : *transforms) {
            auto parsed = TRY(parse_transform(item));
            out.transforms.push_back(std::move(parsed));
        }
    }
    if (const auto current = write.find("currentDocument"); current != write.end()) {
        auto precondition = TRY(parse_precondition(*current));
        out.precondition = precondition;
    }
    return out;
}

tl::expected<std::vector<Write>, Error> parse_writes(const json& writes, const DatabaseId& database) {
    std::vector<Write> out;
    // A null list is an empty commit. The count is checked before parsing, so 501 valid entries
    // still fail, and one bad entry fails the whole list.
    if (writes.is_null()) return out;
    if (!writes.is_array()) return tl::unexpected(invalid_argument("writes must be a list."));
    if (writes.size() > max_writes_per_commit) {
        return tl::unexpected(invalid_argument(
            fmt::format("A commit holds at most {} writes; this one has {}.", max_writes_per_commit, writes.size())));
    }
    out.reserve(writes.size());
    for (const auto& write : writes) {
        auto parsed = TRY(parse_write(write, database));
        out.push_back(std::move(parsed));
    }
    return out;
}

tl::expected<WriteOutcome, Error> apply_write(const Write& write, const Document* existing, Timestamp commit_time,
                                              const DatabaseId& database) {
    const std::string name = full_name(database, write.path);
    // The preconditions run before anything else. exists=true on an absent document gives
    // NotFound, and exists=false on a present one gives AlreadyExists.
    if (write.precondition.exists) {
        if (*write.precondition.exists && existing == nullptr) {
            return tl::unexpected(Error{Code::NotFound, fmt::format("No document to update: {}", name)});
        }
        if (!*write.precondition.exists && existing != nullptr) {
            return tl::unexpected(Error{Code::AlreadyExists, fmt::format("Document already exists: {}", name)});
        }
    }
    // An updateTime precondition needs an exact match and also fails when the document is absent.
    if (write.precondition.update_time &&
        (existing == nullptr || existing->update_time != *write.precondition.update_time)) {
        return tl::unexpected(Error{Code::FailedPrecondition,
                                    fmt::format("The document {} was changed since it was read.", name)});
    }
    WriteOutcome outcome;
    // A delete yields no document and succeeds on an absent one too.
    if (write.kind == Write::Kind::Delete) return outcome;
    if (write.kind == Write::Kind::Verify) {
        // The existing document passes through untouched, update_time included. An absent document
        // with no precondition yields no document.
        if (existing != nullptr) outcome.document = *existing;
        return outcome;
    }

    Document document;
    document.path = write.path;
    // create_time carries over from the existing document. A new document takes the commit time
    // for both times.
    document.create_time = existing != nullptr ? existing->create_time : commit_time;
    document.update_time = commit_time;
    // With a mask, each named path is copied from write.fields, or deleted when absent there.
    // Existing fields outside the mask stay, and write.fields entries outside it are dropped.
    // Without a mask, write.fields replaces everything.
    if (write.mask) {
        document.fields = existing != nullptr ? existing->fields : json::object();
        for (const auto& field : *write.mask) {
            if (const Value* value = find_field(write.fields, field)) {
                set_field(document.fields, field, *value);
            } else {
                delete_field(document.fields, field);
            }
        }
    } else {
        document.fields = write.fields;
    }
    // Transforms run on the merged fields in list order, so two transforms on one path compound.
    // One result is recorded per transform, in the same order.
    for (const auto& transform : write.transforms) {
        auto [value, result] = apply_transform(transform, find_field(document.fields, transform.field), commit_time);
        set_field(document.fields, transform.field, std::move(value));
        outcome.transform_results.push_back(std::move(result));
    }
    // The size check comes after the transforms because they can grow the document.
    const std::size_t size = document_size(write.path, document.fields);
    if (size > max_document_size) {
        return tl::unexpected(invalid_argument(fmt::format(
            "Document {} cannot be written because its size ({} bytes) exceeds the maximum allowed size of {} "
            "bytes.",
            name, size, max_document_size)));
    }
    outcome.document = std::move(document);
    return outcome;
}

// No mask and no precondition, so the fields replace whatever document is there, or create it.
Write set_write(std::string path, Fields fields) {
    Write write;
    write.path = std::move(path);
    write.fields = std::move(fields);
    return write;
}

Write update_write(std::string path, Fields fields, std::vector<FieldPath> mask) {
    Write write = set_write(std::move(path), std::move(fields));
    write.mask = std::move(mask);
    // Requires an existing document, so applying it to an absent one gives NotFound.
    write.precondition.exists = true;
    return write;
}

Write delete_write(std::string path) {
    // Without a precondition, deleting an absent document succeeds.
    Write write;
    write.kind = Write::Kind::Delete;
    write.path = std::move(path);
    return write;
}

}  // namespace lc::firestore
