// Firestore engine benchmarks, run on demand (not under ctest):
//   cmake --build build --target lc_firestore_bench && build/localcloud/src/firestore/lc_firestore_bench
// 1. runQuery over 10 000 documents ordered by a field, through the REST handler (parse, run,
//    serialise): median and p99 of 50 runs.
// 2. Commit-to-snapshot fan-out: 50 listen streams each watching an ordered query; time from
//    the start of a commit until the last stream has its framed snapshot marker: p50 / p99
//    of 200 commits.
// 3. Resident memory after each stage.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "auth/tokens.hpp"
#include "firestore/documents.hpp"
#include "firestore/rest.hpp"
#include "firestore/watch.hpp"
#include "firestore/webchannel_framing.hpp"

using namespace lc::firestore;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed milliseconds since start, as a double that keeps the fraction.
double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Copies and sorts the samples, then indexes at fraction times the count, clamped to the last. For
// the 50-run loops, 0.5 picks index 25 and 0.99 gives 49.5, truncated to 49, the largest sample.
double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(fraction * samples.size()))];
}

// Returns the text after VmRSS: in the Linux status file, spaces and unit included, or ? if no
// such line is read.
std::string resident_memory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return line.substr(6);
    }
    return "?";
}

}  // namespace

int main() {
    const auto directory = std::filesystem::temp_directory_path() / fmt::format("lc-firestore-bench-{}", ::getpid());
    std::filesystem::create_directories(directory);
    auto database = lc::store::Database::open(directory / "cloud.db");
    auto opened = Engine::open(*database, "tovra-local");
    if (!opened) return std::fprintf(stderr, "%s\n", opened.error().message.c_str()), 1;
    Engine& engine = **opened;
    // The same account id appears in the document paths, the token's sub and user_id, and the REST
    // path, so every request acts as the owner of users/bench-user.
    const Caller owner = Caller::account("bench-user");
    std::printf("memory at start: %s\n", resident_memory().c_str());

    // 10 000 documents in 20 batches of 500, with a mix of field types.
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<Write> writes;
        for (int i = 0; i < 500; ++i) {
            // n runs from 0 to 9 999 across the 20 batches. order is n times 7919 modulo 10 000,
            // so it does not follow document order (n = 1 gives 7919, n = 2 gives 5838) and the
            // query's sort has work to do.
            const int n = batch * 500 + i;
            writes.push_back(set_write(fmt::format("users/bench-user/reports/doc{:05d}", n),
                                       plain_to_fields({{"order", (n * 7919) % 10000},
                                                        {"name", fmt::format("Report {}", n)},
                                                        {"config", {{"columns", {"a", "b", "c"}}, {"range", n}}}})));
        }
        if (auto done = engine.commit(std::move(writes), owner); !done) {
            return std::fprintf(stderr, "%s\n", done.error().message.c_str()), 1;
        }
    }
    std::printf("memory with 10 000 documents: %s\n", resident_memory().c_str());

    // A fresh key is made for each run. The verifier is built from its public key with tovra-local
    // as audience, so handle_rest accepts the token signed below.
    const auto key = lc::auth::SigningKey::generate();
    const lc::auth::TokenVerifier verifier(key.public_key(), "tovra-local");
    const auto now = lc::auth::system_seconds();
    // exp one hour after iat keeps the token valid for the whole run.
    const std::string token = key.sign({{"iss", lc::auth::issuer_for("tovra-local")},
                                        {"aud", "tovra-local"},
                                        {"sub", "bench-user"},
                                        {"user_id", "bench-user"},
                                        {"iat", now},
                                        {"auth_time", now},
                                        {"exp", now + 3600}});
    lc::http::Request request;
    request.method = "POST";
    // The parent in the path is users/bench-user and collectionId reports selects its
    // subcollection; with no limit, all 10 000 documents are returned and serialised.
    request.path = "/v1/projects/tovra-local/databases/(default)/documents/users/bench-user:runQuery";
    request.headers = {{"Authorization", "Bearer " + token}};
    request.body = R"({"structuredQuery":{"from":[{"collectionId":"reports"}],
        "orderBy":[{"field":{"fieldPath":"order"},"direction":"DESCENDING"}]}})";
    std::vector<double> query_times;
    for (int run = 0; run < 50; ++run) {
        const auto start = Clock::now();
        const auto response = handle_rest(engine, verifier, request);
        query_times.push_back(milliseconds_since(start));
        // Any status other than 200 stops the run with exit 1, so a failing request is never timed
        // as a fast one.
        if (response.status != 200) return std::fprintf(stderr, "runQuery answered %d\n", response.status), 1;
    }
    std::printf("runQuery over 10 000 documents ordered by a field, all 10 000 returned (REST, serialised): "
                "median %.2f ms, p99 %.2f ms\n",
                percentile(query_times, 0.5), percentile(query_times, 0.99));
    // The same request with limit 50 added; only the body changes, and the token header is reused.
    request.body = R"({"structuredQuery":{"from":[{"collectionId":"reports"}],
        "orderBy":[{"field":{"fieldPath":"order"},"direction":"DESCENDING"}],"limit":50}})";
    std::vector<double> limited_times;
    for (int run = 0; run < 50; ++run) {
        const auto start = Clock::now();
        const auto response = handle_rest(engine, verifier, request);
        limited_times.push_back(milliseconds_since(start));
        if (response.status != 200) return 1;
    }
    std::printf("runQuery over 10 000 documents ordered by a field, limit 50 (REST, serialised): "
                "median %.2f ms, p99 %.2f ms\n",
                percentile(limited_times, 0.5), percentile(limited_times, 0.99));
    // The same ordering without REST: parse_query against the parent users/bench-user, so
    // engine.run below times evaluation with no HTTP parsing, auth or serialising.
    auto parsed_query = parse_query(nlohmann::json::parse(R"({"from":[{"collectionId":"reports"}],
        "orderBy":[{"field":{"fieldPath":"order"},"direction":"DESCENDING"}]})"), "users/bench-user", engine.database());
    std::vector<double> engine_times;
    for (int run = 0; run < 50; ++run) {
        const auto start = Clock::now();
        const auto rows = engine.run(*parsed_query);
        engine_times.push_back(milliseconds_since(start));
        // There is no filter, so every run must find all 10 000 documents.
        if (rows.size() != 10000) return std::fprintf(stderr, "query found %zu\n", rows.size()), 1;
    }
    std::printf("query evaluation alone (filter + order of 10 000): median %.2f ms, p99 %.2f ms\n",
                percentile(engine_times, 0.5), percentile(engine_times, 0.99));

    // 50 listen streams on the docs-library collection, each framing what it receives.
    std::vector<std::unique_ptr<WatchStream>> streams;
    // Shared by every stream's callback through the reference capture; it is reset before each
    // commit and counted up as snapshots arrive.
    int snapshots_seen = 0;
    std::size_t framed_bytes = 0;
    for (int i = 0; i < 50; ++i) {
        // The callback captures these locals by reference, which is why streams are cleared before
        // main returns.
        streams.push_back(std::make_unique<WatchStream>(engine, owner, [&](nlohmann::json message) {
            // Each message is framed as a one-element JSON array, so the framing cost falls inside
            // the timed commit.
            framed_bytes += webchannel::frame("[" + webchannel::ascii_json(message) + "]").size();
            // A targetChange carrying no targetIds is counted as the snapshot marker; each stream
            // should contribute one per commit.
            if (message.contains("targetChange") && !message["targetChange"].contains("targetIds")) ++snapshots_seen;
        }));
        // Every stream adds target 2 on docs-library ordered by order, so each commit there
        // changes the result of all 50 listens.
        streams.back()->handle(nlohmann::json::parse(R"({"addTarget":{"targetId":2,"query":{
            "parent":"projects/tovra-local/databases/(default)/documents/users/bench-user",
            "structuredQuery":{"from":[{"collectionId":"docs-library"}],"orderBy":[{"field":{"fieldPath":"order"}}]}}}})"));
    }
    std::vector<double> fan_out_times;
    // commit modulo 20 names entry0 to entry19: the first 20 commits create documents, and the
    // rest overwrite them with a new order value.
    for (int commit = 0; commit < 200; ++commit) {
        snapshots_seen = 0;
        const auto start = Clock::now();
        std::vector<Write> writes;
        writes.push_back(set_write(fmt::format("users/bench-user/docs-library/entry{}", commit % 20),
                                   plain_to_fields({{"order", commit}, {"name", "entry"}})));
        // The count is checked as soon as commit returns, so the run relies on all 50 callbacks
        // having been called during the commit.
        if (auto done = engine.commit(std::move(writes), owner); !done) return 1;
        fan_out_times.push_back(milliseconds_since(start));
        if (snapshots_seen != 50) return std::fprintf(stderr, "only %d streams saw the commit\n", snapshots_seen), 1;
    }
    std::printf("commit to framed snapshot on 50 listen streams (durable commit included): p50 %.2f ms, p99 %.2f ms\n",
                percentile(fan_out_times, 0.5), percentile(fan_out_times, 0.99));
    std::printf("memory with 10 000 documents and 50 listeners: %s\n", resident_memory().c_str());
    // Streams go first, because they were built over engine and their callbacks refer to locals of
    // main.
    streams.clear();
    // Releases the engine held by opened before its database directory is deleted.
    opened->reset();
    std::filesystem::remove_all(directory);
    return 0;
}
