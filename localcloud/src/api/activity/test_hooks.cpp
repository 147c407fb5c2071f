/*
 * Serves a test-only DELETE hook that empties a tenant's "notifications" and "docs-library"
 * collections. For each collection it loads every record, turns each into a delete write, and
 * commits those deletes in slices no larger than firestore::max_writes_per_commit. It reports how
 * many documents it set out to remove.
 */
#include <fmt/format.h>

#include "api/activity/notifications.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/test_hook_route.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::activity {

namespace {

tl::expected<nlohmann::json, ApiError> clear_activity(const nlohmann::json& body,
                                                      Services& services) {
    // The uid is spliced into a document path, so it must be non-empty and free of '/', or it
    // could name another path.
    auto tenant = TRY(required_string(body, "tenantUid"));
    if (tenant.empty() || tenant.find('/') != std::string::npos)
        return tl::unexpected(bad_request("Malformed tenantUid"));
    firestore::Engine& engine = services.engine();
    std::size_t removed = 0;
    for (const char* collection : {"notifications", "docs-library"}) {
        const std::string path = fmt::format("users/{}/{}", tenant, collection);
        std::vector<firestore::Write> writes;
        // Each loaded record carries its document id under "id", which rebuilds the full path for
        // the delete.
        for (const auto& record : reservations::load_collection(engine, path))
            writes.push_back(firestore::delete_write(
                fmt::format("{}/{}", path, record.at("id").get<std::string>())));
        // Counted before committing, so "removed" is the number of deletes planned across both
        // collections; it is returned only if every slice commits.
        removed += writes.size();
        // Slices the deletes by the per-commit limit: 2×limit+1 deletes go out as three commits,
        // the last holding one delete.
        for (std::size_t start = 0; start < writes.size();
             start += firestore::max_writes_per_commit) {
            const auto end = std::min(writes.size(), start + firestore::max_writes_per_commit);
            std::vector<firestore::Write> part(writes.begin() + static_cast<std::ptrdiff_t>(start),
                                               writes.begin() + static_cast<std::ptrdiff_t>(end));
            // A failed slice stops the hook with a 500, and the slices already committed stay
            // deleted.
            if (auto committed = engine.commit(std::move(part), firestore::Caller::server_side());
                !committed)
                return tl::unexpected(ApiError{500, committed.error().message});
        }
    }
    return nlohmann::json{{"removed", removed}};
}

}  // namespace

void register_test_hooks(Services& services) {
    add_test_hook(services, "DELETE", "activity", clear_activity);
}

}  // namespace lc::api::activity
