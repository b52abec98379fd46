/*
 * Checks LookupsApiService against a fixture HTTP server: which GET path and query a look-up
 * sends, and how it reads the reply. One table runs a request per case and compares it with what
 * the server recorded. Further tables feed well-formed and odd JSON bodies to the look-ups,
 * because these differ in strictness: a shape that makes one fail is an empty list to another. The
 * last test covers the shared instance kept in the Registry and resets that registry before and
 * after.
 */
#include "foundation/app_exception.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/registry.h"
#include "foundation/strict_json.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Q = QList<QPair<QString, QString>>;

struct LookupCallCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores.
    const char* name;
    std::function<void(LookupsApiService&)> call;
    const char* path;
    // Pairs in the order they must be sent, decoded. The list comparison is sensitive to order:
    // the dropdown flag comes first, then the status, then the search.
    Q query;
};

class LookupRequestTest : public ::testing::TestWithParam<LookupCallCase> {};

TEST_P(LookupRequestTest, SendsItsPathAndQuery)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    // Answers whatever path is asked, so a wrong path still gets a reply and shows up as a
    // mismatch below, with the path that was really sent.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true})")); });
    LookupsApiService api{HttpHelper(server.baseUrl())};
    c.call(api);
    // Exactly one request per look-up; a second one, such as a retry or an extra page, would fail
    // here before the details are compared.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.query, c.query);
}

// The cases pin how each look-up treats its search text. Properties send " Ki " with its blanks,
// while tenants and landlords turn "  Ach  " into "Ach" and leave out a text of blanks altogether.
// An empty status is left out too. The search "a+b&c=d" must arrive as one value, which it does
// only if its reserved characters were encoded in the URL. Vendors ask for the active ones without
// being told to.
INSTANTIATE_TEST_SUITE_P(
    Lookups, LookupRequestTest,
    ::testing::Values(
        LookupCallCase{"properties", [](auto& a) { runTask(a.properties(QString(" Ki "), QString("active"))); },
                       "/api/agent/properties", Q{{"dropdown", "true"}, {"status", "active"}, {"search", " Ki "}}},
        LookupCallCase{"propertiesBare", [](auto& a) { runTask(a.properties()); }, "/api/agent/properties",
                       Q{{"dropdown", "true"}}},
        LookupCallCase{"propertyUnits", [](auto& a) { runTask(a.propertyUnits("7")); }, "/api/agent/properties/7/units",
                       Q{{"dropdown", "true"}}},
        LookupCallCase{"vacantUnits", [](auto& a) { runTask(a.vacantUnits("12")); },
                       "/api/agent/properties/12/unoccupied-units", Q{{"dropdown", "true"}}},
        LookupCallCase{"propertiesWithVacantUnits", [](auto& a) { runTask(a.propertiesWithVacantUnits()); },
                       "/api/agent/properties/unoccupied", Q{{"dropdown", "true"}}},
        LookupCallCase{"tenantsTrimmed", [](auto& a) { runTask(a.tenants(QString("  Ach  "), QString("active"))); },
                       "/api/agent/tenants", Q{{"dropdown", "true"}, {"status", "active"}, {"search", "Ach"}}},
        LookupCallCase{"tenantsBlanksLeftOut", [](auto& a) { runTask(a.tenants(QString("   "), QString(""))); },
                       "/api/agent/tenants", Q{{"dropdown", "true"}}},
        LookupCallCase{"tenantsBare", [](auto& a) { runTask(a.tenants()); }, "/api/agent/tenants", Q{{"dropdown", "true"}}},
        LookupCallCase{"landlordsBare", [](auto& a) { runTask(a.landlords()); }, "/api/agent/landlords",
                       Q{{"forDropdowns", "true"}}},
        LookupCallCase{"landlordsBlankSearch", [](auto& a) { runTask(a.landlords(QString("   "))); },
                       "/api/agent/landlords", Q{{"forDropdowns", "true"}}},
        LookupCallCase{"landlordsEmptyStatus", [](auto& a) { runTask(a.landlords(std::nullopt, QString(""))); },
                       "/api/agent/landlords", Q{{"forDropdowns", "true"}}},
        LookupCallCase{"landlordsTrimmed", [](auto& a) { runTask(a.landlords(QString("  Wanjiku  "))); },
                       "/api/agent/landlords", Q{{"forDropdowns", "true"}, {"search", "Wanjiku"}}},
        LookupCallCase{"landlordsReservedCharacters", [](auto& a) { runTask(a.landlords(QString("a+b&c=d"))); },
                       "/api/agent/landlords", Q{{"forDropdowns", "true"}, {"search", "a+b&c=d"}}},
        LookupCallCase{"landlordsStatusAndSearch", [](auto& a) { runTask(a.landlords(QString(" Otieno"), QString("active"))); },
                       "/api/agent/landlords", Q{{"forDropdowns", "true"}, {"status", "active"}, {"search", "Otieno"}}},
        // The broadcast and chat pickers leave out only an empty text.
        LookupCallCase{"landlordsAsTyped",
                       [](auto& a) { runTask(a.landlords(QString("  "), std::nullopt, LookupsApiService::Search::AsTyped)); },
                       "/api/agent/landlords", Q{{"forDropdowns", "true"}, {"search", "  "}}},
        LookupCallCase{"landlordsAsTypedEmpty",
                       [](auto& a) { runTask(a.landlords(QString(""), std::nullopt, LookupsApiService::Search::AsTyped)); },
                       "/api/agent/landlords", Q{{"forDropdowns", "true"}}},
        LookupCallCase{"banks", [](auto& a) { runTask(a.banks()); }, "/api/agent/banking/banks", Q{{"forDropdown", "true"}}},
        LookupCallCase{"bankAccounts", [](auto& a) { runTask(a.bankAccounts(9)); }, "/api/agent/banking/banks/9/accounts",
                       Q{{"forDropdown", "true"}}},
        LookupCallCase{"vendors", [](auto& a) { runTask(a.vendors(QString("x y"))); }, "/api/agent/maintenance/vendors",
                       Q{{"forDropdowns", "true"}, {"status", "active"}, {"search", "x y"}}},
        LookupCallCase{"staff", [](auto& a) { runTask(a.staff()); }, "/api/agent/staff", Q{{"dropdown", "true"}}},
        LookupCallCase{"staffSearch", [](auto& a) { runTask(a.staff(QString("ann"))); }, "/api/agent/staff",
                       Q{{"dropdown", "true"}, {"search", "ann"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The row count a look-up answers for a body, or -1 when it fails.
using Count = std::function<int(LookupsApiService&)>;

// Starts a server of its own for each body, with the reply registered for the one path given, so
// nothing carries over between cases.
int countOf(const QByteArray& body, const char* path, const Count& count)
{
    FixtureHttpServer server;
    server.on("GET", path, FixtureResponse::json(200, body));
    LookupsApiService api{HttpHelper(server.baseUrl())};
    // Any exception counts as a failed look-up. The -1 keeps a failure apart from an empty list,
    // which gives 0.
    try {
        return count(api);
    } catch (...) {
        return -1;
    }
}

// One reply body with the outcome expected from each group of property look-ups, since the same
// body can be a failure for one and an empty list for another.
struct ShapeCase {
    const char* body;
    int properties;   // the property pick-list: -1 fails
    int vacant;       // the vacant-unit lists: -1 fails
    int units;        // a property's units: -1 fails
};

TEST(Lookups, PropertyListsFollowTheirRules)
{
    // The second row has the text "true" as its success: the pick-list and the vacant lists want a
    // real boolean and give 0, but the units look-up still reads its one row. The fifth row has an
    // object where the list belongs: the vacant lists give 0 and the other two fail. A list
    // directly under data fails for all of them, even an empty one.
    const ShapeCase cases[] = {
        {R"({"success": true, "data": {"data": [{"id": 1}, {"id": 2}]}})", 2, 2, 2},
        {R"({"success": "true", "data": {"data": [{"id": 1}]}})", 0, 0, 1},
        {R"({"success": true})", 0, 0, 0},
        {R"({"success": true, "data": {}})", 0, 0, 0},
        {R"({"success": true, "data": {"data": {"id": 1}}})", -1, 0, -1},
        {R"({"success": true, "data": [1]})", -1, -1, -1},
        {R"({"success": true, "data": []})", -1, -1, -1},
        {R"({"success": true, "data": {"properties": [{"id": 1}]}})", 0, 0, 0},
    };
    for (const ShapeCase& c : cases) {
        const QByteArray body(c.body);
        EXPECT_EQ(countOf(body, "/api/agent/properties", [](auto& a) { return int(runTask(a.properties()).size()); }),
                  c.properties) << c.body;
        EXPECT_EQ(countOf(body, "/api/agent/properties/3/unoccupied-units",
                          [](auto& a) { return int(runTask(a.vacantUnits("3")).size()); }), c.vacant) << c.body;
        // Both vacant look-ups are held to the same expected count, so a change to the reading of
        // one must be made to the other as well.
        EXPECT_EQ(countOf(body, "/api/agent/properties/unoccupied",
                          [](auto& a) { return int(runTask(a.propertiesWithVacantUnits()).size()); }), c.vacant) << c.body;
        EXPECT_EQ(countOf(body, "/api/agent/properties/3/units",
                          [](auto& a) { return int(runTask(a.propertyUnits("3")).size()); }), c.units) << c.body;
    }
}

TEST(Lookups, PropertyIdsThatAreNoSegmentSendNothing)
{
    FixtureHttpServer server;
    LookupsApiService api{HttpHelper(server.baseUrl())};
    // An empty id would leave a hole in the path, and "." and ".." are dot segments that URL
    // handling may resolve away, which would address another resource. They have to be refused
    // before a request is built.
    for (const char* id : {"", ".", ".."}) {
        try {
            runTask(api.propertyUnits(id));
            ADD_FAILURE() << "no failure for " << id;
        } catch (const AppException& e) {
            // The two look-ups word the same refusal differently, so the texts are checked one by
            // one.
            EXPECT_EQ(e.text(), QString("Property not found"));
        }
        try {
            runTask(api.vacantUnits(id));
            ADD_FAILURE() << "no failure for " << id;
        } catch (const AppException& e) {
            EXPECT_EQ(e.text(), QString("Invalid property ID"));
        }
    }
    // Covers all six calls above: none of them may have reached the server.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(Lookups, TenantRowsOrAnEmptyList)
{
    const QJsonArray rows{QJsonObject{{"id", 1}, {"name", "Achieng Otieno"}}, QJsonObject{{"id", 2}, {"name", "Baraka Mwangi"}}};
    struct Case {
        const char* name;
        QJsonObject reply;
        QList<int> ids;
    };
    // Rows are accepted both directly under data and one level deeper. Everything else with status
    // 200 gives an empty list and not a failure, including success false and success as the text
    // "true", even though rows are present in both replies.
    const Case cases[] = {
        {"nested", {{"success", true}, {"data", QJsonObject{{"data", rows}}}}, {1, 2}},
        {"flat", {{"success", true}, {"data", rows}}, {1, 2}},
        {"successFalse", {{"success", false}, {"data", rows}}, {}},
        {"successText", {{"success", "true"}, {"data", rows}}, {}},
        {"noData", {{"success", true}}, {}},
        {"objectWithoutList", {{"success", true}, {"data", QJsonObject{{"data", "none"}}}}, {}},
    };
    for (const Case& c : cases) {
        FixtureHttpServer server;
        server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, c.reply));
        LookupsApiService api{HttpHelper(server.baseUrl())};
        // The ids are compared, not merely the number of rows, so the order of the reply is
        // checked as well.
        QList<int> ids;
        for (const QJsonObject& row : runTask(api.tenants(QString("x"))))
            ids << row.value("id").toInt();
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    // An HTTP error is treated differently from an odd body: it does throw, and the exception
    // carries the server's own message.
    FixtureHttpServer server;
    server.on("GET", "/api/agent/tenants", FixtureResponse::json(500, QJsonObject{{"message", "Database down"}}));
    LookupsApiService api{HttpHelper(server.baseUrl())};
    try {
        runTask(api.tenants());
        ADD_FAILURE() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.text(), QString("Database down"));
    }
}

TEST(Lookups, LandlordMapsUnderDataData)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/landlords",
              FixtureResponse::json(200, QJsonObject{{"success", true},
                                                     {"data", QJsonObject{{"data", QJsonArray{
                                                                                      QJsonObject{{"id", 7}, {"name", "Amina Hassan"}},
                                                                                      QJsonObject{{"id", 9}, {"name", "Peter Kamau"}}}}}}}));
    LookupsApiService api{HttpHelper(server.baseUrl())};
    const QList<QVariantMap> rows = runTask(api.landlords());
    // Asserted before rows are indexed, since reading past the end of a shorter list is not
    // allowed.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("id").toInt(), 7);
    EXPECT_EQ(rows[0].value("name").toString(), "Amina Hassan");
    EXPECT_EQ(rows[1].value("name").toString(), "Peter Kamau");

    // The success flag is looked at first: unless it is the boolean true, the answer is an empty
    // list whatever data holds. With it true, a missing or null data still gives 0, but data that
    // is present must be an object holding a list made up of objects. The last row fails as a
    // whole because of the single 3 after a good entry.
    const std::pair<const char*, int> shapes[] = {
        {R"({"success":false,"data":{"data":[{"id":1}]}})", 0},
        {R"({"success":"true","data":{"data":[{"id":1}]}})", 0},
        {R"({"data":{"data":[{"id":1}]}})", 0},
        {R"({"success":true})", 0},
        {R"({"success":true,"data":null})", 0},
        {R"({"success":true,"data":[1,2]})", -1},
        {R"({"success":true,"data":{}})", -1},
        {R"({"success":true,"data":{"data":null}})", -1},
        {R"({"success":true,"data":{"data":{"id":1}}})", -1},
        {R"({"success":true,"data":{"data":[{"id":1},3]}})", -1},
    };
    // The bound name rows is the expected count here and hides the list of the same name above.
    for (const auto& [body, rows] : shapes)
        EXPECT_EQ(countOf(QByteArray(body), "/api/agent/landlords", [](auto& a) { return int(runTask(a.landlords()).size()); }),
                  rows) << body;

    // Registers the path a second time; from here on the error reply is given in place of the two
    // landlords.
    server.on("GET", "/api/agent/landlords",
              FixtureResponse::json(500, QJsonObject{{"success", false}, {"message", "Landlord list unavailable"}}));
    try {
        runTask(api.landlords());
        FAIL() << "expected a failure";
    } catch (...) {
        // std::current_exception() yields the failure only while it is being handled, so the text
        // has to be extracted inside this block. Getting the server's message and not "fallback"
        // shows that it survived the trip.
        EXPECT_TRUE(ApiResponseHandler::extractErrorMessage(std::current_exception(), "fallback")
                        .contains("Landlord list unavailable"));
    }
}

TEST(Lookups, BankAndAccountRowsAreReadLeniently)
{
    // Entries that are no objects are skipped, so the first body gives 1. Inside an object the
    // keys data, items and rows are tried in that order and the first one that is not null
    // decides: with a list of one under data and two under items the answer is 1, and "x" under
    // data gives 0 although rows has an entry. A list nested one level deeper is not searched for.
    // The success flag may be missing.
    const std::pair<const char*, int> cases[] = {
        {R"({"success":true,"data":[{"id":1,"name":"KCB"},3,"x"]})", 1},
        {R"({"success":true,"data":{"items":[]}})", 0},
        {R"({"success":true,"data":{"data":{"rows":[{"id":1}]}}})", 0},
        {R"({"success":true,"data":{"data":null,"items":null,"rows":[{"id":1},{"id":2}]}})", 2},
        {R"({"data":{"data":[{"id":1}],"items":[{"id":2},{"id":3}]}})", 1},
        {R"({"data":{"data":"x","rows":[{"id":1}]}})", 0},
        {R"({"data":"x"})", 0},
        {R"({"success":true})", 0},
    };
    for (const auto& [body, rows] : cases) {
        EXPECT_EQ(countOf(QByteArray(body), "/api/agent/banking/banks", [](auto& a) { return int(runTask(a.banks()).size()); }),
                  rows) << body;
        EXPECT_EQ(countOf(QByteArray(body), "/api/agent/banking/banks/4/accounts",
                          [](auto& a) { return int(runTask(a.bankAccounts(4)).size()); }), rows) << body;
    }
    FixtureHttpServer server;
    server.on("GET", "/api/agent/banking/banks/4/accounts", FixtureResponse::json(403, QByteArray(R"({"message":"No"})")));
    LookupsApiService api{HttpHelper(server.baseUrl())};
    // The leniency ends at the HTTP status: a 403 throws and does not turn into an empty list.
    EXPECT_THROW(runTask(api.bankAccounts(4)), AppException);
}

TEST(Lookups, VendorAndStaffRows)
{
    // Vendors are read strictly: the list must sit under data.data, and the same call fails with
    // -1 when data itself is the list.
    EXPECT_EQ(countOf(QByteArray(R"({"success":true,"data":{"data":[{"id":1},{"id":2}]}})"), "/api/agent/maintenance/vendors",
                      [](auto& a) { return int(runTask(a.vendors()).size()); }), 2);
    EXPECT_EQ(countOf(QByteArray(R"({"success":true,"data":[]})"), "/api/agent/maintenance/vendors",
                      [](auto& a) { return int(runTask(a.vendors()).size()); }), -1);

    struct Case {
        const char* body;
        std::optional<int> rows; // none: no list at all
    };
    // Staff accept a list in either place. Any other data that is not null gives an empty list,
    // while null gives no list at all, so callers can tell 0 rows from no answer.
    const Case staff[] = {
        {R"({"success":true,"data":[{"id":1},{"id":2}]})", 2},
        {R"({"success":true,"data":{"data":[{"id":1}]}})", 1},
        {R"({"success":true,"data":{"rows":[{"id":1}]}})", 0},
        {R"({"success":true,"data":"odd"})", 0},
        {R"({"success":true,"data":null})", std::nullopt},
    };
    FixtureHttpServer server;
    LookupsApiService api{HttpHelper(server.baseUrl())};
    for (const Case& c : staff) {
        // One server serves the whole table; registering the path anew replaces the reply of the
        // previous case.
        server.on("GET", "/api/agent/staff", FixtureResponse::json(200, QByteArray(c.body)));
        const auto answer = runTask(api.staff());
        // Compares optionals, so an absent list equals only an expected nullopt and never a count
        // of 0.
        EXPECT_EQ(answer.data ? std::optional<int>(int(answer.data->size())) : std::nullopt, c.rows) << c.body;
    }
}

TEST(Lookups, TheRegisteredServiceIsMadeOnceWhenMissing)
{
    // Starts from an empty registry, so that a service left by an earlier test cannot be the one
    // found.
    Registry::instance().reset();
    LookupsApiService& made = LookupsApiService::registered();
    // Compares addresses: the second call must return the instance the first one made, not an
    // equal copy.
    EXPECT_EQ(&LookupsApiService::registered(), &made);
    Registry::instance().reset();
    // This service is only looked up and never asked for anything, so nothing has to listen at its
    // address. An instance that was put first must win over making a new one.
    auto* put = Registry::instance().put(new LookupsApiService(HttpHelper(QStringLiteral("http://127.0.0.1:1"))));
    EXPECT_EQ(&LookupsApiService::registered(), put);
    // Leaves no service with that unusable address behind for the tests that follow.
    Registry::instance().reset();
}

} // namespace
