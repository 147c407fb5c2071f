// `accounts create | set-password | set-claims | list | disable | enable`.
#include <cstdio>

#include <fmt/format.h>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/data_dir.hpp"
#include "cli/maintenance.hpp"
#include "try.hpp"

namespace lc::cli {

namespace {

// Printed to stderr on any argument error; the exit code is then exit_usage.
constexpr const char* usage =
    "Usage: tovra-localcloud accounts create --email E --role R [--verified] [--display-name N] "
    "[--data DIR]\n"
    "       tovra-localcloud accounts set-password --email E [--data DIR]\n"
    "       tovra-localcloud accounts set-claims --email E --claims JSON [--data DIR]\n"
    "       tovra-localcloud accounts list [--data DIR]\n"
    "       tovra-localcloud accounts disable|enable --email E [--data DIR]\n"
    "Passwords are read from standard input.\n";

// Reports a runtime failure on stderr and gives the exit code the command returns.
int fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return exit_failed;
}

// accounts is optional so that Opened can exist before Accounts::open has succeeded, and is filled
// in only afterwards.
struct Opened {
    std::filesystem::path data_dir;
    std::unique_ptr<store::Database> database;  // stable address: accounts points at it
    std::optional<auth::Accounts> accounts;
};

// Each TRY returns the error string at once, so a failed data directory lookup stops before any
// database is opened; the project defaults to "tovra-local" when --project is absent.
tl::expected<Opened, std::string> open_accounts(const Arguments& arguments) {
    auto data_dir = TRY(named_data_dir(arguments.value("data")));
    auto database = TRY(store::Database::open(data_dir / "cloud.db"));
    Opened opened{data_dir, std::make_unique<store::Database>(std::move(database)), std::nullopt};
    auto accounts = TRY(auth::Accounts::open(*opened.database, nullptr,
                                         arguments.value("project").value_or("tovra-local")));
    opened.accounts.emplace(std::move(accounts));
    return opened;
}

// A failed lookup passes its error on; an account that does not exist becomes a message naming the
// e-mail.
tl::expected<auth::Account, std::string> account_by_email(auth::Accounts& accounts, const std::string& email) {
    auto found = TRY(accounts.find_by_email(email));
    if (!found) return tl::unexpected(fmt::format("No account has the e-mail {}", email));
    return *found;
}

int create(const Arguments& arguments) {
    auto email = arguments.value("email");
    auto role = arguments.value("role");
    // The comma expression prints the usage and then returns exit_usage; required options are
    // checked before the data directory is opened or a password is asked for.
    if (!email || !role) return std::fputs(usage, stderr), exit_usage;
    auto opened = open_accounts(arguments);
    if (!opened) return fail(opened.error());
    auto password = read_password(fmt::format("Password for {}: ", *email));
    if (!password) return fail(password.error());
    // The same code goes into the account's custom claims and into its document, and role sets
    // both role and activeRole.
    const std::string code = generate_account_code();
    auto account = opened->accounts->create(*email, *password, arguments.value("display-name").value_or(""),
                                           arguments.flag("verified"),
                                           {{"role", *role}, {"activeRole", *role}, {"code", code}});
    if (!account) return fail(account.error());
    // The account document is written only while no server holds the directory: a running
    // server keeps its own view of the documents.
    if (auto lock = DataDirLock::acquire(opened->data_dir)) {
        auto engine = firestore::Engine::open(*opened->database, arguments.value("project").value_or("tovra-local"));
        if (!engine) return fail(fmt::format("Unable to open the document store: {}", engine.error().message));
        // The account exists even when this write fails, and the command then exits with a
        // failure.
        auto written = write_documents(**engine, {{"users/" + account->uid,
                                                   account_document(*account, *role, code, std::nullopt)}});
        if (!written) return fail(written.error());
    } else {
        std::fprintf(stderr,
                     "Note: a server is using this data directory, so the account document "
                     "users/%s was not written. Stop the server and run the command again for "
                     "a new account to get one.\n",
                     account->uid.c_str());
    }
    std::printf("Created %s (uid %s, role %s, code %s)\n", account->email.c_str(), account->uid.c_str(),
                role->c_str(), code.c_str());
    return exit_ok;
}

int set_password(const Arguments& arguments) {
    auto email = arguments.value("email");
    if (!email) return std::fputs(usage, stderr), exit_usage;
    auto opened = open_accounts(arguments);
    if (!opened) return fail(opened.error());
    auto account = account_by_email(*opened->accounts, *email);
    if (!account) return fail(account.error());
    auto password = read_password(fmt::format("New password for {}: ", account->email));
    if (!password) return fail(password.error());
    if (auto set = opened->accounts->set_password(account->uid, *password); !set) return fail(set.error());
    std::printf("Set a new password for %s; its other sessions must sign in again.\n", account->email.c_str());
    return exit_ok;
}

int set_claims(const Arguments& arguments) {
    auto email = arguments.value("email");
    auto text = arguments.value("claims");
    if (!email || !text) return std::fputs(usage, stderr), exit_usage;
    // With exceptions off, text that is not JSON parses to a discarded value, which is not an
    // object and so is rejected by the next check.
    auto claims = nlohmann::json::parse(*text, nullptr, false);
    if (!claims.is_object()) return fail("--claims must be a JSON object, e.g. {\"role\":\"company-admin\"}");
    auto opened = open_accounts(arguments);
    if (!opened) return fail(opened.error());
    auto account = account_by_email(*opened->accounts, *email);
    if (!account) return fail(account.error());
    if (auto set = opened->accounts->set_claims(account->uid, claims); !set) return fail(set.error());
    std::printf("Set the claims of %s; they reach its ID token at the next refresh.\n", account->email.c_str());
    return exit_ok;
}

// Works while a server runs: it reads the account's state on every request.
int set_disabled(const Arguments& arguments, bool disabled) {
    // As with the other actions, only --email selects the account, and the account must already
    // exist.
    auto email = arguments.value("email");
    if (!email) return std::fputs(usage, stderr), exit_usage;
    auto opened = open_accounts(arguments);
    if (!opened) return fail(opened.error());
    auto account = account_by_email(*opened->accounts, *email);
    if (!account) return fail(account.error());
    if (auto set = opened->accounts->set_disabled(account->uid, disabled); !set)
        return fail(set.error());
    if (disabled) {
        std::printf(
            "Disabled %s: it can no longer sign in, its sessions are ended and its ID tokens are "
            "refused.\n",
            account->email.c_str());
    } else {
        std::printf("Enabled %s: it can sign in again.\n", account->email.c_str());
    }
    return exit_ok;
}

int list(const Arguments& arguments) {
    auto opened = open_accounts(arguments);
    if (!opened) return fail(opened.error());
    // Each account becomes one tab-separated line: e-mail, uid, the role claim or "-" when it is
    // missing or not a string, and a fourth "disabled" column only for disabled accounts.
    auto accounts = opened->accounts->list();
    if (!accounts) return fail(accounts.error());
    for (const auto& account : *accounts) {
        auto role = account.custom_claims.find("role");
        std::printf("%s\t%s\t%s%s\n", account.email.c_str(), account.uid.c_str(),
                    role != account.custom_claims.end() && role->is_string()
                        ? role->get<std::string>().c_str()
                        : "-",
                    account.disabled ? "\tdisabled" : "");
    }
    return exit_ok;
}

}  // namespace

// Exactly one positional word must name the action; a parse error is printed before the usage, and
// an unknown action also gets the usage.
int accounts_command(const Words& words) {
    auto arguments = Arguments::parse(words, {"data", "email", "role", "display-name", "claims", "project"},
                                      {"verified"});
    if (!arguments || arguments->positional().size() != 1) {
        if (!arguments) std::fprintf(stderr, "%s\n", arguments.error().c_str());
        std::fputs(usage, stderr);
        return exit_usage;
    }
    const std::string& action = arguments->positional().front();
    if (action == "create") return create(*arguments);
    if (action == "set-password") return set_password(*arguments);
    if (action == "set-claims") return set_claims(*arguments);
    if (action == "list") return list(*arguments);
    if (action == "disable") return set_disabled(*arguments, true);
    if (action == "enable") return set_disabled(*arguments, false);
    std::fputs(usage, stderr);
    return exit_usage;
}

int outbox_command(const Words& words) {
    auto arguments = Arguments::parse(words, {"data", "project"}, {});
    // Positional words are refused here, since the command takes no action word.
    if (!arguments || !arguments->positional().empty()) {
        std::fputs("Usage: tovra-localcloud outbox [--data DIR]\n", stderr);
        return exit_usage;
    }
    auto opened = open_accounts(*arguments);
    if (!opened) return fail(opened.error());
    auto messages = opened->accounts->outbox();
    if (!messages) return fail(messages.error());
    if (messages->empty()) {
        std::printf("The outbox is empty.\n");
        return exit_ok;
    }
    for (const auto& message : *messages) {
        // created_at_ms is in milliseconds; integer division drops the fraction before the UTC
        // formatting, e.g. 1800000000999 becomes 1800000000.
        std::time_t seconds = static_cast<std::time_t>(message.created_at_ms / 1000);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        // The stamp "YYYY-MM-DDTHH:MM:SSZ" has 20 characters, which fits in 32 bytes with its
        // terminator.
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
        std::printf("%s\t%s\t%s\n", stamp, message.kind.c_str(), message.email.c_str());
    }
    std::printf("No mail leaves this machine: answer a PASSWORD_RESET with "
                "tovra-localcloud accounts set-password --email E\n");
    return exit_ok;
}

}  // namespace lc::cli
