// `seed demo`: the demo company on a fresh data directory.
#include <sodium.h>

#include <cstdio>
#include <ctime>
#include <map>

#include <fmt/format.h>

#include "api/reservations/list_index.hpp"
#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/data_dir.hpp"
#include "cli/maintenance.hpp"
#include "cli/seed_activity.hpp"
#include "cli/seed_company.hpp"
#include "cli/seed_partners.hpp"
#include "cli/seed_payments.hpp"
#include "cli/seed_report_trips.hpp"
#include "cli/seed_reservations.hpp"
#include "try.hpp"

namespace lc::cli {

// The seed data as JSON text; seed_demo reads its "accounts", "statuses", "job-types" and
// "vehicle-types" arrays.
extern const char* const demo_seed_json;

namespace {

// Ids of seeded reference records that have no fixed id: stable across seedings (derived from
// the collection and name), shaped like generated ids.
std::string stable_id(std::string_view collection, std::string_view name) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Example: a job-types record without id or type, named X, hashes "tovra-demo/job-types//X",
    // the same on every seeding.
    std::string input = fmt::format("tovra-demo/{}/{}", collection, name);
    unsigned char digest[20];
    // An unkeyed 20-byte generic hash gives one byte per id character, each mapped into the
    // 62-character alphabet: byte 200 gives index 200 % 62 = 14, 'O'.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(input.data()),
                       input.size(), nullptr, 0);
    std::string id(20, 'x');
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = alphabet[digest[i] % 62];
    return id;
}

// What seed_command needs for its sign-in message.
struct Seeded {
    std::string admin_email;
    std::string admin_password;
    std::string driver_email;
};

// Creates the accounts and their users documents and writes the reference records. It then runs
// the company, reservation, payment, report-trip, partner and activity seeders in that order,
// stopping at the first error. Every seeder gets the admin's uid, so the seed must have an account
// keyed "admin".
tl::expected<Seeded, std::string> seed_demo(store::Database& database, firestore::Engine& engine,
                                            const std::string& project,
                                            const std::filesystem::path& data_dir) {
    const auto demo = nlohmann::json::parse(demo_seed_json);
    auto accounts = TRY(auth::Accounts::open(database, nullptr, project));

    std::vector<std::pair<std::string, nlohmann::json>> documents;
    std::map<std::string, std::string> uid_by_key;
    std::map<std::string, std::string> passwords;
    // Accounts are created in seed order. An "owner" must name the key of an earlier entry, since
    // uid_by_key.at throws for a key not yet seen.
    for (const auto& entry : demo.at("accounts")) {
        const std::string key = entry.at("key");
        const std::string role = entry.at("role");
        const std::string code = generate_account_code();
        const std::string password = generate_password();
        auto account = TRY(accounts.create(entry.at("email").get<std::string>(), password,
                                           entry.value("displayName", ""), true,
                                           {{"role", role}, {"activeRole", role}, {"code", code}}));
        std::optional<std::string> owner;
        if (entry.contains("owner")) owner = uid_by_key.at(entry.at("owner").get<std::string>());
        uid_by_key[key] = account.uid;
        passwords[key] = password;
        documents.emplace_back("users/" + account.uid,
                               account_document(account, role, code, owner));
    }
    for (const char* collection : {"statuses", "job-types", "vehicle-types"}) {
        // A copy per record, so adding "id" leaves the parsed seed untouched.
        for (auto record : demo.at(collection)) {
            const std::string name = record.at("name");
            // A fixed id in the seed wins; otherwise the id comes from the collection and
            // "type/name".
            std::string id = record.contains("id")
                                 ? record.at("id").get<std::string>()
                                 : stable_id(collection, record.value("type", "") + "/" + name);
            record["id"] = id;
            documents.emplace_back(fmt::format("{}/{}", collection, id), record);
        }
    }
    // The users documents and reference records go in one commit, before the seeders that follow.
    TRY(write_documents(engine, documents));
    TRY(seed_company(engine, accounts, uid_by_key.at("admin")));
    // The reservations are built from the company's seeded resources.
    TRY(seed_reservations(database, engine, uid_by_key.at("admin"), std::time(nullptr)));
    TRY(seed_payments(engine, uid_by_key.at("admin"), std::time(nullptr)));
    TRY(seed_report_trips(database, engine, accounts, uid_by_key.at("admin"), std::time(nullptr)));
    // After the reservations, which offer trips to the company's own team only.
    TRY(seed_partners(engine, accounts, uid_by_key.at("admin"), std::time(nullptr)));
    // This seeder takes milliseconds. The seconds are widened to 64 bits first, so 1000 s becomes
    // 1000000 ms.
    TRY(seed_activity(database, engine, data_dir, project, uid_by_key.at("admin"),
                                      std::int64_t{std::time(nullptr)} * 1000));
    // The emails are fixed here rather than read from the seed.
    return Seeded{"admin@tovra.local", passwords.at("admin"), "driver@tovra.local"};
}

}  // namespace

// Refuses to seed over existing accounts unless --force is given, which first wipes the data but
// keeps the signing key. It then opens a fresh database, creates the signing key, opens the engine
// with the reservations list index and seeds. The lock from open_data_dir is held for the whole
// command.
int seed_command(const Words& words) {
    auto arguments = Arguments::parse(words, {"data", "project"}, {"force"});
    // Exactly one positional word, "demo", is accepted. A parse error is printed on its own line
    // after the usage.
    if (!arguments || arguments->positional() != std::vector<std::string>{"demo"}) {
        std::fprintf(stderr, "Usage: tovra-localcloud seed demo [--data DIR] [--force] [--project ID]%s%s\n",
                     arguments ? "" : "\n", arguments ? "" : arguments.error().c_str());
        return exit_usage;
    }
    auto opened = open_data_dir(arguments->value("data"));
    if (!opened) return opened.error();
    const std::filesystem::path& data_dir = opened->path;
    const std::string project = arguments->value("project").value_or("tovra-local");
    {
        auto database = store::Database::open(data_dir / "cloud.db");
        if (!database) {
            std::fprintf(stderr, "%s\n", database.error().c_str());
            return exit_failed;
        }
        auto accounts = auth::Accounts::open(*database, nullptr, project);
        // Failing to open the accounts or to list them both end up in the error of existing.
        auto existing = accounts.and_then([](auth::Accounts& opened) { return opened.list(); });
        if (!existing) {
            std::fprintf(stderr, "%s\n", existing.error().c_str());
            return exit_failed;
        }
        // Existing data without --force is a failure (exit 1), not a usage error.
        if (!existing->empty() && !arguments->flag("force")) {
            std::fprintf(stderr,
                         "The data directory %s already holds %zu account(s); seeding again would "
                         "replace every account, document and file in it. Pass --force to do that.\n",
                         data_dir.c_str(), existing->size());
            return exit_failed;
        }
    }
    // With --force the wipe runs even when no account was found; RemoveKeys::No keeps the keys
    // directory.
    if (arguments->flag("force")) {
        if (auto wiped = wipe_data(data_dir, RemoveKeys::No); !wiped) {
            std::fprintf(stderr, "%s\n", wiped.error().c_str());
            return exit_failed;
        }
    }
    auto database = store::Database::open(data_dir / "cloud.db");
    if (!database) {
        std::fprintf(stderr, "%s\n", database.error().c_str());
        return exit_failed;
    }
    // Made now, so the server's first start does not wait for it.
    if (auto key = auth::SigningKey::load_or_create(data_dir / "keys"); !key) {
        std::fprintf(stderr, "%s\n", key.error().c_str());
        return exit_failed;
    }
    auto engine = firestore::Engine::open(*database, project);
    if (!engine) {
        std::fprintf(stderr, "Unable to open the document store: %s\n", engine.error().message.c_str());
        return exit_failed;
    }
    // The reservations list index follows the seed's writes, so the server needs no rebuild.
    if (auto listed = (*engine)->add_projection(std::make_shared<api::reservations::ListIndex>());
        !listed) {
        std::fprintf(stderr, "Unable to open the reservations list index: %s\n",
                     listed.error().message.c_str());
        return exit_failed;
    }
    auto seeded = seed_demo(*database, **engine, project, data_dir);
    if (!seeded) {
        std::fprintf(stderr, "Seeding failed: %s\n", seeded.error().c_str());
        return exit_failed;
    }
    std::printf("Seeded the demo company into %s.\n", data_dir.c_str());
    std::printf("Sign in as %s with password %s\n", seeded->admin_email.c_str(),
                seeded->admin_password.c_str());
    // The set-password hint repeats --data only when it was given, and then with the absolute
    // path. The temporary string lives until printf returns.
    std::printf("This password is shown only now. To choose another later: "
                "tovra-localcloud accounts set-password --email %s%s\n",
                seeded->admin_email.c_str(),
                arguments->value("data") ? fmt::format(" --data {}", data_dir.string()).c_str() : "");
    std::printf("A driver account %s exists too; give it a password with accounts set-password.\n",
                seeded->driver_email.c_str());
    return exit_ok;
}

}  // namespace lc::cli
