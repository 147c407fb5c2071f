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
    const std::int64_t first = (query.page - 1) * query.page_size;
    IdPage page;
    const auto read_ids = [&](const std::string& sql) -> store::Result<std::int64_t> {
        auto rows = database.prepare(sql);
        if (!rows) return tl::unexpected(rows.error());
        bound(*rows);
        std::int64_t read = 0;
        while (true) {
            auto row = rows->step();
            if (!row) return tl::unexpected(row.error());
            if (!*row) return read;
            page.ids.push_back(rows->column_text(0));
            ++read;
        }
    };
    const auto count_of = [&](const std::string& condition) -> store::Result<std::int64_t> {
        auto count = database.prepare(
            fmt::format("SELECT COUNT(*) FROM reservation_list WHERE {}", condition));
        if (!count) return tl::unexpected(count.error());
        bound(*count);
        auto counted = count->step();
        if (!counted) return tl::unexpected(counted.error());
        return *counted ? count->column_int64(0) : 0;
    };
    const std::string ties =
        fmt::format("(readable_id IS NULL), readable_id {0}, id {0}", direction);
    if (key == "day") {
        // Records without a pickup come last in either direction, as list_page orders them: the
        // (owner, day) index hands over the others in order, so a page stops after its own rows,
        // and only a page that runs past them reads the rest.
        auto timed = read_ids(fmt::format(
            "SELECT id FROM reservation_list WHERE {} AND day IS NOT NULL ORDER BY day {}, {} "
            "LIMIT {} OFFSET {}",
            where, direction, ties, query.page_size, first));
        if (!timed) return tl::unexpected(timed.error());
        if (*timed < query.page_size && !query.from_day && !query.to_day) {
            std::int64_t with_day = first + *timed;
            if (*timed == 0) {
                auto counted = count_of(where + " AND day IS NOT NULL");
                if (!counted) return tl::unexpected(counted.error());
                with_day = *counted;
            }
            auto rest = read_ids(fmt::format(
                "SELECT id FROM reservation_list WHERE {} AND day IS NULL ORDER BY {} LIMIT {} "
                "OFFSET {}",
                where, ties, query.page_size - *timed,
                std::max<std::int64_t>(0, first - with_day)));
            if (!rest) return tl::unexpected(rest.error());
        }
    } else {
        // Records without the sort member come last in either direction.
        auto read = read_ids(
            fmt::format("SELECT id FROM reservation_list WHERE {0} ORDER BY ({1} IS NULL), {1} {2}, "
                        "{3} LIMIT {4} OFFSET {5}",
                        where, key, direction, ties, query.page_size, first));
        if (!read) return tl::unexpected(read.error());
    }
    // The count apart from the page: over a date range it reads the index alone.
    auto total = count_of(where);
    if (!total) return tl::unexpected(total.error());
    page.total = *total;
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
