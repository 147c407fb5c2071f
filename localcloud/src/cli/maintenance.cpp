/*
 * Helpers the sub-commands share. Seed documents are built as plain JSON, with account_document
 * adding a {"$timestamp": "now"} marker. document_writes converts each document to fields,
 * replaces such markers with one shared current time and makes set writes. write_documents commits
 * them in a single server-side commit, while read_password, the generators and wipe_data stand
 * alone.
 */
#include "cli/maintenance.hpp"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include <fmt/format.h>

#include "auth/random_text.hpp"

namespace lc::cli {

namespace {

std::string now_rfc3339() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Only the sub-second part: microseconds since the epoch modulo one million, printed
    // zero-padded, so 42 gives ".000042Z" after the UTC seconds text.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return fmt::format("{}.{:06}Z", text, micros);
}

// Turns {"$timestamp": "now"} markers into timestamp values after the plain conversion.
void resolve_timestamps(nlohmann::json& fields, const std::string& now) {
    for (auto& [name, value] : fields.items()) {
        if (auto map = value.find("mapValue"); map != value.end()) {
            auto& inner = (*map)["fields"];
            // A map holding exactly one member, "$timestamp", is replaced whole by a timestamp
            // value, and its marker value is not checked. Other maps are searched recursively, but
            // values inside arrays are not visited.
            if (inner.is_object() && inner.size() == 1 && inner.contains("$timestamp")) {
                value = {{"timestampValue", now}};
            } else if (inner.is_object()) {
                resolve_timestamps(inner, now);
            }
        }
    }
}

}  // namespace

tl::expected<std::string, std::string> read_password(const std::string& prompt) {
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(prompt.c_str(), stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // Echo was off, so the user's Enter left no line break; this supplies it.
        std::fputs("\n", stderr);
    }
    // Drops the carriage return of CRLF input. A line that is empty after that counts as no
    // password, as does end of input.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!got || line.empty()) {
        return tl::unexpected(std::string("No password was given on standard input"));
    }
    return line;
}

std::string generate_password(std::size_t length) {
    return random_text(length, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
}

std::string generate_account_code() {
    return "TV-" + random_text(8, "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
}

tl::expected<void, std::string> wipe_data(const std::filesystem::path& data_dir, RemoveKeys keys) {
    std::error_code error;
    // The -wal and -shm companions of the database go with it. remove_all reports no error for a
    // missing path, so wiping twice works. The loop stops at the first failure, after the earlier
    // removals have already taken effect.
    std::vector<std::filesystem::path> doomed = {data_dir / "cloud.db", data_dir / "cloud.db-wal",
                                                 data_dir / "cloud.db-shm", data_dir / "objects"};
    if (keys == RemoveKeys::Yes) doomed.push_back(data_dir / "keys");
    for (const auto& path : doomed) {
        std::filesystem::remove_all(path, error);
        if (error) {
            return tl::unexpected(fmt::format("Unable to remove {}: {}", path.string(), error.message()));
        }
    }
    return {};
}

std::vector<firestore::Write> document_writes(
    const std::vector<std::pair<std::string, nlohmann::json>>& documents) {
    // One time for the whole batch, so every marker in it gets the same value.
    const std::string now = now_rfc3339();
    std::vector<firestore::Write> writes;
    for (const auto& [path, plain] : documents) {
        auto fields = firestore::plain_to_fields(plain);
        resolve_timestamps(fields, now);
        writes.push_back(firestore::set_write(path, std::move(fields)));
    }
    return writes;
}

tl::expected<void, std::string> write_documents(
    firestore::Engine& engine, const std::vector<std::pair<std::string, nlohmann::json>>& documents) {
    auto committed = engine.commit(document_writes(documents), firestore::Caller::server_side());
    if (!committed) {
        return tl::unexpected(fmt::format("Unable to write the documents: {}", committed.error().message));
    }
    return {};
}

nlohmann::json account_document(const auth::Account& account, const std::string& role,
                                 const std::string& code, const std::optional<std::string>& owner_uid) {
    // The role fills role, activeRole and a one-element roles array. createdAt stays a marker, so
    // this document must go through document_writes to get a real time.
    nlohmann::json document = {
        {"uid", account.uid},
        {"email", account.email},
        {"displayName", account.display_name},
        {"role", role},
        {"activeRole", role},
        {"roles", {role}},
        {"code", code},
        {"createdAt", {{"$timestamp", "now"}}},
    };
    if (owner_uid) document["ownerUid"] = *owner_uid;
    return document;
}

}  // namespace lc::cli
