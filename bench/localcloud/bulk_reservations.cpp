// Fills a seeded data directory with reservations for the benchmarks, without the HTTP API
// (which creates about 65 a second): copies of the demo company's seeded reservations with new
// ids, numbers and pickup days, committed through the engine in batches of 500 so indexes and
// listeners' bookkeeping are maintained exactly as for any commit. Prints batches per second,
// the write-throughput figure.
//
// Usage: lc_bulk_reservations <data dir> <reservations wanted>
// (build: cmake --build build --target lc_bulk_reservations; the server must not be running)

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
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data dir> <reservations wanted>\n", argv[0]);
        return 2;
    }
    const std::string data_dir = argv[1];
    const long wanted = std::stol(argv[2]);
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
    // The demo company: of the accounts the seed gave reservations (partner companies hold a
    // few), the one holding the most.
    std::string owner;
    {  // finalised at once: an open read would keep the WAL from being reset
        auto accounts = database->prepare(
            "SELECT collection FROM firestore_documents WHERE collection LIKE "
            "'users/%/reservations' GROUP BY collection ORDER BY COUNT(*) DESC LIMIT 1");
        if (accounts && accounts->step().value_or(false)) owner = accounts->column_text(0);
    }
    if (owner.empty()) {
        std::fprintf(stderr, "No reservations to copy: seed the directory first (seed demo).\n");
        return 1;
    }
    const auto templates = (*engine)->list(owner);
    long have = static_cast<long>(templates.size());
    std::printf("%s holds %ld reservations; adding %ld\n", owner.c_str(), have,
                std::max(0L, wanted - have));
    const auto started = std::chrono::steady_clock::now();
    long batches = 0;
    for (long next = 0; have < wanted; ++batches) {
        std::vector<firestore::Write> writes;
        for (; writes.size() < 500 && have < wanted; ++have, ++next) {
            const auto& source = templates[static_cast<std::size_t>(next) % templates.size()];
            firestore::Fields fields = source.fields;
            fields["readableId"] = firestore::integer_value(100000 + have);
            // Spread pickups over about three years around the seeded ones.
            if (const auto* day = firestore::find_field(fields, firestore::FieldPath{{"day"}});
                day != nullptr && day->contains("integerValue")) {
                fields["day"] = firestore::integer_value(firestore::integer_of(*day) +
                                                         (have % 1000 - 500) * 86400);
            }
            writes.push_back(
                firestore::set_write(fmt::format("{}/bulk{:08d}", owner, have), std::move(fields)));
        }
        if (auto done = (*engine)->commit(std::move(writes), firestore::Caller::server_side());
            !done) {
            std::fprintf(stderr, "commit failed: %s\n", done.error().message.c_str());
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%ld batches of up to 500 in %.1f s: %.2f batches/s, %.0f documents/s\n", batches,
                seconds, batches / std::max(seconds, 1e-9),
                have > 0 ? (batches * 500) / std::max(seconds, 1e-9) : 0.0);
    return 0;
}
