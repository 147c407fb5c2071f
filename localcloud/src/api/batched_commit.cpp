/*
 * Appends each group whole to the queue and commits as soon as the queue reaches the limit, so a
 * batch can exceed `limit` by up to one group's size minus one. With limit 400, a queue of 399
 * plus a group of 5 commits 404 writes together. flush sends whatever remains.
 */
#include "api/batched_commit.hpp"

#include <iterator>
#include <utility>

namespace lc::api {

tl::expected<void, std::string> BatchedCommitter::add(std::vector<firestore::Write> group) {
    writes_.insert(writes_.end(), std::make_move_iterator(group.begin()),
                   std::make_move_iterator(group.end()));
    // Below the limit nothing is committed yet, and the caller must still call flush to send the
    // rest.
    if (writes_.size() < limit_) return {};
    return flush();
}

tl::expected<void, std::string> BatchedCommitter::add(firestore::Write write) {
    std::vector<firestore::Write> group;
    group.push_back(std::move(write));
    return add(std::move(group));
}

tl::expected<void, std::string> BatchedCommitter::flush(std::vector<firestore::Write> last) {
    writes_.insert(writes_.end(), std::make_move_iterator(last.begin()),
                   std::make_move_iterator(last.end()));
    if (writes_.empty()) return {};
    // std::exchange empties the queue before the commit, so a failed batch is dropped, not kept
    // for a retry.
    auto committed = engine_.commit(std::exchange(writes_, {}), firestore::Caller::server_side());
    if (!committed) return tl::unexpected(committed.error().message);
    return {};
}

}  // namespace lc::api
