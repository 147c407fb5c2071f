#pragma once
// Notices for changes to the company's own records (clients, communities, vehicles, add-ons,
// taxes, merchant accounts, company profiles), whoever made them: the workspace writes most
// of these documents straight to Firestore, so the notices come from watching the commits.

#include <cstdint>
#include <optional>
#include <string_view>

#include "api/activity/notifications.hpp"
#include "firestore/document_store.hpp"

namespace lc {
struct Services;
}
namespace lc::firestore {
class Engine;
}

namespace lc::api::activity {

// The notice for one changed document, or nullopt when the change is not one the feed reports
// (another collection, a sub-collection, or only the display order changed).
std::optional<std::pair<std::string, Notice>> record_change_notice(
    const firestore::DocumentChange& change);

// Writes those notices after every commit, in a commit of their own on the server's executor.
void watch_record_changes(Services& services, firestore::Engine& engine);

}  // namespace lc::api::activity
