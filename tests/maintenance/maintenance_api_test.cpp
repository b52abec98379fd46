/*
 * Drives AgentMaintenanceApiService against a local HTTP server that records requests and returns
 * prepared answers. A table of named cases covers the outgoing side: one call per row, checked for
 * method, path, ordered query and body. The single tests after it cover how ids are refused before
 * sending, how the success envelope is unpacked and which exception a bad answer raises. Each test
 * builds its own server, sets the answer before the call, and runs the coroutine to its end with
 * runTask before it looks at the outcome.
 */
#include "foundation/app_exception.h"
#include "foundation/strict_json.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

using MQ = QList<QPair<QString, QString>>;

// Text that does not parse gives a null document and so an empty object, without an error. A
// typing slip in an expected body would therefore be compared as {}.
QJsonObject mapiJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Awaits a task of whatever result type and drops the value, so that calls returning pages,
// records or maps fit the one Task<void> signature of the table. The task is taken by value and
// lives in this coroutine's frame until it ends; an exception from it still reaches the caller.
QCoro::Task<void> mapiIgnore(auto task)
{
    co_await std::move(task);
}

// One table row: the call to make and the request it must produce. The name also ends up in the
// name of the generated test.
struct MaintenanceCallCase {
    const char* name;
    std::function<QCoro::Task<void>(AgentMaintenanceApiService&)> call;
    const char* method;
    const char* path;
    // Compared as a list of pairs, so the order of the parameters is part of the expectation, not
    // only their values. An empty list demands a request without a query.
    MQ query;
    const char* body; // nullptr: no body at all
};

// The data is an empty object because that passes for a record, a map and a page alike. An empty
// array would make the list calls throw and end the test before its checks.
const QByteArray kMaintenanceAnyAnswer = R"({"success":true,"data":{}})";

class MaintenanceCallTest : public ::testing::TestWithParam<MaintenanceCallCase> {};

TEST_P(MaintenanceCallTest, SendsMethodPathQueryAndBody)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    // The handler ignores what was asked, so a wrong method or path still gets a normal answer and
    // shows up in the comparisons below rather than as an exception from the call.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kMaintenanceAnyAnswer); });
    AgentMaintenanceApiService api{HttpHelper(server.baseUrl())};

    runTask(c.call(api));

    // Has to hold before lastRequest means anything, and also catches a call that sends a second
    // request on the side.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, QString(c.method));
    EXPECT_EQ(r.path, QString(c.path));
    EXPECT_EQ(r.query, c.query);
    // Bodies are compared as parsed objects, so key order and spacing do not count. A nullptr row,
    // such as suspend, insists on zero bytes instead.
    if (c.body)
        EXPECT_EQ(r.jsonBody(), mapiJson(c.body)) << r.body.constData();
    else
        EXPECT_TRUE(r.body.isEmpty()) << r.body.constData();
}

// Sets the filters in another order than the expected query lists them, so the row that uses it
// shows that the service, not the caller, decides the order: property_id comes before search and
// vendor_id last.
MaintenanceRequestQuery everyRequestFilter()
{
    MaintenanceRequestQuery q;
    q.page = 3;
    q.limit = 20;
    q.status = QString("pending");
    // Set but empty, which must count as not set: the expected query of listEveryFilterInOrder has
    // no priority entry.
    q.priority = QString("");
    q.propertyId = QString("4");
    // Holds the characters that have a meaning of their own in a query. Unescaped, the & would end
    // the value at "a+b" and start a separate parameter c with the value d.
    q.search = QString("a+b&c=d");
    q.vendorId = QString("9");
    return q;
}

// Leaves limit alone, so the expected query shows the default of 5 next to the chosen page 2. A
// change of that default breaks this row as well as the rows named for defaults.
MaintenanceVendorQuery everyVendorFilter()
{
    MaintenanceVendorQuery q;
    q.page = 2;
    q.search = QString("plumb");
    q.status = QString("active");
    q.trade = QString("Plumbing");
    // False is a real filter value and must be sent as the text "false"; only an unset filter is
    // left out.
    q.emergency = false;
    q.minRating = 4.0;
    return q;
}

const char* const kBase = "/api/agent/maintenance";

// The last argument turns each row's name into the test suffix. GoogleTest needs these suffixes to
// be unique and free of spaces and punctuation, so keep new names to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    All, MaintenanceCallTest,
    ::testing::Values(
        MaintenanceCallCase{"listDefaults", [](auto& a) { return mapiIgnore(a.getMaintenanceRequests()); }, "GET", kBase,
                            MQ{{"page", "1"}, {"limit", "5"}}, nullptr},
        MaintenanceCallCase{"listEmptyStatusLeftOut",
                            [](auto& a) {
                                // An empty status gives the same query as no status at all,
                                // leaving just page and limit.
                                MaintenanceRequestQuery q;
                                q.status = QString("");
                                return mapiIgnore(a.getMaintenanceRequests(q));
                            },
                            "GET", kBase, MQ{{"page", "1"}, {"limit", "5"}}, nullptr},
        MaintenanceCallCase{"listEveryFilterInOrder",
                            [](auto& a) { return mapiIgnore(a.getMaintenanceRequests(everyRequestFilter())); }, "GET",
                            kBase,
                            MQ{{"page", "3"},
                               {"limit", "20"},
                               {"status", "pending"},
                               {"property_id", "4"},
                               {"search", "a+b&c=d"},
                               {"vendor_id", "9"}},
                            nullptr},
        MaintenanceCallCase{"byId", [](auto& a) { return mapiIgnore(a.getMaintenanceRequestById("12")); }, "GET",
                            "/api/agent/maintenance/12", {}, nullptr},
        MaintenanceCallCase{"create",
                            [](auto& a) { return mapiIgnore(a.createMaintenanceRequest(mapiJson(R"({"title":"T","unit_id":null})"))); },
                            "POST", kBase, {}, R"({"title":"T","unit_id":null})"},
        MaintenanceCallCase{"details",
                            [](auto& a) { return mapiIgnore(a.updateMaintenanceRequest("3", mapiJson(R"({"title":"N"})"))); },
                            "PATCH", "/api/agent/maintenance/3", {}, R"({"title":"N"})"},
        MaintenanceCallCase{"status",
                            [](auto& a) { return mapiIgnore(a.updateMaintenanceStatus("3", mapiJson(R"({"status":"closed"})"))); },
                            "PATCH", "/api/agent/maintenance/3/status", {}, R"({"status":"closed"})"},
        MaintenanceCallCase{"costing",
                            [](auto& a) { return mapiIgnore(a.updateMaintenanceCosting("3", mapiJson(R"({"actual_cost":10})"))); },
                            "PATCH", "/api/agent/maintenance/3/costing", {}, R"({"actual_cost":10})"},
        MaintenanceCallCase{"approveWithoutNotes",
                            [](auto& a) { return mapiIgnore(a.approveMaintenanceCost("3", false, QString(""))); }, "PATCH",
                            "/api/agent/maintenance/3/approval", {}, R"({"approve":false})"},
        MaintenanceCallCase{"approveWithNotes", [](auto& a) { return mapiIgnore(a.approveMaintenanceCost("3", true, QString("ok"))); },
                            "PATCH", "/api/agent/maintenance/3/approval", {}, R"({"approve":true,"notes":"ok"})"},
        MaintenanceCallCase{"escalate", [](auto& a) { return mapiIgnore(a.escalateMaintenanceRequest("3", "high")); },
                            "POST", "/api/agent/maintenance/3/escalate", {}, R"({"escalation_level":"high"})"},
        MaintenanceCallCase{"slaEmpty", [](auto& a) { return mapiIgnore(a.overrideMaintenanceSla("3")); }, "POST",
                            "/api/agent/maintenance/3/sla", {}, R"({})"},
        MaintenanceCallCase{"slaBoth", [](auto& a) { return mapiIgnore(a.overrideMaintenanceSla("3", QString("n"), 48)); },
                            "POST", "/api/agent/maintenance/3/sla", {}, R"({"sla_hours":48,"notes":"n"})"},
        MaintenanceCallCase{"document",
                            [](auto& a) { return mapiIgnore(a.addMaintenanceDocument("3", mapiJson(R"({"s3_key":"k"})"))); },
                            "POST", "/api/agent/maintenance/3/documents", {}, R"({"s3_key":"k"})"},
        MaintenanceCallCase{"watcher",
                            [](auto& a) { return mapiIgnore(a.addMaintenanceWatcher("3", mapiJson(R"({"user_id":2})"))); },
                            "POST", "/api/agent/maintenance/3/watchers", {}, R"({"user_id":2})"},
        MaintenanceCallCase{"assign",
                            [](auto& a) { return mapiIgnore(a.assignVendorToRequest("3", 8, mapiJson(R"({"quote_amount":5000})"))); },
                            "POST", "/api/agent/maintenance/3/vendor/8/assign", {}, R"({"quote_amount":5000})"},
        MaintenanceCallCase{"assignment",
                            [](auto& a) { return mapiIgnore(a.updateVendorAssignment("3", 8, mapiJson(R"({"status":"declined"})"))); },
                            "PATCH", "/api/agent/maintenance/3/vendor/8", {}, R"({"status":"declined"})"},
        MaintenanceCallCase{"uploadUrlWithoutPlace",
                            [](auto& a) {
                                // A null property or unit leaves its key out of the body. Compare
                                // the create row, where a null inside the caller's own map is
                                // passed on as null.
                                return mapiIgnore(a.generateMaintenanceUploadUrl("a.pdf", 10, "application/pdf", QJsonValue(),
                                                                                 QJsonValue(), "internal"));
                            },
                            "POST", "/api/agent/maintenance/generate-upload-url", {},
                            R"({"file_name":"a.pdf","file_type":"application/pdf","file_size":10,"visibility":"internal"})"},
        MaintenanceCallCase{"uploadUrlWithPlace",
                            [](auto& a) {
                                // The two ids differ in type on purpose: the number 4 and the
                                // string "7" must arrive as they were given, with no conversion
                                // between them.
                                return mapiIgnore(a.generateMaintenanceUploadUrl("a.pdf", 10, "application/pdf", QJsonValue(4),
                                                                                 QJsonValue("7"), "tenant"));
                            },
                            "POST", "/api/agent/maintenance/generate-upload-url", {},
                            R"({"file_name":"a.pdf","file_type":"application/pdf","file_size":10,"visibility":"tenant",
                                "property_id":4,"unit_id":"7"})"},
        MaintenanceCallCase{"confirm", [](auto& a) { return mapiIgnore(a.confirmMaintenanceUpload(mapiJson(R"({"upload_id":"u"})"))); },
                            "POST", "/api/agent/maintenance/confirm-upload", {}, R"({"upload_id":"u"})"},
        MaintenanceCallCase{"vendorsDefaults", [](auto& a) { return mapiIgnore(a.getMaintenanceVendorsPaginated()); }, "GET",
                            "/api/agent/maintenance/vendors", MQ{{"page", "1"}, {"limit", "5"}}, nullptr},
        MaintenanceCallCase{"vendorsEveryFilter",
                            [](auto& a) { return mapiIgnore(a.getMaintenanceVendorsPaginated(everyVendorFilter())); }, "GET",
                            "/api/agent/maintenance/vendors",
                            MQ{{"page", "2"},
                               {"limit", "5"},
                               {"status", "active"},
                               {"search", "plumb"},
                               {"emergency", "false"},
                               {"trade", "Plumbing"},
                               {"minRating", "4.0"}},
                            nullptr},
        MaintenanceCallCase{"vendor", [](auto& a) { return mapiIgnore(a.getMaintenanceVendor("9")); }, "GET",
                            "/api/agent/maintenance/vendors/9", {}, nullptr},
        MaintenanceCallCase{"createVendor", [](auto& a) { return mapiIgnore(a.createMaintenanceVendor(mapiJson(R"({"name":"V"})"))); },
                            "POST", "/api/agent/maintenance/vendors", {}, R"({"name":"V"})"},
        MaintenanceCallCase{"updateVendor",
                            [](auto& a) { return mapiIgnore(a.updateMaintenanceVendor(9, mapiJson(R"({"name":"V"})"))); }, "PATCH",
                            "/api/agent/maintenance/vendors/9", {}, R"({"name":"V"})"},
        MaintenanceCallCase{"suspend", [](auto& a) { return mapiIgnore(a.suspendMaintenanceVendor(9)); }, "PATCH",
                            "/api/agent/maintenance/vendors/9/suspend", {}, nullptr},
        MaintenanceCallCase{"reinstate", [](auto& a) { return mapiIgnore(a.reinstateMaintenanceVendor(9)); }, "PATCH",
                            "/api/agent/maintenance/vendors/9/reinstate", {}, nullptr},
        MaintenanceCallCase{"archive", [](auto& a) { return mapiIgnore(a.archiveMaintenanceVendor(9)); }, "DELETE",
                            "/api/agent/maintenance/vendors/9", {}, nullptr},
        MaintenanceCallCase{"rate", [](auto& a) { return mapiIgnore(a.rateVendorAssignment(9, 31, 4)); }, "PATCH",
                            "/api/agent/maintenance/vendors/9/assignments/31/rate", {}, R"({"rating":4.0})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The caller passes the integer 4, and the body must hold a JSON number, not the one-decimal text
// that ratingText makes from the same value.
TEST(MaintenanceApi, RatingTravelsAsAJsonNumber)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kMaintenanceAnyAnswer); });
    AgentMaintenanceApiService api{HttpHelper(server.baseUrl())};
    runTask(api.rateVendorAssignment(9, 31, 4));
    const QJsonValue rating = server.lastRequest().jsonBody().value("rating");
    // True for a JSON number with or without a fraction, and false for the string "4.0", which is
    // the mix-up this line would catch.
    EXPECT_TRUE(rating.isDouble());
    EXPECT_EQ(rating.toDouble(), 4.0);
    // Whole ratings keep their decimal: 4 becomes "4.0", in the same form as the minRating filter
    // in the table.
    EXPECT_EQ(AgentMaintenanceApiService::ratingText(4), QString("4.0"));
    EXPECT_EQ(AgentMaintenanceApiService::ratingText(4.5), QString("4.5"));
}

// The id becomes a path segment, so it is checked before a request is built. The failure reads
// like a record that does not exist, with a different text for requests and vendors.
TEST(MaintenanceApi, IdsThatAreNotIntegersSendNothing)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kMaintenanceAnyAnswer); });
    AgentMaintenanceApiService api{HttpHelper(server.baseUrl())};
    // Placed in the path as they are, some of these would name another resource: "a/b" adds a
    // segment and the empty id leaves only the base path. The rest are near misses for a number,
    // such as a leading space or a fraction.
    for (const char* id : {"12a", "a/b", "", "..", " 12", "1.5"}) {
        // Written as try and catch, not EXPECT_THROW, because the message is checked too.
        // ADD_FAILURE records the miss and lets the loop go on to the next id.
        try {
            runTask(api.getMaintenanceRequestById(id));
            ADD_FAILURE() << "no failure for " << id;
        } catch (const AppException& e) {
            EXPECT_EQ(e.text(), QString("Maintenance request not found"));
        }
        EXPECT_THROW(runTask(api.updateMaintenanceStatus(id, {})), AppException) << id;
        EXPECT_THROW(runTask(api.assignVendorToRequest(id, 3, {})), AppException) << id;
        try {
            runTask(api.getMaintenanceVendor(id));
            ADD_FAILURE() << "no failure for " << id;
        } catch (const AppException& e) {
            EXPECT_EQ(e.text(), QString("Vendor not found"));
        }
    }
    // One server serves the whole loop, so this covers four calls for each of the six ids, 24 in
    // total.
    EXPECT_EQ(server.requestCount(), 0);
}

// A page is an object that holds its rows under an inner data key. A bare array in its place must
// raise JsonTypeError, even an empty one, rather than pass for a page without rows.
TEST(MaintenanceApi, ListsWhoseDataIsAnArrayFail)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})")); });
    AgentMaintenanceApiService api{HttpHelper(server.baseUrl())};
    EXPECT_THROW(runTask(api.getMaintenanceVendorsPaginated()), JsonTypeError);
    EXPECT_THROW(runTask(api.getMaintenanceRequests()), JsonTypeError);
}

// The rows come from data.data and the pagination from the object beside them. The second vendor
// has no name and must still be counted.
TEST(MaintenanceApi, VendorPageHoldsVendorsAndRawPagination)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(
            200, QByteArray(R"({"success":true,"data":{"data":[{"id":1,"name":"A"},{"id":2}],"pagination":{"page":1,"total":"9"}}})"));
    });
    AgentMaintenanceApiService api{HttpHelper(server.baseUrl())};
    const MaintenanceVendorPage page = runTask(api.getMaintenanceVendorsPaginated());
    // Stops the test here if the size is wrong, since the next line indexes the list.
    ASSERT_EQ(page.vendors.size(), 2);
    EXPECT_EQ(page.vendors[0].name, QString("A"));
    // The total stays the string "9" as the server sent it; the pagination map is handed on
    // without turning its values into numbers.
    EXPECT_EQ(page.pagination, mapiJson(R"({"page":1,"total":"9"})"));
}

// A successful answer without a data key is not an error, unlike one whose data has the wrong
// type. It is read as an empty object, so the fields are unset and the lists empty.
TEST(MaintenanceApi, MissingDataGivesEmptyRecordsAndMaps)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true})")); });
    AgentMaintenanceApiService api{HttpHelper(server.baseUrl())};
    const MaintenanceVendor vendor = runTask(api.getMaintenanceVendor("4"));
    EXPECT_FALSE(vendor.id);
    EXPECT_FALSE(vendor.name);
    EXPECT_FALSE(vendor.supportsEmergencyJobs);
    EXPECT_TRUE(runTask(api.confirmMaintenanceUpload({})).isEmpty());
    EXPECT_TRUE(runTask(api.getMaintenanceVendorsPaginated()).vendors.isEmpty());
}

// The two answers are queued and used in order, one for each createMaintenanceRequest call below.
// The first fails on its shape despite status 200, the second on its status, so swapping the
// enqueue lines breaks both checks.
TEST(MaintenanceApi, EnvelopeDataMustBeAnObjectAndFailuresCarryTheMessage)
{
    FixtureHttpServer server;
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[1]})")));
    server.enqueue(FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Title is too long"})")));
    AgentMaintenanceApiService api{HttpHelper(server.baseUrl())};
    EXPECT_THROW(runTask(api.createMaintenanceRequest({})), JsonTypeError);
    try {
        runTask(api.createMaintenanceRequest({}));
        ADD_FAILURE();
    } catch (const AppException& e) {
        // The text comes from the message field of the 422 answer, so the user can be shown the
        // server's own reason.
        EXPECT_EQ(e.text(), QString("Title is too long"));
    }
}

} // namespace
