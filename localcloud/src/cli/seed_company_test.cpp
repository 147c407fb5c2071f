#include "cli/seed_company.hpp"

#include <gtest/gtest.h>

#include "api/resources/tenant_documents.hpp"
#include "cli/maintenance.hpp"

namespace lc::cli {
namespace {

using nlohmann::json;

class SeedCompanyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The global lists the company's records point at, as the reference seed writes them.
        ASSERT_TRUE(write_documents(
            *engine_, {{"vehicle-types/g-sedan", {{"name", "Sedan"}}},
                       {"vehicle-types/g-suv", {{"name", "SUV"}}},
                       {"job-types/j-from", {{"name", "From airport"}, {"type", "Transfer"}}},
                       {"job-types/j-hourly", {{"name", "Hourly"}, {"type", "Hourly"}}}}));
        auto admin = accounts_.create("admin@tovra.local", "a-long-password", "Admin", true,
                                      {{"role", "company-admin"}});
        ASSERT_TRUE(admin);
        uid_ = admin->uid;
        ASSERT_TRUE(seed_company(*engine_, accounts_, uid_)) << "seeding failed";
    }
    std::vector<json> list(const std::string& collection) const {
        std::vector<json> out;
        for (const auto& document : engine_->list("users/" + uid_ + "/" + collection)) {
            out.push_back(api::resources::plain_of_fields(document.fields));
        }
        return out;
    }

    store::Database database_ = store::Database::open(":memory:").value();
    std::unique_ptr<firestore::Engine> engine_ =
        firestore::Engine::open(database_, "tovra-local").value();
    auth::Accounts accounts_ = auth::Accounts::open(database_, nullptr, "tovra-local").value();
    std::string uid_;
};

TEST_F(SeedCompanyTest, TheDemoCompanyHasEveryKindOfResourceWithTheShapesTheWorkspaceReads) {
    const auto profiles = list("company-profiles");
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0]["timeZone"], "America/New_York");
    EXPECT_EQ(profiles[0]["commerce"]["currency"], "USD");
    EXPECT_EQ(profiles[1]["commerce"]["currency"], "CAD");
    for (const auto& profile : profiles) EXPECT_EQ(profile["ownerUserId"], uid_);
    const auto areas = list("company-profiles/cp-hudson-crown/areas");
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(areas[0]["paths"].is_object());
    EXPECT_GE(areas[0]["paths"]["0"].size(), 3u);

    const auto vehicle_types = list("vehicle-types");
    ASSERT_GE(vehicle_types.size(), 3u);
    for (const auto& type : vehicle_types) {
        const auto& rates = type["rates"];
        EXPECT_EQ(rates["hourly"].size(), 12u) << type["type"];
        EXPECT_TRUE(rates["distance"].back()["remaining"].get<bool>()) << type["type"];
        EXPECT_TRUE(rates["miniumRate"].is_number() && rates["base"]["price"].is_number())
            << type["type"];
        for (const char* extra : {"childSeat", "accessible", "meetAndGreet", "petFriendly"}) {
            EXPECT_TRUE(rates["extras"][extra].contains("enabled")) << extra;
        }
    }
    EXPECT_EQ(vehicle_types[0]["base"], "g-sedan");

    for (const auto& fence : list("geofences")) {
        EXPECT_TRUE(fence["path"].is_array() && fence["path"][0].contains("lat")) << fence["code"];
        EXPECT_EQ(fence["paths"][0]["points"], fence["path"]) << fence["code"];
    }
    EXPECT_GE(list("geofences").size(), 5u);
    for (const auto& vehicle : list("fleet")) {
        EXPECT_EQ(vehicle["documents"].size(), 5u);
        EXPECT_FALSE(vehicle["mainInfo"]["plate"].get<std::string>().empty());
    }
    for (const char* collection :
         {"service-types", "add-ons", "taxes", "bonuses", "overrides", "communities"}) {
        EXPECT_FALSE(list(collection).empty()) << collection;
    }
    for (const auto& merchant : list("merchant-accounts"))
        EXPECT_FALSE(merchant.contains("secret"));

    const auto clients = list("clients");
    EXPECT_GE(clients.size(), 60u);
    EXPECT_EQ(engine_->list("users/" + uid_ + "/clients/client-001/passengers").size(), 1u);

    int drivers = 0, dispatchers = 0;
    for (const auto& linked : list("linked-users")) {
        (linked["role"] == "driver" ? drivers : dispatchers) += 1;
        auto account = accounts_.find_by_uid(linked["uid"].get<std::string>());
        ASSERT_TRUE(account && *account) << linked["uid"];
        EXPECT_EQ((*account)->custom_claims["role"], linked["role"]);
        EXPECT_TRUE(engine_->find("users/" + linked["uid"].get<std::string>()) != nullptr);
    }
    EXPECT_GE(drivers, 3);
    EXPECT_GE(dispatchers, 1);
}

}  // namespace
}  // namespace lc::cli
