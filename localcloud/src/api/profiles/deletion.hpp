#pragma once
// Deleting a company profile: what the deletion would touch (the preflight the delete dialog
// shows) and the deletion itself. Reservations keep their embedded copy of the profile; the
// profile document and its covered areas go in one commit. An open or approved
// commercial-partner application for the profile blocks the deletion.
// Threading: io_context thread only, like every handler.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "api/framework.hpp"
#include "firestore/documents.hpp"

namespace lc::api::profiles {

// {canDelete, companyProfileName, blockers [{message}], impact {...counts, websiteDomain}};
// 404 when the company has no such profile.
tl::expected<nlohmann::json, ApiError> deletion_preflight(const firestore::Engine& engine,
                                                          std::string_view uid,
                                                          std::string_view profile_id);

// Deletes the profile and its areas once `confirmation_name` (trimmed) is the profile's name
// and the preflight names no blocker (409 with `blockers` otherwise).
tl::expected<nlohmann::json, ApiError> delete_profile(firestore::Engine& engine,
                                                      std::string_view uid,
                                                      std::string_view profile_id,
                                                      std::string_view confirmation_name);

}  // namespace lc::api::profiles
