/*
 * Checks seed_partners against a fresh in-memory store. After it seeds one company account, it
 * reads the company's three relationship collections and maps each partner code to new, read or
 * rejected. For every record it also checks for the matching document on the partner's own
 * account. It then looks up an eighth partner through the partner network and checks that no
 * relationship joins it to the company.
 */
#include <gtest/gtest.h>

#include "api/partners/network.hpp"
#include "api/reservations/tenant_data.hpp"
#include "cli/seed_partners.hpp"

namespace lc::cli {
namespace {

using nlohmann::json;

TEST(SeedPartners, PutsPartnersInEveryRelationshipStateOnBothAccounts) {
    // An in-memory database starts every run from an empty store, so the code sets expected below
    // must match exactly, with nothing extra.
    auto database = store::Database::open(":memory:").value();
    auto engine = std::move(firestore::Engine::open(database, "tovra-local").value());
    auto accounts = auth::Accounts::open(database, nullptr, "tovra-local").value();
    auto company = accounts.create("admin@tovra.example", "a long password 1", "Demo", true,
                                   {{"role", "company-admin"}, {"code", "TV-DEMO"}});
    ASSERT_TRUE(company);
    // A fixed clock value is passed in place of the current time, and seeding must succeed before
    // any collection is read.
    ASSERT_TRUE(seed_partners(*engine, accounts, company->uid, 1760000000)) << "seed failed";

    auto states = [&](const char* collection) {
        std::map<std::string, std::string> found;  // code -> state
        for (const auto& record : api::reservations::load_collection(
                 *engine, "users/" + company->uid + "/" + collection)) {
            // A rejected flag wins over the read flag. A record with no readed member counts as
            // read, so only an explicit false gives new.
            std::string state = record.value("rejected", false) ? "rejected"
                                : record.value("readed", true) ? "read" : "new";
            found[record.value("code", "")] = state;
            // Every relationship is mirrored on the partner's own account.
            const std::string mirror = std::string(collection) == "linked-users" ? "linked-users"
                                       : std::string(collection) == "incoming-user-requests" ? "outgoing-user-requests"
                                                                                             : "incoming-user-requests";
            const bool rejected = record.value("rejected", false);
            // A rejected request must leave no mirror. Every other record must have one at
            // users/<partner uid>/<mirror>/<company uid>.
            EXPECT_EQ(engine->get("users/" + record["uid"].get<std::string>() + "/" + mirror + "/" + company->uid)
                          .has_value(),
                      !rejected)
                << record.dump();
        }
        return found;
    };
    EXPECT_EQ(states("incoming-user-requests"),
              (std::map<std::string, std::string>{{"TV-PRT00001", "new"}, {"TV-PRT00002", "read"}, {"TV-PRT00003", "rejected"}}));
    EXPECT_EQ(states("outgoing-user-requests"),
              (std::map<std::string, std::string>{{"TV-PRT00004", "read"}, {"TV-PRT00005", "read"}}));
    EXPECT_EQ(states("linked-users"),
              (std::map<std::string, std::string>{{"TV-PRT00006", "read"}, {"TV-PRT00007", "new"}}));
    api::partners::Network network(*engine, accounts);
    // The lower-case code must still find TV-PRT00008, so this lookup is expected to ignore case.
    auto unrelated = network.find("tv-prt00008");
    ASSERT_TRUE(unrelated && *unrelated);
    EXPECT_FALSE(network.related(company->uid, (*unrelated)->uid()));
}

}  // namespace
}  // namespace lc::cli
