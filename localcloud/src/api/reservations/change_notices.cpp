/*
 * Deletes old live-change notices in bounded batches on a timer that reschedules itself.
 * prune_change_notices walks each account under users and queries its live-api-changes for
 * createdAt before the cutoff. Each query's limit shrinks by the deletes already collected, and
 * all deletes are committed as one server-side batch. PruningLoop owns the timer and stays alive
 * through the shared pointer each pending wait captures. start_notice_pruning only creates the
 * loop and schedules its first round.
 */
#include "api/reservations/change_notices.hpp"

#include <fmt/format.h>

#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <string>
#include <vector>

namespace lc::api::reservations {
namespace {

using nlohmann::json;

// The most deletes one round commits. A round that reaches it is followed at once by another.
constexpr std::size_t batch_size = 500;

// Matches createdAt strictly less than the cutoff, so a notice created exactly at the cutoff is
// kept. A query that fails to parse yields no paths for that account.
std::vector<std::string> stale_notice_paths(const firestore::Engine& engine, const std::string& uid,
                                            firestore::Timestamp cutoff, std::size_t limit) {
    const json structured_query = {{"from", json::array({{{"collectionId", "live-api-changes"}}})},
                                   {"where",
                                    {{"fieldFilter",
                                      {{"field", {{"fieldPath", "createdAt"}}},
                                       {"op", "LESS_THAN"},
                                       {"value", firestore::timestamp_value(cutoff)}}}}},
                                   {"limit", limit}};
    const auto query = firestore::parse_query(structured_query, "users/" + uid, engine.database());
    std::vector<std::string> paths;
    if (!query) return paths;
    for (const firestore::Document* document : engine.run(*query)) paths.push_back(document->path);
    return paths;
}

struct PruningLoop : std::enable_shared_from_this<PruningLoop> {
    PruningLoop(boost::asio::any_io_executor executor, firestore::Engine& engine,
                std::chrono::seconds retention, Logger& log)
        : timer(std::move(executor)), engine(engine), retention(retention), log(log) {}

    void schedule(std::chrono::steady_clock::duration delay) {
        timer.expires_after(delay);
        // Once start_notice_pruning returns, this captured pointer is what keeps the loop alive. A
        // cancelled or failed wait does not reschedule, which ends the chain.
        timer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
            if (!error) self->round();
        });
    }

    void round() {
        const auto now = std::chrono::system_clock::now();
        // The cutoff is now minus retention, in whole seconds. For example, with the 24-hour
        // default and now at 100000 s, the cutoff is 100000 - 86400 = 13600.
        const auto cutoff_seconds =
            std::chrono::duration_cast<std::chrono::seconds>((now - retention).time_since_epoch())
                .count();
        const std::size_t deleted = prune_change_notices(engine, {cutoff_seconds, 0}, batch_size);
        if (deleted > 0)
            log.info(
                fmt::format("deleted {} change notices older than the retention period", deleted));
        // A full batch means more notices may remain, so the next round is queued with zero delay.
        // That still goes through the executor, so other work can run between rounds. Otherwise
        // the next round is an hour later.
        schedule(deleted == batch_size
                     ? std::chrono::steady_clock::duration::zero()
                     : std::chrono::steady_clock::duration(std::chrono::hours(1)));
    }

    boost::asio::steady_timer timer;
    firestore::Engine& engine;
    std::chrono::seconds retention;
    Logger& log;
};

}  // namespace

std::size_t prune_change_notices(firestore::Engine& engine, firestore::Timestamp cutoff,
                                 std::size_t limit) {
    std::vector<firestore::Write> deletes;
    for (const auto& account : engine.list("users")) {
        // Accounts are no longer visited once the batch is full. Each account's query asks only
        // for the room left, so the total never exceeds limit.
        if (deletes.size() >= limit) break;
        const std::string uid(firestore::document_id_of(account.path));
        for (auto& path : stale_notice_paths(engine, uid, cutoff, limit - deletes.size())) {
            deletes.push_back(firestore::delete_write(std::move(path)));
        }
    }
    if (deletes.empty()) return 0;
    const std::size_t count = deletes.size();
    const auto committed = engine.commit(std::move(deletes), firestore::Caller::server_side());
    // A failed commit counts as zero deletions, which is below batch_size, so the loop waits the
    // full hour before trying again.
    return committed ? count : 0;
}

void start_notice_pruning(boost::asio::any_io_executor executor, firestore::Engine& engine,
                          std::chrono::seconds retention, Logger& log) {
    auto loop = std::make_shared<PruningLoop>(std::move(executor), engine, retention, log);
    // The first round runs a minute after start.
    loop->schedule(std::chrono::minutes(1));
}

}  // namespace lc::api::reservations
