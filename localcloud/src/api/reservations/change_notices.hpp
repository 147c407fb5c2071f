#pragma once
// The company API's change notices (users/{uid}/live-api-changes) only tell open workspaces what
// to refresh, and a workspace listens to recent ones only. Older notices are deleted on a timer so
// that the collections stay small however long the company runs.
// Threading: io_context thread only.

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>

#include "firestore/documents.hpp"
#include "http/log.hpp"

namespace lc::api::reservations {

inline constexpr std::chrono::hours default_notice_retention{24};

// Deletes at most `limit` notices, across every account, created before `cutoff`; answers how
// many it deleted (0 when a commit failed: the next round tries again).
std::size_t prune_change_notices(firestore::Engine& engine, firestore::Timestamp cutoff,
                                 std::size_t limit);

// Prunes a minute after start and then every hour; a round that filled a whole batch goes on at
// once with the next, so that a long backlog is cleared in short steps between requests.
void start_notice_pruning(boost::asio::any_io_executor executor, firestore::Engine& engine,
                          std::chrono::seconds retention, Logger& log);

}  // namespace lc::api::reservations
