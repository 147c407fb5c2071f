// `seed demo`, part of the reports: TLC-dispatched trips over the last four months carrying
// every member a report field reads, the marketplace operator's own account, and two commercial
// partners (and one booker) with approved applications and trips of their own.
#include "cli/seed_report_trips.hpp"

#include <fmt/format.h>

#include <array>

#include "api/reports/endpoints.hpp"
#include "api/reservations/numbers.hpp"
#include "api/reservations/tenant_data.hpp"
#include "cli/maintenance.hpp"
#include "try.hpp"

namespace lc::cli {

namespace {

using nlohmann::json;
namespace r = api::reservations;

// Seconds in a day; trip days are whole multiples of it counted back from now.
constexpr std::int64_t day_seconds = 86400;

// Deterministic choices: the same seeding day gives the same trips.
struct Dice {
    // The whole generator state: the same starting value always yields the same sequence of draws.
    std::uint64_t state;
    // A 64-bit linear congruential step. It returns the state's top 31 bits, because the low bits
    // of such a generator repeat in short cycles.
    std::uint64_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
    // An inclusive range: between(20, 75) takes next() modulo 56 and adds 20. high must not be
    // below low.
    int between(int low, int high) {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // Picks an element of a fixed-size array by the next draw modulo its size.
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[next() % N];
    }
};

// A fixed New York location: its address, its coordinates and the id stored as the place's
// reference.
struct Spot {
    const char* address;
    double lat, lng;
    const char* place_id;
};

constexpr std::array<Spot, 8> spots = {{
    {"350 5th Ave, New York, NY 10118, USA", 40.748441, -73.985664, "ChIJaXQRs6lZwokRY6EFpJnhNNE"},
    {"Terminal 4, JFK Airport, Queens, NY 11430, USA", 40.644100, -73.782300,
     "ChIJR0lA1VBmwokR8BGfSBOyT-w"},
    {"LaGuardia Airport Terminal B, Queens, NY 11371, USA", 40.774500, -73.871900,
     "ChIJ2fdHqc9fwokRgICTOk4nBQs"},
    {"5th Ave and 34th St, New York, NY, USA", 40.748400, -73.985700,
     "ChIJ6xkTNqhZwokRuYTO0Z4Y9bQ"},
    {"200 Central Park West, New York, NY 10024, USA", 40.781324, -73.973988,
     "ChIJCXoPsPRYwokRsV1MYnKBfaI"},
    {"Newark Liberty International Airport, Newark, NJ 07114, USA", 40.689500, -74.174500,
     "ChIJ7wzsxeFSwokRhvLXxTe087M"},
    {"1 World Trade Center, New York, NY 10007, USA", 40.712743, -74.013379,
     "ChIJy7cGfBlawokR5l2e93hbS9o"},
    {"Penn Station, 7th Ave @ W 32nd St, New York, NY", 40.750568, -73.993519,
     "ChIJhRwB-yFawokR5Phil-QQ3zM"},
}};

// Shapes a spot as a place object, putting the address under both formatted_address and
// description.
json place(const Spot& spot) {
    return {{"formatted_address", spot.address},
            {"description", spot.address},
            {"reference", spot.place_id},
            {"coordinates", {{"lat", spot.lat}, {"lng", spot.lng}}}};
}

// The account that owns the trips, plus the TLC base number and profile name copied into every
// trip.
struct Company {
    std::string uid;
    std::string base_number;
    std::string profile_name;
};

// Payment types cycled by trip index: trip 0 and trip 6 both get the first one.
const std::array<const char*, 6> methods = {
    "stripe", "cash", "check", "invoice", "paypal payflow pro", "paypal_payflow"};

// One finished TLC trip with its offers and job logs.
struct Trip {
    // The reservation document itself. offers and logs pair a document id with its body and are
    // written under the reservation.
    json record;
    std::vector<std::pair<std::string, json>> offers;
    std::vector<std::pair<std::string, json>> logs;
};

// Builds one completed, paid trip from the dice and the index. Draws happen in a fixed order:
// pickup spot, dropoff spot, minutes, base price, createdAt offset, miles, then the boarding
// delay. Reordering them changes every later value drawn from the same seed. The index drives the
// regular variations: congestion on two trips in three, the payment method, the vehicle type, a
// corporate client every fifth trip, a child seat, accessibility, an extra stop and a promo code.
Trip tlc_trip(Dice& dice, const Company& company, const json& statuses, std::int64_t pickup,
              int index) {
    const Spot& from = spots[dice.next() % spots.size()];
    const Spot* to_spot = &spots[dice.next() % spots.size()];
    // When both draws land on the same spot, the dropoff moves to the spot after the index.
    if (to_spot == &from) to_spot = &spots[(index + 1) % spots.size()];
    const Spot& to = *to_spot;
    const int minutes = dice.between(20, 75);
    // Whole dollars from 60 to 300.
    const double base_price = 60 + dice.between(0, 240);
    const bool congestion = index % 3 != 0;
    const double congestion_amount = congestion ? 2.75 : 0;
    const double tax = base_price * 0.08875;
    // The total is base plus congestion, 8.875% tax and a fixed 5. On trip 1 a base of 100 gives
    // 100 + 2.75 + 8.875 + 5 = 116.625. Trip 0 has no congestion, so the same base gives 113.875.
    const double total = base_price + congestion_amount + tax + 5;
    // An airport pickup is decided by the address text alone. It sets the job type, meet and
    // greet, and the flight members below.
    const bool airport_pickup =
        std::string_view(from.address).find("Airport") != std::string_view::npos;
    const std::string method = methods[index % methods.size()];

    Trip trip;
    // The status members hold the ids looked up by the caller; a status that lookup did not find
    // is stored as an empty string.
    json& rec = trip.record;
    // time is the UTC hour shifted by 19, which is UTC minus five, so a 14:00 UTC pickup reads
    // 09:00. date is the pickup minus three days, written as a string of seconds. duration is in
    // seconds on every fourth trip and in minutes on the others. The transaction datetime is in
    // milliseconds, ten minutes after the ride ends. Braced members are evaluated left to right,
    // which fixes the order of the two dice draws inside this record.
    rec = {
        {"day", pickup},
        {"time", fmt::format("{:02}:{:02}", (pickup / 3600 + 19) % 24, pickup / 60 % 60)},
        {"date", fmt::format("{}", pickup - 3 * day_seconds)},
        {"createdAt", pickup - dice.between(1, 10) * day_seconds},
        {"duration", index % 4 == 0 ? json(minutes * 60) : json(minutes)},
        {"pu", place(from)},
        {"do", place(to)},
        {"miles", 3.5 + dice.between(0, 250) / 10.0},
        {"reservationStatus", statuses.value("completed", "")},
        {"driverStatus", statuses.value("assigned", "")},
        {"tripStatus", statuses.value("dropped", "")},
        {"paymentStatus", statuses.value("paid", "")},
        {"jobType",
         {{"name", airport_pickup ? "From airport" : "Point to point"},
          {"jobTypeConstName", airport_pickup ? "FROM_AIRPORT" : "POINT_TO_POINT"}}},
        {"vehicleType",
         {{"type", index % 2 ? "Sedan" : "SUV"},
          {"description", index % 2 ? "Black sedan" : "Luxury SUV"}}},
        {"companyProfile",
         {{"name", company.profile_name},
          {"timeZone", "America/New_York"},
          {"saleTax", 8.875},
          {"creditCardFee", 3.5},
          {"licenses", {{{"name", "NYC TLC base"}, {"number", company.base_number}}}}}},
        {"dispatchingBaseSnapshot", {{"baseLicenseNumber", company.base_number}}},
        {"tlcAssignmentSnapshot",
         {{"driverTlcLicenseNumber", fmt::format("55{:05}", 10 + index % 7)},
          {"vehiclePlate", fmt::format("T{:06}C", 100 + index % 7)}}},
        {"client",
         {{"type", index % 5 == 0 ? "corporate" : "individual"},
          {"name", index % 5 == 0 ? "Hudson Media Group" : "Olivia"},
          {"lastName", index % 5 == 0 ? "" : "Bennett"},
          {"email", "olivia.bennett@example.com"},
          {"phone", "+1 212 555 0147"}}},
        {"passenger", {{"qty", 1 + index % 3}, {"luggage", index % 4}}},
        {"passengers",
         {{{"firstName", "Olivia"},
           {"lastName", "Bennett"},
           {"email", "olivia.bennett@example.com"},
           {"phone", "+1 212 555 0147"},
           {"default", true}}}},
        {"accessible", index % 7 == 0},
        {"childSeat", index % 5 == 1},
        {"meetAndGreet", airport_pickup},
        {"petFriendly", false},
        {"roundTrip", false},
        {"offerComment", "Wait at arrivals"},
        {"driverAmount", base_price * 0.7},
        {"generatedPrice", total},
        {"price", total},
        {"ratesPack",
         {{"price", total},
          {"roundedPrice", std::round(total * 100) / 100},
          {"tip", index % 2 ? 10 : 0},
          {"rates",
           {{"miniumRate", 55},
            {"stop", 15},
            {"waitingTime", 60},
            {"extras", {{"childSeat", {{"price", 12}}}, {"meetAndGreet", {{"price", 25}}}}}}},
          {"extras", {{"childSeat", index % 5 == 1}, {"meetAndGreet", airport_pickup}}},
          {"rateSpread",
           {{{"base", true}, {"milesQty", 10}, {"ratePerMile", 4.5}, {"rate", 45}},
            {{"base", false}, {"milesQty", 5}, {"ratePerMile", 3}, {"rate", 15}}}},
          {"stops", index % 4 == 1 ? json::array({place(spots[6])}) : json::array()},
          {"validOverrides",
           {{{"id", "ov-airport"},
             {"name", "JFK airport access fee"},
             {"type", "fixed"},
             {"value", 5},
             {"unitValue", 5}}}},
          {"validPromoCodes", index % 6 == 2 ? json::array({{{"name", "Spring"},
                                                             {"code", "SPRING10"},
                                                             {"type", "percentage"},
                                                             {"value", 10},
                                                             {"unitValue", -base_price * 0.1}}})
                                             : json::array()},
          {"addons", {{{"name", "Water"}, {"price", 2.5}, {"qty", 2}}}},
          {"taxes",
           {{{"id", "system:nys-congestion-surcharge"},
             {"name", "New York State Congestion Surcharge (System Default)"},
             {"type", "fixed"},
             {"value", 2.75},
             {"unitValue", congestion_amount},
             {"taxable", false}},
            {{"id", "tax-sales"},
             {"name", "Sales tax"},
             {"type", "percentage"},
             {"percentageType", "total"},
             {"value", 8.875},
             {"taxable", false}}}},
          {"subtotals",
           {{"afterRideDetails", base_price},
            {"afterAddonsTaxable", base_price + 5},
            {"afterSaleTaxUnit", tax},
            {"creditCardFeeUnitTaxable", 0},
            {"creditCardFeeUnitNoTaxable", total * 0.035},
            {"stops", index % 4 == 1 ? 15 : 0},
            {"waitingTimeMinutesTotal", index % 3 * 5},
            {"waitingTimePriceTotal", index % 3 * 5.0},
            {"onBaseTaxList",
             {{{"name", "Black car fund"},
               {"value", 2.5},
               {"type", "percentage"},
               {"percentageType", "base"},
               {"taxable", false}}}}}}}},
        {"transactions",
         {{{"id", fmt::format("txn-{}-1", index)},
           {"transactionId", fmt::format("ch_{:08}", 7000 + index)},
           {"type", method},
           {"status", "SUCCESS"},
           {"amount", std::round(total * 100) / 100},
           {"datetime", (pickup + minutes * 60 + 600) * 1000}}}},
    };
    // Airport pickups get a fixed flight, numbered 100 plus the index.
    if (airport_pickup) {
        rec["flightIata"] = "AA";
        rec["flightIcao"] = "AAL";
        rec["flightNumber"] = 100 + index;
        rec["flightAirline"] = "American Airlines";
        rec["flightPack"] = {
            {"schedule",
             {{"origin", {{"code_iata", "LAX"}, {"code_icao", "KLAX"}}},
              {"destination", {{"code_iata", "JFK"}, {"code_icao", "KJFK"}}}}},
            {"originAirport",
             {{"name", "Los Angeles International"}, {"city", "Los Angeles"}, {"country", "US"}}},
            {"destinationAirport",
             {{"name", "John F Kennedy International"}, {"city", "New York"}, {"country", "US"}}}};
    }
    // Each trip gets one selected driver offer with the assigned status and a timeline entry two
    // days before pickup. Its TLC number and plate match tlcAssignmentSnapshot, because both come
    // from the index modulo 7.
    const std::string assigned = statuses.value("assigned", "");
    trip.offers.emplace_back(
        "offer-" + std::to_string(index),
        json{{"status", assigned},
             {"selected", true},
             {"role", "driver"},
             {"subrole", "owner"},
             {"general", {{"name", "Dana"}, {"lastname", "Driver"}}},
             {"email", "driver@tovra.local"},
             {"phones", {"+1 917 555 0199"}},
             {"dmv", {{"number", "D1234567"}, {"expiration", "2027-05-31"}}},
             {"tlc",
              {{"number", fmt::format("55{:05}", 10 + index % 7)},
               {"check",
                {{"license_number", fmt::format("55{:05}", 10 + index % 7)},
                 {"name", "DANA DRIVER"},
                 {"type", "MEDALLION"},
                 {"expiration_date", "2027-01-15"},
                 {"wheelchair_accessible_trained", index % 2 == 0}}}}},
             {"requestedVehicle",
              {{"mainInfo", {{"plate", fmt::format("T{:06}C", 100 + index % 7)}}}}},
             {"companyProfile", {{"licenses", {{{"name", "TLC"}, {"number", "B02510"}}}}}},
             {"timeline", {{{"status", assigned}, {"timestamp", pickup - 2 * day_seconds}}}},
             {"timestamp", pickup - 2 * day_seconds}});
    // Job logs: on location, on board, dropped off; every fifth trip lacks the dropoff event.
    const std::int64_t on_board = pickup + dice.between(0, 9) * 60;
    // On location is logged five minutes before pickup, and on board in whole minutes up to nine
    // after it.
    trip.logs.push_back({"log-on-location",
                         {{"tripStatus", statuses.value("on_location", "")},
                          {"status", "on_location"},
                          {"unixTimestamp", pickup - 300},
                          {"createdAt", pickup - 300},
                          {"locationName", from.address}}});
    // This log and the dropoff log carry literal tripStatus ids, not ones from statuses.
    trip.logs.push_back(
        {"log-on-board",
         {{"tripStatus", "GyMszTAcBIYXgbsv3eLQ"},
          {"type", "Passenger on board"},
          {"unixTimestamp", on_board},
          {"createdAt", on_board},
          {"actualLocation", {{"name", from.address}, {"lat", from.lat}, {"lng", from.lng}}}}});
    // Indexes 4, 9, 14 and so on skip this log. On the other trips the dropoff comes the trip's
    // minutes after boarding.
    if (index % 5 != 4) {
        const std::int64_t dropped = on_board + minutes * 60;
        trip.logs.push_back({"log-dropped-off",
                             {{"tripStatus", "EjzXPazPlo7b2WO1LvdH"},
                              {"type", "Dropped off"},
                              {"unixTimestamp", dropped},
                              {"createdAt", dropped},
                              {"actualLocationName", to.address},
                              {"actualLocation",
                               {{"formatted_address", to.address},
                                {"coordinates", {{"lat", to.lat}, {"lng", to.lng}}}}}}});
    }
    return trip;
}

// Builds count trips for one company and writes them, with their offers and job logs, in one
// commit. Trip n is dated first_days_back + n × spacing_days days back, so 40 trips spaced 3 apart
// run from 1 to 118 days back. extra overwrites the record's top-level members. When assigned is
// false, the driver assignment is stripped.
tl::expected<void, std::string> write_trips(store::Database& database, firestore::Engine& engine,
                                            const Company& company, const json& statuses,
                                            std::int64_t now, int count, int spacing_days,
                                            const json& extra, int first_days_back = 1,
                                            bool assigned = true) {
    // Seeds from the day number and the hash of the company uid, so rerunning on the same day
    // repeats each company's trips and the uid separates companies.
    Dice dice{static_cast<std::uint64_t>(now / day_seconds) * 31 +
              std::hash<std::string>{}(company.uid)};
    std::vector<firestore::Write> writes;
    for (int index = 0; index < count; ++index) {
        // Midnight UTC of the trip's day, counted back in whole days from today.
        const std::int64_t day =
            (now / day_seconds - first_days_back - index * spacing_days) * day_seconds;
        // Half-hour steps from 14:00 UTC give 29 slots, the last at 04:00 UTC the next day.
        const std::int64_t pickup =
            day + 14 * 3600 + dice.between(0, 28) * 1800;  // 09:00-23:00 New York
        Trip trip = tlc_trip(dice, company, statuses, pickup, index);
        trip.record.update(extra);
        if (!assigned) {
            // Never assigned: no driver licence and no plate, which the TLC file refuses.
            trip.record.erase("tlcAssignmentSnapshot");
            trip.offers.clear();
        }
        // Each trip takes the company's next readable number before its writes are queued, so the
        // numbers follow index order. A failure here returns before this call commits anything.
        auto number = TRY(r::next_reservation_number(database, company.uid));
        trip.record["readableId"] = number;
        trip.record["userReservationTenantUid"] = company.uid;
        trip.record["ownerUserId"] = company.uid;
        // A new document id per trip. The offers and job logs go into subcollections under that
        // path; the record and the logs are converted with reservation_fields, the offers with
        // plain_to_fields.
        const std::string path = r::reservation_path(company.uid, new_document_id());
        writes.push_back(firestore::set_write(path, r::reservation_fields(trip.record)));
        for (auto& [id, offer] : trip.offers)
            writes.push_back(
                firestore::set_write(path + "/offers/" + id, firestore::plain_to_fields(offer)));
        for (auto& [id, log] : trip.logs)
            writes.push_back(
                firestore::set_write(path + "/job-logs/" + id, r::reservation_fields(log)));
    }
    // A single commit for every trip of this call; if it fails, none of them are written.
    auto committed = engine.commit(std::move(writes), firestore::Caller::server_side());
    if (!committed)
        return tl::unexpected(
            fmt::format("Unable to write the report trips: {}", committed.error().message));
    return {};
}

// Creates a company-admin account with a fresh code and a generated password, writes its users
// document and returns the uid. The password is not returned.
tl::expected<std::string, std::string> company_account(firestore::Engine& engine,
                                                       auth::Accounts& accounts,
                                                       const std::string& email,
                                                       const std::string& display_name) {
    const std::string code = generate_account_code();
    auto account = TRY(accounts.create(
        email, generate_password(), display_name, true,
        {{"role", "company-admin"}, {"activeRole", "company-admin"}, {"code", code}}));
    TRY(write_documents(engine, {{"users/" + account.uid, account_document(account, "company-admin",
                                                                           code, std::nullopt)}}));
    return account.uid;
}

}  // namespace

// Writes the demo company's trips, then creates the operator account and three partner accounts,
// each with trips of its own. Each step commits on its own, so an error stops the seed but leaves
// the earlier steps written.
tl::expected<void, std::string> seed_report_trips(store::Database& database,
                                                  firestore::Engine& engine,
                                                  auth::Accounts& accounts,
                                                  const std::string& company_uid,
                                                  std::int64_t now_seconds) {
    // Each status id is looked up by name once and reused for every trip below.
    const json statuses = {
        {"completed", r::status_id(engine, "reservation", {"Completed"}).value_or("")},
        {"assigned", r::status_id(engine, "driver", {"Assigned"}).value_or("")},
        {"dropped", r::status_id(engine, "trip", {"Dropped off"}).value_or("")},
        {"on_location", r::status_id(engine, "trip", {"On location"}).value_or("")},
        {"paid", r::status_id(engine, "payment", {"Paid"}).value_or("")},
    };
    // The demo company's own TLC trips: one every third day over the last four months.
    if (auto written = write_trips(database, engine, {company_uid, "B03404", "Tovra Manhattan"},
                                   statuses, now_seconds, 40, 3, json::object());
        !written)
        return written;

    // Two trips of five months ago whose driver was never recorded: a period the TLC file blocks.
    if (auto written = write_trips(database, engine, {company_uid, "B03404", "Tovra Manhattan"},
                                   statuses, now_seconds, 2, 1, json::object(), 150, false);
        !written)
        return written;

    // The operator's account (its password is set with `accounts set-password`).
    auto operator_uid = TRY(company_account(
        engine, accounts, api::reports::operator_review_address(), "Stelvo Operations"));
    // The operator gets twelve weekly trips, from 1 to 78 days back, under base B00001.
    if (auto written = write_trips(database, engine, {operator_uid, "B00001", "Stelvo Black Car"},
                                   statuses, now_seconds, 12, 7, json::object());
        !written)
        return written;

    // One partner to seed: its e-mail, its display name, and whether it applies as a company or as
    // a driver booker.
    struct Partner {
        const char* email;
        const char* name;
        const char* type;
    };
    for (const Partner& partner :
         {Partner{"partner.hudson@tovra.local", "Hudson Executive Cars", "commercial_partner"},
          Partner{"partner.brooklyn@tovra.local", "Brooklyn Limo Works", "commercial_partner"},
          Partner{"booker.sam@tovra.local", "Sam Booker", "driver_booking"}}) {
        auto uid = TRY(company_account(engine, accounts, partner.email, partner.name));
        const bool booker = std::string_view(partner.type) == "driver_booking";
        // The profile id uses the first eight characters of the uid; the application's document
        // name uses the same prefix.
        const std::string profile_id = "cp-" + uid.substr(0, 8);
        // Every application is approved and dated ninety days back. A booker is recorded as the
        // driver, a company by its profile id and name.
        json application = {{"status", "approved"},
                            {"applicantName", partner.name},
                            {"ownerEmail", partner.email},
                            {"ownerUid", uid},
                            {"submittedAt", now_seconds - 90 * day_seconds}};
        if (booker) {
            application.update({{"applicationType", "driver_booking"},
                                {"driverUid", uid},
                                {"driverEmail", partner.email}});
        } else {
            application.update({{"applicationType", "company"},
                                {"companyProfileId", profile_id},
                                {"companyProfileName", partner.name}});
        }
        // The application goes under the partner's own users document, in the reports'
        // applications collection.
        if (auto written = write_documents(
                engine, {{fmt::format("users/{}/{}/app-{}", uid,
                                      api::reports::applications_collection, uid.substr(0, 8)),
                          application}});
            !written)
            return written;
        // Booker trips name the booker's uid as the auto-booking requester. The other partners get
        // an empty object, so nothing is merged into their trips.
        const json extra =
            booker ? json{{"autoBookingRequest", {{"requestedByBookerUid", uid}}}} : json::object();
        // Eight trips per partner, nine days apart, from 1 to 64 days back, under the partner's
        // own uid and base B00001.
        if (auto written = write_trips(database, engine, {uid, "B00001", partner.name}, statuses,
                                       now_seconds, 8, 9, extra);
            !written)
            return written;
    }
    return {};
}

}  // namespace lc::cli
