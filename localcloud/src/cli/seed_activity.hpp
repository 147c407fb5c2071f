#pragma once
// The demo company's activity: its linked drivers' shared positions around New York (most
// sharing, one stale, one that never shared) with one driver on a trip, notifications of every
// kind the workspace routes, and a docs library with folders, images and PDFs.

#include <cstdint>
#include <filesystem>
#include <string>
#include <tl/expected.hpp>

#include "firestore/documents.hpp"
#include "store/sqlite.hpp"

namespace lc::cli {

// Runs after the company and its reservations are seeded. `now_millis` is the seeding instant.
tl::expected<void, std::string> seed_activity(store::Database& database, firestore::Engine& engine,
                                              const std::filesystem::path& data_dir,
                                              const std::string& project,
                                              const std::string& company_uid,
                                              std::int64_t now_millis);

}  // namespace lc::cli
