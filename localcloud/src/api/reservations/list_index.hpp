#pragma once
// The reservations list (GET reservations/filter) read from an index instead of from every
// reservation: one row per reservation with what the list filters and sorts by, and a
// full-text table (SQLite FTS5, trigram tokenizer) over the texts its search looks through.
// Both are written in the transaction of every commit that touches a company's reservations,
// so a page costs a pass over narrow rows plus the reading of the page's own documents.
// Threading: io_context thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "api/reservations/list_filter.hpp"
#include "firestore/documents.hpp"

namespace lc {
struct Services;
}

namespace lc::api::reservations {

struct IdPage {
    std::vector<std::string> ids;  // the page's reservations, in list order
    std::int64_t total = 0;        // matches over all pages
};

class ListIndex : public firestore::Projection {
  public:
    // Up to `few_search_hits` matches of a search, a page reads the matches and sorts them;
    // beyond it, walking the company's rows in the sort member's index reaches a page sooner.
    explicit ListIndex(std::int64_t few_search_hits = 2000) : few_search_hits_(few_search_hits) {}

    std::string name() const override { return "reservation list"; }
    std::int64_t version() const override { return 2; }
    bool covers(std::string_view collection_path) const override;
    store::Result<void> prepare(store::Database& database, bool rebuild) override;
    store::Result<void> write(store::Database& database, const std::string& path,
                              const firestore::Document* document) override;

    // The page of a company's reservations the query asks for, with the number of matches.
    store::Result<IdPage> page(store::Database& database, std::string_view uid,
                               const ListQuery& query) const;

  private:
    std::int64_t few_search_hits_;
};

// The index the server keeps beside its engine, attached on first need (the server attaches
// it at start, before any commit, so it is never rebuilt without cause).
tl::expected<ListIndex*, std::string> list_index(Services& services, firestore::Engine& engine);

}  // namespace lc::api::reservations
