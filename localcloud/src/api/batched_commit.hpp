#pragma once
// Writes too many for one commit, committed with server rights in batches. Each batch is
// atomic and the whole is not, so callers order their writes to stay sound after a failure
// (children before their parent, the change notice with the last write).

#include <cstddef>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "firestore/documents.hpp"

namespace lc::api {

class BatchedCommitter {
  public:
    explicit BatchedCommitter(firestore::Engine& engine, std::size_t limit = 400)
        : engine_(engine), limit_(limit) {}

    // Queues writes that stay in one batch, and commits the batch once it holds `limit` writes
    // or more. The error is the store's own message.
    tl::expected<void, std::string> add(std::vector<firestore::Write> group);
    tl::expected<void, std::string> add(firestore::Write write);
    // Commits what is queued together with `last`, in one batch (nothing when both are empty).
    tl::expected<void, std::string> flush(std::vector<firestore::Write> last = {});

  private:
    firestore::Engine& engine_;
    std::size_t limit_;
    std::vector<firestore::Write> writes_;
};

}  // namespace lc::api
