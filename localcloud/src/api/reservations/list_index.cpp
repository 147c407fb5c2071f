#include "api/reservations/list_index.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "api/reservations/tenant_data.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::reservations {
namespace {

constexpr std::string_view schema = R"sql(
CREATE TABLE IF NOT EXISTS reservation_list (
    owner TEXT NOT NULL,
    id TEXT NOT NULL,
    company_profile_of TEXT NOT NULL,
    company_profile_id TEXT NOT NULL,
    reservation_status TEXT NOT NULL,
    payment_status TEXT NOT NULL,
    day REAL,
    readable_id REAL,
    created_at REAL,
    generated_price REAL,
    UNIQUE (owner, id)
);
-- One index per sort member, holding the ties (number, then id) too, so that a page, however
-- deep, and a count read the index alone.
DROP INDEX IF EXISTS reservation_list_by_day;
CREATE INDEX IF NOT EXISTS reservation_list_in_pickup_order
    ON reservation_list (owner, day, readable_id, id);
CREATE INDEX IF NOT EXISTS reservation_list_in_number_order
    ON reservation_list (owner, readable_id, id);
CREATE INDEX IF NOT EXISTS reservation_list_in_creation_order
    ON reservation_list (owner, created_at, readable_id, id);
CREATE INDEX IF NOT EXISTS reservation_list_in_price_order
    ON reservation_list (owner, generated_price, readable_id, id);
CREATE VIRTUAL TABLE IF NOT EXISTS reservation_search
    USING fts5(search, tokenize = 'trigram case_sensitive 1');
)sql";

// The list's search looks for its lower-cased text (ASCII letters only) byte for byte, so the
// full-text index compares as written, without folding case: a phrase of trigrams is then exactly
// a substring and a match needs no second check. An index made with the case-folding tokenizer
// is re-tokenised in place from its own texts.
constexpr std::string_view exact_tokenizer = "case_sensitive 1";
constexpr std::string_view retokenize_schema = R"sql(
CREATE VIRTUAL TABLE reservation_search_exact
    USING fts5(search, tokenize = 'trigram case_sensitive 1');
INSERT INTO reservation_search_exact (rowid, search) SELECT rowid, search FROM reservation_search;
DROP TABLE reservation_search;
ALTER TABLE reservation_search_exact RENAME TO reservation_search;
)sql";

// Version 1 kept each row's search text in reservation_list as well, which made every pass
// over a company's rows read all of its texts; the text now lives in reservation_search only.
constexpr std::string_view drop_schema = R"sql(
DROP TABLE IF EXISTS reservation_list;
DROP TABLE IF EXISTS reservation_search;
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

// The rows whose search text holds `search`, gathered once for both the page and the count;
// answers how many. Three characters or more: the full-text index alone. Shorter texts (which
// make no trigram) and texts with control characters (which a phrase does not carry) are looked
// for in every text.
store::Result<std::int64_t> collect_search_hits(store::Database& database,
                                                const std::string& search) {
    // Per connection, in memory or a temporary file: nothing of it reaches the data directory.
    TRY(database.exec(
        "CREATE TEMP TABLE IF NOT EXISTS reservation_search_hits (hit INTEGER PRIMARY KEY);"
        "DELETE FROM temp.reservation_search_hits"));
    const bool plain = std::none_of(search.begin(), search.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (plain && characters(search) >= 3) {
        std::string phrase = "\"";
        for (const char c : search) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
        TRY(run(database,
                "INSERT INTO temp.reservation_search_hits SELECT rowid FROM reservation_search "
                "WHERE reservation_search MATCH ?",
                phrase + "\""));
    } else {
        TRY(run(database,
                "INSERT INTO temp.reservation_search_hits SELECT rowid FROM reservation_search "
                "WHERE instr(search, ?) > 0",
                search));
    }
    return database.changes();
}

}  // namespace

bool ListIndex::covers(std::string_view collection_path) const {
    const auto segments = firestore::path_segments(collection_path);
    return segments.size() == 3 && segments[0] == "users" && segments[2] == "reservations";
}

store::Result<void> ListIndex::prepare(store::Database& database, bool rebuild) {
    if (rebuild) {
        if (auto dropped = database.exec(drop_schema); !dropped) return dropped;
    }
    std::string search_table;
    {
        auto read = TRY(database.prepare(
            "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'reservation_search'"));
        if (TRY(read.step())) search_table = read.column_text(0);
    }  // finished before the schema changes, which an open read of it would block
    if (!search_table.empty() && search_table.find(exact_tokenizer) == std::string::npos)
        TRY(database.exec(retokenize_schema));
    return database.exec(schema);
}

store::Result<void> ListIndex::write(store::Database& database, const std::string& path,
                                     const firestore::Document* document) {
    const std::string owner(firestore::collection_of(path));
    const std::string id(firestore::document_id_of(path));
    auto held =
        TRY(database.prepare("SELECT rowid FROM reservation_list WHERE owner = ? AND id = ?"));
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
            "INSERT INTO reservation_list (owner, id, company_profile_of, company_profile_id, "
            "reservation_status, payment_status, day, readable_id, created_at, generated_price) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            owner, id, columns.company_profile_of, columns.company_profile_id,
            columns.reservation_status, columns.payment_status, columns.day, columns.readable_id,
            columns.created_at, columns.generated_price);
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
    // `day` holds only pickups whose whole second is a 64-bit number, so a range over it is the
    // range over whole seconds that `matches` applies, and the pickup-order index serves it.
    if (query.from_day || query.to_day) where += " AND day IS NOT NULL";
    if (query.from_day) where += fmt::format(" AND day >= {}", *query.from_day);
    if (query.to_day)
        where += fmt::format(" AND day < {:.1f}", static_cast<double>(*query.to_day) + 1.0);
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
    std::string table = "reservation_list";
    if (!query.search.empty()) {
        const std::int64_t hits = TRY(collect_search_hits(database, query.search));
        where += " AND rowid IN (SELECT hit FROM temp.reservation_search_hits)";
        if (hits <= few_search_hits_) table += " NOT INDEXED";
    }
    const auto bound = [&](store::Statement& statement) {
        int index = 1;
        for (const auto& text : texts) statement.bind(index++, text);
    };

    const std::string_view key = sort_column(query.sort);
    const char* direction = query.descending ? "DESC" : "ASC";
    const std::int64_t first = (query.page - 1) * query.page_size;
    IdPage page;
    const auto read_ids = [&](const std::string& sql) -> store::Result<std::int64_t> {
        auto rows = TRY(database.prepare(sql));
        bound(rows);
        std::int64_t read = 0;
        while (true) {
            auto row = TRY(rows.step());
            if (!row) return read;
            page.ids.push_back(rows.column_text(0));
            ++read;
        }
    };
    const auto count_of = [&](const std::string& condition) -> store::Result<std::int64_t> {
        auto count = TRY(
            database.prepare(fmt::format("SELECT COUNT(*) FROM {} WHERE {}", table, condition)));
        bound(count);
        auto counted = TRY(count.step());
        return counted ? count.column_int64(0) : 0;
    };
    // Equal sort values fall back to the number, then the id, in the same direction.
    const std::string ties =
        key == "readable_id"
            ? fmt::format("id {}", direction)
            : fmt::format("(readable_id IS NULL), readable_id {0}, id {0}", direction);
    // Records without the sort member come last in either direction, as list_page orders them.
    // The member's index hands over the others in order, so a page stops after its own rows, and
    // only a page that runs past them reads the rest.
    const auto ordered = TRY(read_ids(fmt::format(
        "SELECT id FROM {0} WHERE {1} AND {2} IS NOT NULL ORDER BY {2} {3}, {4} LIMIT {5} "
        "OFFSET {6}",
        table, where, key, direction, ties, query.page_size, first)));
    // A date range leaves out every record without a pickup.
    const bool some_lack_the_member = key != "day" || (!query.from_day && !query.to_day);
    if (ordered < query.page_size && some_lack_the_member) {
        std::int64_t with_member = first + ordered;
        if (ordered == 0)
            with_member = TRY(count_of(fmt::format("{} AND {} IS NOT NULL", where, key)));
        TRY(read_ids(
            fmt::format("SELECT id FROM {} WHERE {} AND {} IS NULL ORDER BY {} LIMIT {} OFFSET {}",
                        table, where, key, ties, query.page_size - ordered,
                        std::max<std::int64_t>(0, first - with_member))));
    }
    // The count apart from the page: over a date range it reads the index alone.
    page.total = TRY(count_of(where));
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
