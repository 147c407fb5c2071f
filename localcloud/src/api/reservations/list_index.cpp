#include "api/reservations/list_index.hpp"

#include <fmt/format.h>

#include "api/reservations/tenant_data.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::reservations {
namespace {

constexpr std::string_view schema = R"sql(
CREATE TABLE IF NOT EXISTS reservation_list (
    owner TEXT NOT NULL,
    id TEXT NOT NULL,
    day_seconds INTEGER,
    company_profile_of TEXT NOT NULL,
    company_profile_id TEXT NOT NULL,
    reservation_status TEXT NOT NULL,
    payment_status TEXT NOT NULL,
    day REAL,
    readable_id REAL,
    created_at REAL,
    generated_price REAL,
    search TEXT NOT NULL,
    UNIQUE (owner, id)
);
CREATE INDEX IF NOT EXISTS reservation_list_by_day ON reservation_list (owner, day_seconds);
CREATE VIRTUAL TABLE IF NOT EXISTS reservation_search USING fts5(search, tokenize = 'trigram');
)sql";

// The sort column of each `sort` the list accepts (a fixed table: no request text reaches SQL).
std::string_view sort_column(std::string_view sort) {
    if (sort == "readableId") return "readable_id";
    if (sort == "createdAt") return "created_at";
    if (sort == "generatedPrice") return "generated_price";
    return "day";
}

std::size_t characters(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return count;
}

store::Result<void> run(store::Database& database, std::string_view sql, auto&&... parameters) {
    return database.execute(sql, std::forward<decltype(parameters)>(parameters)...);
}

}  // namespace

bool ListIndex::covers(std::string_view collection_path) const {
    const auto segments = firestore::path_segments(collection_path);
    return segments.size() == 3 && segments[0] == "users" && segments[2] == "reservations";
}

store::Result<void> ListIndex::prepare(store::Database& database, bool rebuild) {
    if (auto created = database.exec(schema); !created) return created;
    if (!rebuild) return {};
    return database.exec("DELETE FROM reservation_list; DELETE FROM reservation_search;");
}

store::Result<void> ListIndex::write(store::Database& database, const std::string& path,
                                     const firestore::Document* document) {
    const std::string owner(firestore::collection_of(path));
    const std::string id(firestore::document_id_of(path));
    auto held = TRY(database.prepare("SELECT rowid FROM reservation_list WHERE owner = ? AND id = ?"));
    held.bind_all(owner, id);
    auto row = TRY(held.step());
    if (row) {
        const std::int64_t rowid = held.column_int64(0);
        held.reset();
        if (auto gone = run(database, "DELETE FROM reservation_search WHERE rowid = ?", rowid);
            !gone)
            return gone;
        if (auto gone = run(database, "DELETE FROM reservation_list WHERE rowid = ?", rowid); !gone)
            return gone;
    }
    if (document == nullptr) return {};
    const auto columns = list_columns(list_members(*document, 0, ForSearch::Yes));
    if (auto added = run(
            database,
            "INSERT INTO reservation_list (owner, id, day_seconds, company_profile_of, "
            "company_profile_id, reservation_status, payment_status, day, readable_id, "
            "created_at, generated_price, search) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            owner, id, columns.day_seconds, columns.company_profile_of, columns.company_profile_id,
            columns.reservation_status, columns.payment_status, columns.day, columns.readable_id,
            columns.created_at, columns.generated_price, columns.search);
        !added) {
        return added;
    }
    return run(database, "INSERT INTO reservation_search (rowid, search) VALUES (?, ?)",
               database.last_insert_rowid(), columns.search);
}

store::Result<IdPage> ListIndex::page(store::Database& database, std::string_view uid,
                                      const ListQuery& query) const {
    std::string where = "owner = ?";
    std::vector<std::string> texts{fmt::format("users/{}/reservations", uid)};
    std::vector<std::int64_t> days;
    if (query.from_day || query.to_day) where += " AND day_seconds IS NOT NULL";
    if (query.from_day) where += fmt::format(" AND day_seconds >= {}", *query.from_day);
    if (query.to_day) where += fmt::format(" AND day_seconds <= {}", *query.to_day);
    if (!query.company_profile_id.empty()) {
        where += " AND (company_profile_of = ? OR company_profile_id = ?)";
        texts.push_back(query.company_profile_id);
        texts.push_back(query.company_profile_id);
    }
    if (!query.reservation_status.empty()) {
        where += " AND reservation_status = ?";
        texts.push_back(query.reservation_status);
    }
    if (!query.payment_status.empty()) {
        where += " AND payment_status = ?";
        texts.push_back(query.payment_status);
    }
    if (!query.search.empty()) {
        // The full-text index narrows to rows holding every trigram of the text; the exact
        // substring test decides (and alone serves texts too short for trigrams).
        if (characters(query.search) >= 3) {
            where +=
                " AND rowid IN (SELECT rowid FROM reservation_search WHERE reservation_search "
                "MATCH ?)";
            std::string phrase = "\"";
            for (const char c : query.search)
                phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
            texts.push_back(phrase + "\"");
        }
        where += " AND instr(search, ?) > 0";
        texts.push_back(query.search);
    }
    const std::string_view key = sort_column(query.sort);
    const char* direction = query.descending ? "DESC" : "ASC";
    // Records without the sort member come last in either direction, as list_page orders them.
    const std::string order = fmt::format(
        "({0} IS NULL), {0} {1}, (readable_id IS NULL), readable_id {1}, id {1}", key, direction);
    const std::int64_t first = (query.page - 1) * query.page_size;
    auto rows = TRY(database.prepare(fmt::format(
        "SELECT id, COUNT(*) OVER () FROM reservation_list WHERE {} ORDER BY {} LIMIT {} OFFSET {}",
        where, order, query.page_size, first)));
    int index = 1;
    for (const auto& text : texts) rows.bind(index++, text);
    IdPage page;
    while (true) {
        auto row = TRY(rows.step());
        if (!row) break;
        page.ids.push_back(rows.column_text(0));
        page.total = rows.column_int64(1);
    }
    if (page.ids.empty() && first > 0) {  // past the last page: the count still answers
        auto count =
            TRY(database.prepare(fmt::format("SELECT COUNT(*) FROM reservation_list WHERE {}", where)));
        index = 1;
        for (const auto& text : texts) count.bind(index++, text);
        auto row = count.step();
        if (!row) return tl::unexpected(row.error());
        page.total = *row ? count.column_int64(0) : 0;
    }
    return page;
}

tl::expected<ListIndex*, std::string> list_index(Services& services, firestore::Engine& engine) {
    if (auto* attached = services.find<ListIndex>()) return attached;
    auto index = std::make_shared<ListIndex>();
    if (auto added = engine.add_projection(index); !added)
        return tl::unexpected(added.error().message);
    services.provide(index);
    return index.get();
}

}  // namespace lc::api::reservations
