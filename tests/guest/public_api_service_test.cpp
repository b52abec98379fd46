/*
 * Drives the public listings and vacancy-subscription calls against a fixture HTTP server that
 * plays canned replies, then checks both what was sent and what came back. Replies are registered
 * by method and path before the call that needs them, and runTask turns each asynchronous call
 * into a plain result or exception. Request bodies come from static builders on PublicApiService,
 * so a test can inspect them directly through FormBody or as the server recorded them.
 */
#include "foundation/registry.h"
#include "foundation/storage/local_store.h"
#include "guest/api/public_api_service.h"
#include "guest/controllers/guest_listings_controller.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The paths are spelled out here instead of being taken from the service, so an endpoint changed
// there fails these tests.
const QString kListings = "/api/public/available-houses";
const QString kOptions = "/api/public/available-houses/filter-options";
const QString kRequest = "/api/public/available-houses/vacancy-subscriptions/request-unsubscribe";
const QString kConfirm = "/api/public/available-houses/vacancy-subscriptions/confirm-unsubscribe";
const QString kSubscribe = "/api/public/available-houses/vacancy-subscriptions";

} // namespace

TEST(PublicApiService, ListingQueryOfNoChoiceIsTheDefaultSortAlone)
{
    FixtureHttpServer server;
    server.on("GET", kListings, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"data": []}})")));
    server.on("GET", kOptions, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {}})")));
    // The controller is given no service, so the one aimed at the fixture server has to be
    // registered before the controller is used.
    Registry::instance().putPermanent(new PublicApiService(HttpHelper(server.baseUrl())));
    GuestListingsController controller;
    runTask(controller.loadListings());
    // Loading listings must not fetch the filter options as well, though that route would answer.
    // Stopping here on a mismatch keeps the query check below tied to the listings request.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("sort_by=rent_asc"));

    // Typed bounds go trimmed, blanks not at all; the place in the table's spelling; a
    // value that looks like more of the query stays one value.
    controller.setSelectedCounty(QStringLiteral("  muranga "));
    // Place matching ignores case, repeated spaces and the kind of apostrophe: this input becomes
    // "Archer's Post", and "muranga" above even gains its missing apostrophe.
    controller.setSelectedCity(QStringLiteral("Archer\u2019s  post"));
    controller.setMinRentText(QStringLiteral(" 5000 "));
    controller.setMaxRentText(QStringLiteral("   "));
    // The ampersand has to be escaped on the way out; sent raw, the server would read
    // max_deposit=5000 and a second city.
    controller.setMaxDepositText(QStringLiteral("5000&city=x"));
    controller.setSelectedUnitType(QStringLiteral(" shop "));
    // Text that is no number is still sent as typed, leaving the refusal to the server.
    controller.setMinBedroomsText(QStringLiteral("abc"));
    runTask(controller.loadListings());
    const RecordedRequest r = server.lastRequest();
    // A list of pairs makes the order count too: city comes before county although county was set
    // first. The blank max rent has no entry.
    const QList<QPair<QString, QString>> expected{{"sort_by", "rent_asc"},   {"city", "Archer's Post"},
                                                  {"county", "Murang'a"},    {"unit_type", "shop"},
                                                  {"min_rent", "5000"},      {"max_deposit", "5000&city=x"},
                                                  {"min_bedrooms", "abc"}};
    EXPECT_EQ(r.query, expected);

    // A town the table does not know goes trimmed with a plain apostrophe.
    controller.setSelectedCity(QStringLiteral(" Kwa Mama\u2019s "));
    // Index 1 is the city because sort_by comes first. The query is built from the current fields,
    // so no request is needed.
    EXPECT_EQ(controller.listingQuery().at(1), (QPair<QString, QVariant>{"city", QStringLiteral("Kwa Mama's")}));
}

TEST(PublicApiService, DataMissingOrEmptyIsNoListingsAndDataOfAnotherKindFails)
{
    FixtureHttpServer server;
    PublicApiService api(HttpHelper(server.baseUrl()));
    // Registering the same method and path again has to replace the earlier reply; the steps of
    // this test depend on that.
    server.on("GET", kListings, FixtureResponse::json(200, QByteArray(R"({"success": true})")));
    EXPECT_TRUE(runTask(api.getAvailableListings({})).isEmpty());
    server.on("GET", kListings, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": null})")));
    EXPECT_TRUE(runTask(api.getAvailableListings({})).isEmpty());
    // A list where an object belongs must throw, so that a malformed reply is not mistaken for
    // having no houses.
    server.on("GET", kListings, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": [1, 2]})")));
    EXPECT_ANY_THROW(runTask(api.getAvailableListings({})));
    server.on("GET", kListings, FixtureResponse::json(422, QByteArray(R"({"success": false, "message": "min_rent must be a number"})")));
    // Unlike EXPECT_ANY_THROW, this also requires the exception to derive from std::exception.
    try {
        runTask(api.getAvailableListings({}));
        FAIL() << "a refusal reaches the caller";
    } catch (const std::exception&) {
        SUCCEED();
    }

    server.on("POST", kConfirm, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {}})")));
    EXPECT_TRUE(runTask(api.confirmUnsubscribe(PublicApiService::confirmUnsubscribeBody("a@b.co", "123456"))).isEmpty());
    server.on("POST", kConfirm, FixtureResponse::json(200, QByteArray(R"({"success": true})")));
    EXPECT_TRUE(runTask(api.confirmUnsubscribe(PublicApiService::confirmUnsubscribeBody("a@b.co", "123456"))).isEmpty());
    // An absent subscriptions key means no rows, but one holding an object instead of an array is
    // an error.
    server.on("POST", kConfirm, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"subscriptions": {"id": 1}}})")));
    EXPECT_ANY_THROW(runTask(api.confirmUnsubscribe(PublicApiService::confirmUnsubscribeBody("a@b.co", "123456"))));
    // Entries that are not objects are dropped without failing the rest: of these two, the 7 goes
    // and one row remains.
    server.on("POST", kConfirm,
              FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"subscriptions": [{"id": 4, "county": "Nairobi"}, 7]}})")));
    const QList<QVariantMap> rows = runTask(api.confirmUnsubscribe(PublicApiService::confirmUnsubscribeBody("a@b.co", "123456")));
    // ASSERT, since first() must not be called on an empty list.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("county").toString(), "Nairobi");
}

TEST(PublicApiService, UnsubscribeBodiesCarryTheContactUnderOneKey)
{
    FixtureHttpServer server;
    server.on("POST", kRequest, FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"target": "s***@x.com", "channel": "email"}})")));
    PublicApiService api(HttpHelper(server.baseUrl()));
    const QVariantMap reply = runTask(api.requestUnsubscribe(PublicApiService::requestUnsubscribeBody("  Sub@Example.com ", false)));
    EXPECT_EQ(reply.value("target").toString(), "s***@x.com");
    // Comparing the whole body also proves that isResend is left out when false and that no empty
    // phone key is sent.
    EXPECT_EQ(server.lastRequest().jsonBody(), (QJsonObject{{"email", "Sub@Example.com"}}));
    // Only the outer spaces are trimmed; the one inside the number stays.
    runTask(api.requestUnsubscribe(PublicApiService::requestUnsubscribeBody(" 0712 345678 ", true)));
    EXPECT_EQ(server.lastRequest().jsonBody(), (QJsonObject{{"phone", "0712 345678"}, {"isResend", true}}));
    // No flag names the kind of contact here, so its form alone selects the phone key.
    EXPECT_EQ(FormBody::keysOf(PublicApiService::executeUnsubscribeBody("254700000123", " 123456 ", {9, 4})),
              (QStringList{"phone", "code", "subscriptionIds"}));
    EXPECT_EQ(FormBody::toObject(PublicApiService::executeUnsubscribeBody("254700000123", " 123456 ", {9, 4})).value("code"), "123456");
}

TEST(PublicApiService, SubscriptionBodyHasTheTenKeysInOrderWithNulls)
{
    FixtureHttpServer server;
    server.on("POST", kSubscribe, FixtureResponse::json(201, QByteArray(R"({"success": true, "message": "ok", "data": null})")));
    PublicApiService api(HttpHelper(server.baseUrl()));
    VacancySubscriptionRequest sms;
    sms.email = QStringLiteral("typed@example.com");
    sms.phone = QStringLiteral(" 0712345678 ");
    sms.notificationChannel = QStringLiteral("sms");
    sms.minBedrooms = 2;
    runTask(api.subscribeToVacancy(PublicApiService::subscriptionBody(sms)));
    const QByteArray sent = server.lastRequest().body;
    const QJsonObject body = QJsonDocument::fromJson(sent).object();
    // Order is checked on the builder's output because QJsonObject sorts its keys and would lose
    // it.
    EXPECT_EQ(FormBody::keysOf(PublicApiService::subscriptionBody(sms)),
              (QStringList{"propertyId", "unitId", "county", "city", "unitType", "minBedrooms", "subscriberName", "email", "phone",
                           "notificationChannel"}));
    // The email was filled in, but the sms channel turns it into null. isNull() is false for an
    // absent key, so this also proves the key was sent.
    EXPECT_TRUE(body.value("email").isNull());
    EXPECT_EQ(body.value("phone"), "0712345678");
    // A name never set goes out as an empty string, not as null like the property id.
    EXPECT_EQ(body.value("subscriberName"), "");
    EXPECT_EQ(body.value("minBedrooms"), 2);
    EXPECT_TRUE(body.value("propertyId").isNull());
    // The copy keeps the typed email and the padded phone, so changing the channel alone brings
    // the email back.
    VacancySubscriptionRequest both = sms;
    both.notificationChannel = QStringLiteral("both");
    both.county = QStringLiteral("Nairobi");
    both.propertyId = 12;
    const QJsonObject b = FormBody::toObject(PublicApiService::subscriptionBody(both));
    EXPECT_EQ(b.value("email"), "typed@example.com");
    EXPECT_EQ(b.value("phone"), "0712345678");
    EXPECT_EQ(b.value("county"), "Nairobi");
    EXPECT_EQ(b.value("propertyId"), 12);
}
