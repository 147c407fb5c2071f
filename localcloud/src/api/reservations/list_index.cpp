#include "api/reservations/list_index.hpp"

#include <fmt/format.h>

#include "api/reservations/tenant_data.hpp"
#include "services.hpp"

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
CREATE INDEX IF NOT EXISTS reservation_list_by_day ON reservation_list (owner, day);
CREATE VIRTUAL TABLE IF NOT EXISTS reservation_search USING fts5(search, tokenize = 'trigram');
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

}  // namespace

bool ListIndex::covers(std::string_view collection_path) const {
    const auto segments = firestore::path_segments(collection_path);
    return segments.size() == 3 && segments[0] == "users" && segments[2] == "reservations";
}

store::Result<void> ListIndex::prepare(store::Database& database, bool rebuild) {
    if (rebuild) {
        if (auto dropped = database.exec(drop_schema); !dropped) return dropped;
    }
    return database.exec(schema);
}

store::Result<void> ListIndex::write(store::Database& database, const std::string& path,
                                     const firestore::Document* document) {
    const std::string owner(firestore::collection_of(path));
    const std::string id(firestore::document_id_of(path));
    auto held = database.prepare("SELECT rowid FROM reservation_list WHERE owner = ? AND id = ?");
    if (!held) return tl::unexpected(held.error());
    held->bind_all(owner, id);
    auto row = held->step();
    if (!row) return tl::unexpected(row.error());
    if (*row) {
        const std::int64_t rowid = held->column_int64(0);
        held->reset();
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
    // range over whole seconds that `matches` applies, and the (owner, day) index serves it.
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
    if (!query.search.empty()) {
        // The full-text index narrows to rows holding every trigram of the text; the exact
        // substring test decides (and alone serves texts too short for trigrams).
        where += " AND rowid IN (SELECT rowid FROM reservation_search WHERE ";
        if (characters(query.search) >= 3) {
            where += "reservation_search MATCH ? AND ";
            std::string phrase = "\"";
            for (const char c : query.search)
                phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
            texts.push_back(phrase + "\"");
        }
        where += "instr(search, ?) > 0)";
        texts.push_back(query.search);
    }
    const auto bound = [&](store::Statement& statement) {
        int index = 1;
        for (const auto& text : texts) statement.bind(index++, text);
    };

    const std::string_view key = sort_column(query.sort);
    const char* direction = query.descending ? "DESC" : "ASC";
    // Records without the sort member come last in either direction, as list_page orders them.
    // Within a date range every row has its pickup, so ordering by pickup needs no such term
    // and the index hands the rows over in order: the page stops after its own rows.
    const bool ordered_by_index = key == "day" && (query.from_day || query.to_day);
    const std::string order =
        ordered_by_index
            ? fmt::format("day {0}, (readable_id IS NULL), readable_id {0}, id {0}", direction)
            : fmt::format("({0} IS NULL), {0} {1}, (readable_id IS NULL), readable_id {1}, id {1}",
                          key, direction);
    const std::int64_t first = (query.page - 1) * query.page_size;
    auto rows =
        database.prepare(fmt::format("SELECT id FROM reservation_list WHERE {} ORDER BY {} "
                                     "LIMIT {} OFFSET {}",
                                     where, order, query.page_size, first));
    if (!rows) return tl::unexpected(rows.error());
    bound(*rows);
    IdPage page;
    while (true) {
        auto row = rows->step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) break;
        page.ids.push_back(rows->column_text(0));
    }
    // The count apart from the page: over the range it reads the index alone.
    auto count =
        database.prepare(fmt::format("SELECT COUNT(*) FROM reservation_list WHERE {}", where));
    if (!count) return tl::unexpected(count.error());
    bound(*count);
    auto counted = count->step();
    if (!counted) return tl::unexpected(counted.error());
    page.total = *counted ? count->column_int64(0) : 0;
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
