#pragma once
// The company's TLC trip-record file and its submission handoff. The local cloud never sends
// anything to the TLC: it validates and builds the file, keeps each prepared file with its
// SHA-256 fingerprint, and records, once, that an authorized person finished the upload and
// affirmation outside the program.
//
// GET  reports/tlc-trip-records/validate?from&to       -> {valid, recordCount} | 422 invalidTrips
// GET  reports/tlc-trip-records?from&to                -> text/csv, Content-Disposition
// GET  reports/tlc-trip-record-submissions?limit=25    -> {submissions} (newest first)
// POST reports/tlc-trip-record-submissions/prepare     -> {submission} | 422 invalidTrips/missing
// GET  reports/tlc-trip-record-submissions/{id}/csv    -> the stored bytes
// POST reports/tlc-trip-record-submissions/{id}/handoff -> {submission} | 409 once recorded
//
// Submissions and their files live in the server's own SQLite table, never in the account's
// Firestore tree.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::reports {

std::vector<Endpoint> tlc_submission_endpoints();

}  // namespace lc::api::reports
