// Fills a seeded data directory with finished TLC trips for the TLC file benchmark: copies of
// the company's seeded TLC trips (with their offers and job logs) spread over the 28 days from a
// given day, committed through the engine in batches like any commit.
//
// Usage: lc_bulk_tlc_trips <data dir> <company uid> <trips> <first day, Unix seconds>
// (build: cmake --build build --target lc_bulk_tlc_trips; the server must not be running)

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "firestore/documents.hpp"
#include "store/sqlite.hpp"
#if __has_include("api/reservations/list_index.hpp")
#include "api/reservations/list_index.hpp"
#define TOVRA_HAS_LIST_INDEX 1
#endif

int main(int argc, char** argv) {
    using namespace lc;
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <data dir> <company uid> <trips> <first day>\n", argv[0]);
        return 2;
    }
    const std::string data_dir = argv[1];
    const std::string reservations = fmt::format("users/{}/reservations", argv[2]);
    const long wanted = std::stol(argv[3]);
    const std::int64_t first_day = std::stoll(argv[4]);
    auto database = store::Database::open(data_dir + "/cloud.db");
    if (!database) {
        std::fprintf(stderr, "%s\n", database.error().c_str());
        return 1;
    }
    auto engine = firestore::Engine::open(*database, "tovra-local");
    if (!engine) {
        std::fprintf(stderr, "%s\n", engine.error().message.c_str());
        return 1;
    }
#ifdef TOVRA_HAS_LIST_INDEX
    if (auto listed = (*engine)->add_projection(std::make_shared<api::reservations::ListIndex>());
        !listed) {
        std::fprintf(stderr, "%s\n", listed.error().message.c_str());
        return 1;
    }
#endif
    struct Template {
        firestore::Fields fields;
        std::vector<std::pair<std::string, firestore::Fields>> children;  // "offers/x" -> fields
    };
    std::vector<Template> templates;
    for (const auto& document : (*engine)->list(reservations)) {
        if (!document.fields.count("dispatchingBaseSnapshot") ||
            !document.fields.count("tlcAssignmentSnapshot"))
            continue;
        Template made{document.fields, {}};
        for (const char* collection : {"offers", "job-logs"})
            for (const auto& child : (*engine)->list(document.path + "/" + collection))
                made.children.emplace_back(
                    fmt::format("{}/{}", collection, firestore::document_id_of(child.path)),
                    child.fields);
        templates.push_back(std::move(made));
    }
    if (templates.empty()) {
        std::fprintf(stderr, "No TLC trips under %s: seed the directory first (seed demo).\n",
                     reservations.c_str());
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<firestore::Write> writes;
    auto flush = [&]() -> bool {
        if (writes.empty()) return true;
        auto done = (*engine)->commit(std::move(writes), firestore::Caller::server_side());
        writes.clear();
        if (!done) std::fprintf(stderr, "commit failed: %s\n", done.error().message.c_str());
        return static_cast<bool>(done);
    };
    for (long n = 0; n < wanted; ++n) {
        const Template& source = templates[static_cast<std::size_t>(n) % templates.size()];
        // A commit holds at most 500 writes: a trip and its children go in one.
        if (writes.size() + 1 + source.children.size() > 500 && !flush()) return 1;
        firestore::Fields fields = source.fields;
        fields["readableId"] = firestore::integer_value(500000 + n);
        fields["day"] = firestore::integer_value(first_day + (n % 28) * 86400 + 15 * 3600 + n % 3600);
        const std::string path = fmt::format("{}/tlcbulk{:08d}", reservations, n);
        writes.push_back(firestore::set_write(path, std::move(fields)));
        for (const auto& [child, child_fields] : source.children)
            writes.push_back(firestore::set_write(path + "/" + child, child_fields));
    }
    if (!flush()) return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%ld TLC trips from %zu templates in %.1f s\n", wanted, templates.size(), seconds);
    return 0;
}
