#pragma once
// What several commands share: opening a data directory's database and engine, reading a
// password, generating passwords and account codes, wiping data.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "auth/accounts.hpp"
#include "firestore/documents.hpp"
#include "store/sqlite.hpp"

namespace lc::cli {

// A password from standard input: one line, without its line end; echo is off on a terminal.
tl::expected<std::string, std::string> read_password(const std::string& prompt);

// A random password of letters and digits (about 95 bits for 16 characters).
std::string generate_password(std::size_t length = 16);
// A random account code: "TV-" and eight capital letters or digits.
std::string generate_account_code();

// Removes the database, stored objects and uploads (and the signing key with
// RemoveKeys::Yes). The caller holds the data directory's lock.
enum class RemoveKeys { No, Yes };
tl::expected<void, std::string> wipe_data(const std::filesystem::path& data_dir, RemoveKeys keys);

// The set writes of plain-JSON documents ({path: fields}), "$timestamp" members resolved.
std::vector<firestore::Write> document_writes(
    const std::vector<std::pair<std::string, nlohmann::json>>& documents);

// Writes plain-JSON documents ({path: fields}) with server rights in one atomic batch. Every
// server-side write of the command line goes through here.
tl::expected<void, std::string> write_documents(firestore::Engine& engine,
                                                const std::vector<std::pair<std::string, nlohmann::json>>& documents);

// The account document users/{uid} for a new account.
nlohmann::json account_document(const auth::Account& account, const std::string& role,
                                 const std::string& code, const std::optional<std::string>& owner_uid);

}  // namespace lc::cli
