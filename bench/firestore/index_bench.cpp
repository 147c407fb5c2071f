// The indexed document store against a plain scan, on demand (not under ctest):
//   cmake --build build --target lc_firestore_index_bench -j2
//   build/localcloud/src/firestore/lc_firestore_index_bench [documents]
// Fills a fresh SQLite file with documents (default 100 000) in batches of 500 (printing batches
// per second), then times a page of 50 with an equality and an ordering (runQuery's shape for
// a list view) through the engine's index, and the same query evaluated as the former engine
// did, by scanning every document of the collection held in memory.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "firestore/documents.hpp"

using namespace lc::firestore;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed time from start in milliseconds, as a double so sub-millisecond query times keep their
// fraction.
double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the samples by value, so sorting leaves the caller's vector untouched, then picks the
// element at fraction times the count, clamped to the last. With 50 samples, 0.5 picks index 25
// (the upper of the two middle values) and 0.99 gives 49.5, truncated to 49, the largest; with 20
// samples 0.99 gives 19.8, also the largest.
double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1,
                            static_cast<std::size_t>(fraction * samples.size()))];
}

// Reads the Linux per-process status file and returns whatever follows the VmRSS: label, leading
// spaces and unit included; answers ? when the file cannot be read or has no such line.
std::string resident_memory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return line.substr(6);
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    // The document count comes from the first argument; std::stoi throws on text that is not a
    // number, which ends the program.
    const int count = argc > 1 ? std::stoi(argv[1]) : 100'000;
    // The process id in the directory name keeps concurrent runs from sharing one database file.
    const auto directory =
        std::filesystem::temp_directory_path() / fmt::format("lc-index-bench-{}", ::getpid());
    std::filesystem::create_directories(directory);
    auto database = lc::store::Database::open(directory / "cloud.db");
    auto opened = Engine::open(*database, "tovra-local");
    // The comma operator prints the error and then makes main return 1.
    if (!opened) return std::fprintf(stderr, "%s\n", opened.error().message.c_str()), 1;
    Engine& engine = **opened;
    const DatabaseId& id = engine.database();

    const auto fill_started = Clock::now();
    int batches = 0;
    // Each outer pass builds and commits one batch starting at first, and batches counts passes: 1
    // 001 documents give passes at 0, 500 and 1 000, three batches, the last holding a single
    // write.
    for (int first = 0; first < count; first += 500, ++batches) {
        std::vector<Write> writes;
        for (int n = first; n < std::min(count, first + 500); ++n) {
            // Ids are zero-padded to seven digits. status cycles through ten values, so the EQUAL
            // s3 filter matches every tenth document, 10 000 of the default 100 000. The cast to
            // long keeps n times 7919 from overflowing int once n passes about 271 000.
            writes.push_back(set_write(
                fmt::format("users/bench/trips/t{:07d}", n),
                plain_to_fields(
                    {{"status", fmt::format("s{}", n % 10)},
                     {"pickup", (static_cast<long>(n) * 7919) % 1'000'003},
                     {"passenger",
                      {{"name", fmt::format("Passenger {}", n)}, {"phone", "+1 555 0100"}}},
                     {"stops", {"JFK", "LGA", fmt::format("Stop {}", n % 97)}},
                     {"price", n % 400 + 0.5}})));
        }
        if (auto done = engine.commit(std::move(writes), Caller::server_side()); !done) {
            return std::fprintf(stderr, "%s\n", done.error().message.c_str()), 1;
        }
    }
    const double fill_seconds = milliseconds_since(fill_started) / 1000;
    std::printf("filled %d documents: %d batches of 500 in %.1f s, %.2f batches/s\n", count,
                batches, fill_seconds, batches / fill_seconds);
    // File size in megabytes of 10^6 bytes, printed beside the resident memory after filling.
    std::printf("cloud.db: %.0f MB; memory: %s\n",
                static_cast<double>(std::filesystem::file_size(directory / "cloud.db")) / 1e6,
                resident_memory().c_str());

    // Parsed once against the parent users/bench, so collection trips resolves to the
    // users/bench/trips documents written above; both timed loops reuse this query.
    auto query = parse_query(nlohmann::json::parse(R"({
        "from": [{"collectionId": "trips"}],
        "where": {"fieldFilter": {"field": {"fieldPath": "status"}, "op": "EQUAL", "value": {"stringValue": "s3"}}},
        "orderBy": [{"field": {"fieldPath": "pickup"}, "direction": "DESCENDING"}],
        "limit": 50})"),
                             "users/bench", id);
    if (!query) return std::fprintf(stderr, "%s\n", query.error().message.c_str()), 1;

    std::vector<double> indexed;
    std::vector<std::string> indexed_ids;
    // Only the first run's page is kept, as the reference that the scan's result is compared with.
    for (int run = 0; run < 50; ++run) {
        const auto started = Clock::now();
        const auto page = engine.query(*query);
        indexed.push_back(milliseconds_since(started));
        if (run == 0) {
            for (const auto& document : page)
                indexed_ids.emplace_back(document_id_of(document->path));
        }
    }
    std::printf("page of 50, equality + ordering, through the index: median %.2f ms, p99 %.2f ms\n",
                percentile(indexed, 0.5), percentile(indexed, 0.99));

    // The former engine: the whole collection in memory, every document checked and sorted.
    Collection collection;
    // Each listed document is moved out of the list into a map keyed by document id. Loading
    // happens before the timed loop, so only evaluation over the in-memory collection is measured.
    for (auto& document : engine.list("users/bench/trips")) {
        collection.emplace(std::string(document_id_of(document.path)), std::move(document));
    }
    std::vector<double> scanned;
    std::vector<std::string> scanned_ids;
    for (int run = 0; run < 20; ++run) {
        const auto started = Clock::now();
        const auto page = run_query(*query, collection, id);
        scanned.push_back(milliseconds_since(started));
        if (run == 0) {
            for (const auto* document : page)
                scanned_ids.emplace_back(document_id_of(document->path));
        }
    }
    std::printf(
        "the same page by scanning %d documents in memory: median %.2f ms, p99 %.2f ms (%s)\n",
        count, percentile(scanned, 0.5), percentile(scanned, 0.99),
        scanned_ids == indexed_ids ? "same documents" : "DIFFERENT documents");
    std::filesystem::remove_all(directory);
    // A mismatch between the two pages is reported as exit status 1 as well as in the printed
    // line.
    return scanned_ids == indexed_ids ? 0 : 1;
}
