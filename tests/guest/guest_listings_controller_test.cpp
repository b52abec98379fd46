/*
 * Drives the guest listings controller against a scripted HTTP server and checks its rows, its
 * filters and the favourites it keeps in LocalStore. Some tests go through GuestBinding, which
 * creates the controller and starts its loads; the others register a service by hand and build the
 * controller directly, so that they decide when a load runs. Favourites are checked twice, in the
 * controller and in what the store holds, because the two must agree after each toggle. The
 * fixture empties the registry at the end, so no controller or service passes from one test to the
 * next.
 */
#include "foundation/registry.h"
#include "foundation/storage/local_store.h"
#include "guest/api/public_api_service.h"
#include "guest/controllers/guest_binding.h"
#include "guest/controllers/guest_listings_controller.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QString kListings = "/api/public/available-houses";
const QString kOptions = "/api/public/available-houses/filter-options";

// The property id is a QVariant so that tests can pass 12, "12" or 12.0 for the same listing. Unit
// ids must be numeric text, since toInt turns other text into 0: listing(12, {"7"}) holds one unit
// with id 7 and label "U7".
QVariantMap listing(const QVariant& propertyId, const QStringList& unitIds = {})
{
    QVariantList units;
    for (const QString& id : unitIds)
        units.append(QVariantMap{{"id", id.toInt()}, {"label", "U" + id}});
    return QVariantMap{{"property", QVariantMap{{"id", propertyId}, {"name", "Ruaka Gardens"}}},
                       {"availability", QVariantMap{{"units", units}}}};
}

// A stored value may come back as one plain string instead of a list, and is then read as a list
// of one. A missing value gives an empty list.
QStringList storedUnits()
{
    const QVariant v = LocalStore::instance().value("guest_favorite_units");
    return v.typeId() == QMetaType::QString ? QStringList{v.toString()} : v.toStringList();
}

// Text that is missing or does not parse gives an empty array, so an empty result alone does not
// prove that an empty list was written.
QJsonArray storedListings()
{
    return QJsonDocument::fromJson(LocalStore::instance().string("guest_favorite_listings").toUtf8()).array();
}

struct Fixture {
    FixtureHttpServer server;
    Fixture()
    {
        // The bare string between the two objects is not a listing and must be dropped, so this
        // reply loads as two rows. The property ids come once as a number and once as text.
        server.on("GET", kListings, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"data": [
            {"id": 3, "property": {"id": 3}}, "skipped", {"id": 5, "property": {"id": "5"}}]}})")));
        server.on("GET", kOptions, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"sort_options": []}})")));
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
    }
    // A destructor's body runs before the members are destroyed, so the registry is emptied while
    // the server still exists.
    ~Fixture() { Registry::instance().reset(); }
};

} // namespace

TEST(GuestListingsController, BindingMakesOneControllerWithAPermanentServiceAndStartsItsLoads)
{
    Fixture f;
    GuestBinding::dependencies();
    GuestListingsController* first = Registry::instance().tryFind<GuestListingsController>();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !first->isLoading() && first->listings().size() == 2; }));
    // The county marks this instance: a controller built anew by the second call would not have
    // it.
    first->setSelectedCounty("Nairobi");
    GuestBinding::dependencies();
    EXPECT_EQ(Registry::instance().tryFind<GuestListingsController>(), first);
    EXPECT_EQ(first->selectedCounty(), "Nairobi");
    EXPECT_EQ(&GuestBinding::service(), &first->apiService());
    // The two requests are the listings and the filter options from the first call.
    EXPECT_EQ(f.server.requestCount(), 2) << "a second entry loads nothing";
}

TEST(GuestListingsController, StoredFavouritesAreReadBeforeAnyToggle)
{
    Fixture f;
    QVariantMap stored = listing(12, {"7"});
    stored.insert("_is_explicit", true);
    LocalStore::instance().write("guest_favorite_listings",
                                 QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject::fromVariantMap(stored)}).toJson()));
    // "x" is not a numeric unit id, yet it must survive the toggle below, which rewrites
    // favourites.
    LocalStore::instance().write("guest_favorite_units", QStringList{"7", "x"});
    GuestBinding::dependencies();
    GuestListingsController& c = GuestBinding::controller();
    // A toggle right after start keeps what was stored.
    runTask(c.toggleFavorite(listing(40)));
    // The stored listing 12 and the newly liked 40 make two; a toggle that ran before the store
    // was read would have left 40 alone.
    EXPECT_EQ(storedListings().size(), 2);
    EXPECT_EQ(storedUnits(), (QStringList{"7", "x"}));
    EXPECT_TRUE(c.isFavorite(listing("12")));
}

TEST(GuestListingsController, BrokenStoredFavouritesStartEmpty)
{
    Fixture f;
    LocalStore::instance().write("guest_favorite_listings", QStringLiteral("{not json"));
    GuestBinding::dependencies();
    // Text that is not JSON counts as no favourites, and the binding still yields a working
    // controller.
    EXPECT_TRUE(GuestBinding::controller().favoriteListings().isEmpty());
}

TEST(GuestListingsController, FavouritesFollowTheListingAndItsUnits)
{
    Fixture f;
    // Registered before the controller is built, because GuestBinding, which otherwise supplies
    // the service, is not used here.
    Registry::instance().putPermanent(new PublicApiService(HttpHelper(f.server.baseUrl())));
    GuestListingsController c;
    const QVariantMap ruaka = listing(12, {"1", "2", "3"});
    // 12 and "12" are one listing.
    runTask(c.toggleFavorite(ruaka));
    EXPECT_TRUE(c.isFavorite(listing("12")));
    EXPECT_TRUE(c.isFavorite(listing(12.0)));
    // The flag separates a listing liked by its own heart from one that is kept just for its liked
    // units.
    EXPECT_EQ(storedListings().first().toObject().value("_is_explicit"), true);

    // Two liked units keep it when it is unliked; the last unit's unlike removes it.
    runTask(c.toggleUnitFavorite("1", ruaka));
    runTask(c.toggleUnitFavorite("2", ruaka));
    EXPECT_EQ(c.getLikedUnitsCountForProperty(ruaka), 2);
    runTask(c.toggleFavorite(ruaka));
    EXPECT_FALSE(c.isFavorite(ruaka));
    // An ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(c.favoriteListings().size(), 1);
    EXPECT_EQ(c.favoriteListings().first().toMap().value("_is_explicit"), false);
    // Unit "2" is still liked, so the entry has to stay until the next toggle.
    runTask(c.toggleUnitFavorite("1", ruaka));
    EXPECT_EQ(c.favoriteListings().size(), 1);
    runTask(c.toggleUnitFavorite("2", ruaka));
    EXPECT_TRUE(c.favoriteListings().isEmpty());
    EXPECT_TRUE(storedListings().isEmpty());
    EXPECT_TRUE(storedUnits().isEmpty());

    // A unit liked alone brings its listing in, not explicitly.
    runTask(c.toggleUnitFavorite("3", ruaka));
    EXPECT_FALSE(c.isFavorite(ruaka));
    EXPECT_EQ(c.favoriteListings().size(), 1);
    // Pressing the heart of such an entry makes it explicit, in its place.
    runTask(c.toggleFavorite(ruaka));
    EXPECT_TRUE(c.isFavorite(ruaka));
    // Still one entry: the existing one changes its flag and no second one is added.
    EXPECT_EQ(c.favoriteListings().size(), 1);

    // A key that is no unit id counts for nothing; a listing without an
    // identity is never a favourite, but its unit keys are still written.
    const QVariantMap nameless{{"availability", QVariantMap{{"units", QVariantList{QVariantMap{{"code", "C1"}}}}}}};
    runTask(c.toggleFavorite(nameless));
    EXPECT_FALSE(c.isFavorite(nameless));
    EXPECT_EQ(c.favoriteListings().size(), 1);
    runTask(c.toggleUnitFavorite("C1", nameless));
    EXPECT_TRUE(storedUnits().contains("C1"));
    // The stored key "C1" is not a numeric id, so it does not enter the count.
    EXPECT_EQ(c.getLikedUnitsCountForProperty(nameless), 0);
    // A property id that is not a number and a property that is not a map both give no identity,
    // instead of a made-up one such as 0.
    EXPECT_FALSE(GuestListingsController::listingId(QVariantMap{{"property", QVariantMap{{"id", "abc"}}}}).has_value());
    EXPECT_FALSE(GuestListingsController::listingId(QVariantMap{{"property", QVariantList{}}}).has_value());
}

TEST(GuestListingsController, OnlyTheNewestListingsReplyCountsAndFailuresKeepTheRows)
{
    Fixture f;
    Registry::instance().putPermanent(new PublicApiService(HttpHelper(f.server.baseUrl())));
    GuestListingsController c;
    runTask(c.loadListings());
    ASSERT_EQ(c.listings().size(), 2);
    // A slow older answer arriving after a newer one is dropped.
    FixtureResponse slow = FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"data": [{"id": 1, "property": {"id": 1}}]}})"));
    // The delay keeps the older reply back long enough for the newer load to finish first.
    slow.delayMs = 400;
    f.server.on("GET", kListings, slow);
    auto older = c.loadListings();
    // The second request must have reached the server before the route is changed, or it could be
    // given the newer answer. The first of the two counted is the plain load above.
    ASSERT_TRUE(f.server.waitForRequests(2));
    f.server.on("GET", kListings, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"data": []}})")));
    runTask(c.loadListings());
    // Runs the older load to its end, so its one row has had its chance to overwrite the empty
    // result. The task is moved because a coroutine task cannot be copied.
    runTask(std::move(older));
    EXPECT_TRUE(c.listings().isEmpty());
    EXPECT_FALSE(c.isLoading());

    f.server.on("GET", kListings, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"data": [{"property": {"id": 9}}]}})")));
    runTask(c.loadListings());
    f.server.on("GET", kListings, FixtureResponse::json(422, QByteArray(R"({"success": false, "message": "min_rent must be a number"})")));
    runTask(c.loadListings());
    EXPECT_EQ(c.errorMessage(), "min_rent must be a number");
    // The row from the last good load is still there beside the server's message.
    EXPECT_EQ(c.listings().size(), 1);
    // The options' failure stands beside loaded listings; only loadListings clears it.
    f.server.on("GET", kListings, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"data": [{"property": {"id": 9}}]}})")));
    runTask(c.loadListings());
    EXPECT_TRUE(c.errorMessage().isEmpty());
    f.server.on("GET", kOptions, FixtureResponse::json(500, QByteArray(R"({"success": false})")));
    runTask(c.loadFilterOptions());
    // This 500 carries no message of its own, so the text must come from the client side.
    EXPECT_FALSE(c.errorMessage().isEmpty());
    EXPECT_EQ(c.listings().size(), 1);
}

TEST(GuestListingsController, ResetEmptiesEveryChoiceThenLoadsOptionsBeforeListings)
{
    Fixture f;
    Registry::instance().putPermanent(new PublicApiService(HttpHelper(f.server.baseUrl())));
    GuestListingsController c;
    c.setSelectedCounty("Nairobi");
    EXPECT_FALSE(c.citiesForSelectedCounty().isEmpty());
    // A copy is sorted without regard to case and must equal the original, which shows that the
    // controller already hands out the towns in that order.
    QStringList sorted = c.citiesForSelectedCounty();
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(c.citiesForSelectedCounty(), sorted);
    EXPECT_EQ(c.listingQuery(), (QueryParams{{"sort_by", "rent_asc"}, {"county", "Nairobi"}}));
    c.setSelectedCity("Kasarani");
    c.setSortBy("rent_desc");
    // Fills the eight range texts through member pointers, so that one forgotten by the reset
    // would turn up in the query below.
    for (auto setter : {&GuestListingsController::setMinRentText, &GuestListingsController::setMaxRentText,
                        &GuestListingsController::setMinDepositText, &GuestListingsController::setMaxDepositText,
                        &GuestListingsController::setMinBedroomsText, &GuestListingsController::setMaxBedroomsText,
                        &GuestListingsController::setMinBathroomsText, &GuestListingsController::setMaxBathroomsText})
        (c.*setter)("3");
    c.setSelectedPropertyType("land");
    c.setSelectedUnitType("shop");
    // Forgets earlier requests, so the count and the positions below belong to the reset alone.
    f.server.clear();
    runTask(c.resetFilters());
    ASSERT_EQ(f.server.requestCount(), 2);
    EXPECT_EQ(f.server.requests().at(0).path, kOptions);
    EXPECT_EQ(f.server.requests().at(1).path, kListings);
    // The raw query is compared whole, so a single leftover filter would fail it. The sort order
    // is back at rent_asc after rent_desc was set above.
    EXPECT_EQ(f.server.requests().at(1).rawQuery, QByteArray("sort_by=rent_asc"));
    EXPECT_TRUE(c.citiesForSelectedCounty().isEmpty());
}
