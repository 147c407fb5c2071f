/*
 * Turns commits to a company's records into notices. The engine observer inspects each changed
 * document, and for a path users/{uid}/{collection}/{id} whose collection is in record_kinds it
 * builds a created, updated or deleted notice for that uid. All notices from one commit share one
 * time and go into one server-side batch, posted to the router's executor to run after the
 * observed commit. Changes limited to order, updatedAt and lastUpdate produce no notice. Notices
 * live in the notifications collection, which is not a record kind, so committing them produces no
 * further notices.
 */
#include "api/activity/record_notices.hpp"

#include <fmt/format.h>

#include <array>
#include <boost/asio/post.hpp>
#include <vector>

#include "firestore/documents.hpp"
#include "firestore/value.hpp"
#include "services.hpp"

namespace lc::api::activity {

namespace {

// One row per watched collection. id_field names the target member that carries the record's id,
// and type also serves as the entityType target.
struct RecordKind {
    std::string_view collection;
    std::string_view type;      // the notice's type and route kind
    std::string_view label;     // "Client", ...
    std::string_view id_field;  // the member the route reads the id from
};

constexpr std::array<RecordKind, 7> record_kinds{{
    {"clients", "client", "Client", "clientId"},
    {"communities", "community", "Community", "communityId"},
    {"fleet", "vehicle", "Vehicle", "vehicleId"},
    {"add-ons", "addon", "Add-on", "addonId"},
    {"taxes", "tax", "Tax or fee", "taxId"},
    {"merchant-accounts", "merchant-account", "Merchant account", "accountId"},
    {"company-profiles", "company-profile", "Company profile", "companyProfileId"},
}};

// Members that change without the record changing for a person: the display order and the
// bookkeeping times.
bool same_but_bookkeeping(const firestore::Fields& before, const firestore::Fields& after) {
    // Takes the fields by value so the erases leave the caller's documents unchanged. {name: A,
    // order: 1} and {name: A, order: 2} then compare equal and yield no notice.
    auto without = [](firestore::Fields fields) {
        for (const char* member : {"order", "updatedAt", "lastUpdate"}) fields.erase(member);
        return fields;
    };
    return without(before) == without(after);
}

// Returns empty unless the member is a REST value object holding a stringValue that is text.
std::string text_field(const firestore::Fields& fields, std::string_view member) {
    const auto it = fields.find(member);
    if (it == fields.end() || !it->is_object()) return {};
    const auto text = it->find("stringValue");
    return text != it->end() && text->is_string() ? text->get<std::string>() : std::string();
}

// Takes the first non-empty of name, displayName, type and email, else the id: a client with only
// an email is named by its email.
std::string record_name(const firestore::Fields& fields, std::string_view id) {
    for (const char* member : {"name", "displayName", "type", "email"}) {
        if (auto name = text_field(fields, member); !name.empty()) return name;
    }
    return std::string(id);
}

}  // namespace

std::optional<std::pair<std::string, Notice>> record_change_notice(
    const firestore::DocumentChange& change) {
    // users/{uid}/{collection}/{id}: exactly four segments.
    std::vector<std::string_view> segments;
    std::string_view rest = change.path;
    // "users/U1/clients/c1" splits into users, U1, clients and c1. A trailing '/' adds no empty
    // segment, so "users/U1/clients/" has three segments and is skipped.
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        segments.push_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (segments.size() != 4 || segments[0] != "users") return std::nullopt;
    const RecordKind* kind = nullptr;
    for (const auto& candidate : record_kinds) {
        if (candidate.collection == segments[2]) kind = &candidate;
    }
    if (!kind) return std::nullopt;
    // An update that only touched bookkeeping members gets no notice, and a change with neither
    // side has nothing to report.
    if (change.before && change.after &&
        same_but_bookkeeping(change.before->fields, change.after->fields))
        return std::nullopt;
    if (!change.before && !change.after) return std::nullopt;

    const std::string id(segments[3]);
    // A deletion has only the before side, so its name comes from the last stored content.
    const auto& fields = change.after ? change.after->fields : change.before->fields;
    const std::string name = record_name(fields, id);
    Notice notice;
    notice.type = std::string(kind->type);
    notice.targets["entityType"] = std::string(kind->type);
    if (!change.before) {
        notice.type_label = fmt::format("{} created", kind->label);
        notice.message = fmt::format("{} \"{}\" was created.", kind->label, name);
    } else if (change.after) {
        notice.type_label = fmt::format("{} updated", kind->label);
        notice.message = fmt::format("{} \"{}\" was updated.", kind->label, name);
    } else {
        notice.type_label = fmt::format("{} deleted", kind->label);
        notice.message = fmt::format("{} \"{}\" was deleted.", kind->label, name);
    }
    // A deleted record leads to its list, not to a record that is gone.
    if (change.after) notice.targets[std::string(kind->id_field)] = id;
    // The pair is the company's uid, taken from the path, and the notice for its feed.
    return std::pair{std::string(segments[1]), std::move(notice)};
}

void watch_record_changes(Services& services, firestore::Engine& engine) {
    auto executor = services.router.executor();
    Logger& log = services.log;
    // engine and log are captured by reference, so both must outlive the observer and any task it
    // has posted.
    engine.observe([&engine, &log, executor](const firestore::CommitEvent& event) {
        std::vector<firestore::Write> writes;
        const auto at = now_millis();
        for (const auto& change : event.changes) {
            if (auto notice = record_change_notice(change))
                add_notification(writes, notice->first, notice->second, at);
        }
        if (writes.empty()) return;
        // After the commit being told about has finished, never inside it.
        boost::asio::post(executor, [&engine, &log, writes = std::move(writes)]() mutable {
            // A failed write is only logged; the observed commit has already finished and is not
            // undone.
            if (auto written = engine.commit(std::move(writes), firestore::Caller::server_side());
                !written)
                log.warning("A record-change notice could not be written: " +
                            written.error().message);
        });
    });
}

}  // namespace lc::api::activity
