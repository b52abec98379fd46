/*
 * Runs LandlordApiService against a local HTTP server and checks both directions: the request it
 * sends and the value it makes of the answer. One table-driven suite compares requests, a second
 * one feeds ledger answers through the reshaping, and the single tests cover refused ids, exports,
 * and answers of the wrong kind. The server answers by route, by a fallback for any request, or
 * from a queue; with a queue, the calls must run in the order in which the answers were added.
 * runTask drives each coroutine to its end and lets its exception reach the test.
 */
#include "foundation/app_exception.h"
#include "foundation/strict_json.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

using LQ = QList<QPair<QString, QString>>;

// Text that does not parse gives an empty object and no error, so a typing slip in a literal shows
// up as a failed comparison at best.
QJsonObject lapiJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Awaits a task and drops its result, so that operations with different result types all fit the
// one function type in the case table. The task is taken by value and lives in the coroutine's
// frame until it has finished; a reference could outlast the temporary passed in. Exceptions still
// pass through the co_await.
QCoro::Task<void> lapiIgnore(auto task)
{
    co_await std::move(task);
}

// One row of the request table: an operation to call and the exact request it must produce.
struct LandlordCallCase {
    const char* name;
    // Takes the service as an argument because the rows are built before the test creates its
    // server and service.
    std::function<QCoro::Task<void>(LandlordApiService&)> call;
    const char* method;
    const char* path;
    // A list of pairs and not a map, so the order of the parameters is part of the comparison.
    LQ query;
    const char* body; // nullptr: no body at all
};

// An answer every operation reads: an object "data" holding an empty list.
const QByteArray kLandlordAnyAnswer = R"({"success":true,"data":{"data":[]}})";

class LandlordCallTest : public ::testing::TestWithParam<LandlordCallCase> {};

TEST_P(LandlordCallTest, SendsMethodPathQueryAndBody)
{
    const LandlordCallCase& c = GetParam();
    FixtureHttpServer server;
    // Any route is answered with 200, so a wrong method or path fails in the comparisons below,
    // with both values shown, and not as an HTTP error inside the call.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kLandlordAnyAnswer); });
    // The server is declared before the service because its address is needed here; it is also
    // destroyed after it.
    LandlordApiService api{HttpHelper(server.baseUrl())};

    runTask(c.call(api));

    // Exactly one request is expected, and lastRequest() needs one to exist, so the test stops
    // here otherwise.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    // Wrapped in QString to compare the text; two char pointers would compare addresses.
    EXPECT_EQ(r.method, QString(c.method));
    EXPECT_EQ(r.path, QString(c.path));
    EXPECT_EQ(r.query, c.query);
    // Bodies are compared as parsed JSON, so key order and spacing do not matter, but the
    // difference between the number 4 and the text "4" does. Without an expected body there must
    // be no bytes at all; an empty object would fail.
    if (c.body)
        EXPECT_EQ(r.jsonBody(), lapiJson(c.body)) << r.body.constData();
    else
        EXPECT_TRUE(r.body.isEmpty()) << r.body.constData();
}

QueryParams lapiQuery(std::initializer_list<QPair<QString, QVariant>> entries) { return QueryParams(entries); }

// The function at the end makes each row's name part of the test name, so the names must be unique
// and free of blanks and punctuation. A new operation needs just a new row here.
INSTANTIATE_TEST_SUITE_P(
    All, LandlordCallTest,
    ::testing::Values(
        LandlordCallCase{"dashboardQueryInCallersOrder",
                         [](auto& a) {
                             // The parameters are not in alphabetical order, so sorting them on
                             // the way would fail this row.
                             return lapiIgnore(a.getDashboard(lapiQuery({{"settlement_status", "paid"},
                                                                         {"settlement_period", "this_month"},
                                                                         {"top_properties_period", "this_year"},
                                                                         {"maintenance_status", "pending"},
                                                                         {"maintenance_period", "last_month"}})));
                         },
                         "GET", "/api/landlord/dashboard",
                         LQ{{"settlement_status", "paid"},
                            {"settlement_period", "this_month"},
                            {"top_properties_period", "this_year"},
                            {"maintenance_status", "pending"},
                            {"maintenance_period", "last_month"}},
                         nullptr},
        LandlordCallCase{"properties",
                         [](auto& a) {
                             // The search text holds signs that have a meaning in a query. They
                             // must be encoded when sent: a bare & would split the value and the
                             // server would see an extra parameter "c".
                             return lapiIgnore(a.getProperties(
                                 lapiQuery({{"page", "2"}, {"limit", "10"}, {"status", "active"}, {"search", "a+b&c=d"}})));
                         },
                         "GET", "/api/landlord/properties",
                         LQ{{"page", "2"}, {"limit", "10"}, {"status", "active"}, {"search", "a+b&c=d"}}, nullptr},
        LandlordCallCase{"propertyById", [](auto& a) { return lapiIgnore(a.getPropertyById("12")); }, "GET",
                         "/api/landlord/properties/12", {}, nullptr},
        LandlordCallCase{"propertyUnits", [](auto& a) { return lapiIgnore(a.getPropertyUnits("12")); }, "GET",
                         "/api/landlord/properties/12/units", {}, nullptr},
        LandlordCallCase{"settlementsSearchUnchanged",
                         [](auto& a) {
                             // The blanks around the search text must survive too; the service
                             // does not trim it.
                             return lapiIgnore(a.getSettlements(lapiQuery(
                                 {{"page", "1"}, {"limit", "5"}, {"status", "paid"}, {"period", "last_month"}, {"search", " a+b&c=d "}})));
                         },
                         "GET", "/api/landlord/settlements",
                         LQ{{"page", "1"}, {"limit", "5"}, {"status", "paid"}, {"period", "last_month"}, {"search", " a+b&c=d "}},
                         nullptr},
        LandlordCallCase{"settlementById", [](auto& a) { return lapiIgnore(a.getSettlementById("17")); }, "GET",
                         "/api/landlord/settlements/17", {}, nullptr},
        LandlordCallCase{"ledger",
                         [](auto& a) {
                             // The limit also serves as a fallback when the answer is reshaped,
                             // yet the query itself goes out as given.
                             return lapiIgnore(a.getSettlementLedger(
                                 lapiQuery({{"page", "3"}, {"limit", "20"}, {"entry_type", "credit"}, {"search", "rent"}})));
                         },
                         "GET", "/api/landlord/settlements/ledger",
                         LQ{{"page", "3"}, {"limit", "20"}, {"entry_type", "credit"}, {"search", "rent"}}, nullptr},
        LandlordCallCase{"settlementsExport",
                         [](auto& a) {
                             return lapiIgnore(a.exportSettlements(
                                 lapiQuery({{"download", "true"}, {"format", "csv"}, {"status", "paid"}})));
                         },
                         "GET", "/api/landlord/settlements/export",
                         LQ{{"download", "true"}, {"format", "csv"}, {"status", "paid"}}, nullptr},
        LandlordCallCase{"ledgerExport",
                         [](auto& a) {
                             return lapiIgnore(a.exportSettlementLedger(
                                 lapiQuery({{"download", "true"}, {"format", "excel"}, {"entry_type", "debit"}})));
                         },
                         "GET", "/api/landlord/settlements/ledger/export",
                         LQ{{"download", "true"}, {"format", "excel"}, {"entry_type", "debit"}}, nullptr},
        LandlordCallCase{"maintenanceLeavesOutNoneAndEmpty",
                         [](auto& a) {
                             // The empty status and the two absent filters leave no parameter
                             // behind, so four of the six arguments are page, limit, an omitted
                             // status and "high", and three reach the query. The two integers are
                             // sent as text.
                             return lapiIgnore(a.getMaintenanceRequests(2, 20, QString(""), QString("high"), std::nullopt,
                                                                        std::nullopt));
                         },
                         "GET", "/api/landlord/maintenance", LQ{{"page", "2"}, {"limit", "20"}, {"priority", "high"}},
                         nullptr},
        LandlordCallCase{"maintenanceEveryFilterInOrder",
                         [](auto& a) {
                             // With every filter filled, the order is fixed by the service and not
                             // by the caller. The blanks around "leak" are kept.
                             return lapiIgnore(a.getMaintenanceRequests(1, 5, QString("pending"), QString("low"),
                                                                        QString("4"), QString(" leak ")));
                         },
                         "GET", "/api/landlord/maintenance",
                         LQ{{"page", "1"}, {"limit", "5"}, {"status", "pending"}, {"priority", "low"}, {"property_id", "4"},
                            {"search", " leak "}},
                         nullptr},
        LandlordCallCase{"maintenanceById", [](auto& a) { return lapiIgnore(a.getMaintenanceById("9")); }, "GET",
                         "/api/landlord/maintenance/9", {}, nullptr},
        LandlordCallCase{"maintenanceCreate",
                         [](auto& a) {
                             return lapiIgnore(a.createMaintenanceRequest(lapiJson(R"({"title":"Leak","property_id":3})")));
                         },
                         "POST", "/api/landlord/maintenance", {}, R"({"title":"Leak","property_id":3})"},
        LandlordCallCase{"maintenanceUpdate",
                         [](auto& a) {
                             // The id goes into the path and is not added to the body.
                             return lapiIgnore(a.updateMaintenanceRequest("9", lapiJson(R"({"title":"Leak","priority":"high"})")));
                         },
                         "PUT", "/api/landlord/maintenance/9", {}, R"({"title":"Leak","priority":"high"})"},
        LandlordCallCase{"maintenanceDelete", [](auto& a) { return lapiIgnore(a.deleteMaintenanceRequest("9")); }, "DELETE",
                         "/api/landlord/maintenance/9", {}, nullptr},
        LandlordCallCase{"uploadUrlWithoutPlaceHasFourKeys",
                         [](auto& a) {
                             // A default QJsonValue is JSON null. Null for the property and the
                             // unit leaves both keys out; sending them as null would make the
                             // bodies differ.
                             return lapiIgnore(a.generateMaintenanceUploadUrl("a.png", "image/png", 1200, QJsonValue(),
                                                                              QJsonValue(), "landlord"));
                         },
                         "POST", "/api/landlord/maintenance/generate-upload-url", {},
                         R"({"file_name":"a.png","file_type":"image/png","file_size":1200,"visibility":"landlord"})"},
        LandlordCallCase{"uploadUrlWithPlaceAsGiven",
                         [](auto& a) {
                             // The ids are passed as JSON values so that they keep their kind: 4
                             // is sent as a number and "7" as text.
                             return lapiIgnore(a.generateMaintenanceUploadUrl("a.pdf", "application/pdf", 9, QJsonValue(4),
                                                                              QJsonValue("7"), "agent"));
                         },
                         "POST", "/api/landlord/maintenance/generate-upload-url", {},
                         R"({"file_name":"a.pdf","file_type":"application/pdf","file_size":9,"visibility":"agent",
                             "property_id":4,"unit_id":"7"})"},
        LandlordCallCase{"confirmUploadUnchanged",
                         [](auto& a) {
                             return lapiIgnore(a.confirmMaintenanceUpload(lapiJson(R"({"key":"k/1.png","size":3})")));
                         },
                         "POST", "/api/landlord/maintenance/confirm-upload", {}, R"({"key":"k/1.png","size":3})"}),
    [](const auto& info) { return std::string(info.param.name); });

// One ledger answer with the request that led to it. The query matters for the result as well,
// since a missing limit is taken from it.
struct LedgerCase {
    const char* name;
    const char* answer;
    LQ query;
    QJsonObject expected; // items, total, page, limit, totalPages
};

class LedgerReshapingTest : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(LedgerReshapingTest, FiguresFromEveryPlaceWithTheirFallbacks)
{
    const LedgerCase& c = GetParam();
    FixtureHttpServer server;
    // Just the ledger route is registered, so this suite does not rely on a general fallback
    // answer.
    server.on("GET", "/api/landlord/settlements/ledger", FixtureResponse::json(200, QByteArray(c.answer)));
    LandlordApiService api{HttpHelper(server.baseUrl())};
    // The rows hold text pairs while QueryParams holds variants, so the pairs are converted one at
    // a time.
    QueryParams query;
    for (const auto& [k, v] : c.query)
        query.append({k, v});

    const QJsonObject page = runTask(api.getSettlementLedger(query));

    // Compared as compact text, which makes a failure readable. QJsonObject keeps its keys sorted,
    // so the order of insertion plays no part, and 14 and "14" still differ.
    EXPECT_EQ(QJsonDocument(page).toJson(QJsonDocument::Compact), QJsonDocument(c.expected).toJson(QJsonDocument::Compact));
}

// The figures are JSON values and not integers, because a row may expect text, a fraction or null.
QJsonObject ledgerPage(QJsonArray items, QJsonValue total, QJsonValue page, QJsonValue limit, QJsonValue pages)
{
    return {{"items", items}, {"total", total}, {"page", page}, {"limit", limit}, {"totalPages", pages}};
}

// Pagination inside "data" beats the one at the top: page 3 wins over 9. Without any, the total is
// 0 and totalPages 1, and the limit is the request's, or 5 if it sent none; the request limit
// "ten" gives null, not 5. Other key names are read as well: totalItems, current_page, page_size
// and pages. The page count is taken from the answer and not worked out, so 42 items at 10 a page
// still give 1 when it is absent. Values keep their kind: "14" stays text and 2.5 a fraction.
INSTANTIATE_TEST_SUITE_P(
    Cases, LedgerReshapingTest,
    ::testing::Values(
        LedgerCase{"paginationAtTopLevel",
                   R"({"success":true,"data":{"data":[{"id":1}]},"pagination":{"page":2,"limit":10,"total":11,"totalPages":2}})",
                   LQ{{"page", "2"}, {"limit", "10"}},
                   ledgerPage(QJsonArray{QJsonObject{{"id", 1}}}, 11, 2, 10, 2)},
        LedgerCase{"innerPaginationWins",
                   R"({"data":{"data":[],"pagination":{"page":3,"limit":5,"total":14,"totalPages":3}},
                       "pagination":{"page":9,"limit":50,"total":99,"totalPages":9}})",
                   LQ{{"page", "3"}, {"limit", "5"}}, ledgerPage(QJsonArray{}, 14, 3, 5, 3)},
        LedgerCase{"nothingAtAllWithoutLimit", R"({"success":true})", LQ{{"page", "1"}}, ledgerPage(QJsonArray{}, 0, 1, 5, 1)},
        LedgerCase{"nothingAtAllTakesRequestLimit", R"({"data":null})", LQ{{"page", "1"}, {"limit", "20"}},
                   ledgerPage(QJsonArray{}, 0, 1, 20, 1)},
        LedgerCase{"totalItemsWithCurrentPage", R"({"data":{"data":[],"pagination":{"totalItems":42,"current_page":3}}})",
                   LQ{{"page", "3"}, {"limit", "10"}}, ledgerPage(QJsonArray{}, 42, 3, 10, 1)},
        LedgerCase{"requestLimitNoInteger", R"({"data":{"data":[]}})", LQ{{"page", "1"}, {"limit", "ten"}},
                   ledgerPage(QJsonArray{}, 0, 1, QJsonValue(QJsonValue::Null), 1)},
        LedgerCase{"countsAsSentTextStaysText",
                   R"({"data":{"data":[],"pagination":{"total":"14","page":1,"page_size":5,"pages":2.5}}})",
                   LQ{{"page", "1"}, {"limit", "5"}}, ledgerPage(QJsonArray{}, "14", 1, 5, 2.5)}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers whose kinds the ledger refuses: a type error, not a worded failure.
TEST(LandlordApiService, LedgerRefusesDataPaginationAndRowsOfTheWrongKind)
{
    // In turn: "data" is a list, the inner "data" is an object where rows belong, and pagination
    // is a number inside and a text at the top. An absent or null value has a fallback, but a
    // wrong kind has none.
    for (const char* answer : {R"({"data":[1]})", R"({"data":{"data":{"id":1}}})", R"({"data":{"data":[],"pagination":3}})",
                               R"({"data":{"data":[]},"pagination":"x"})"}) {
        // ledgerPageOf is static and takes the parsed answer, so no server is needed. The empty
        // second argument stands for a request without parameters.
        EXPECT_THROW(LandlordApiService::ledgerPageOf(lapiJson(answer), {}), JsonTypeError) << answer;
    }
}

TEST(LandlordApiService, DashboardWithoutDataIsReadWholeAndNullDataFails)
{
    FixtureHttpServer server;
    // Four answers for the four calls below, in the same order.
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"summary":{"total_properties":2}})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"summary":{"total_properties":3}}})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":null})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[1]})")));
    LandlordApiService api{HttpHelper(server.baseUrl())};

    // Without a "data" key the answer itself is read as the dashboard, so the 2 comes from its top
    // level.
    const DashboardResponse whole = runTask(api.getDashboard({}));
    // The summary is optional and the next line dereferences it.
    ASSERT_TRUE(whole.summary);
    EXPECT_EQ(whole.summary->totalProperties, 2);
    const DashboardResponse nested = runTask(api.getDashboard({}));
    ASSERT_TRUE(nested.summary);
    EXPECT_EQ(nested.summary->totalProperties, 3);
    // A "data" key that is present but null does not count as absent: the call throws and does not
    // fall back to reading the whole answer.
    EXPECT_THROW(runTask(api.getDashboard({})), JsonTypeError);
    // The fourth answer, with a list as "data", is refused in the same way.
    EXPECT_THROW(runTask(api.getDashboard({})), JsonTypeError);
}

TEST(LandlordApiService, ExportAnswered500ComesBackUnchanged)
{
    FixtureHttpServer server;
    FixtureResponse failed = FixtureResponse::json(500, QByteArray(R"({"message":"Export failed"})"));
    failed.headers.append(qMakePair(QByteArray("X-Trace"), QByteArray("abc")));
    server.on("GET", "/api/landlord/settlements/export", failed);
    server.on("GET", "/api/landlord/settlements/ledger/export", FixtureResponse::text(500, "<html>down</html>", "text/html"));
    LandlordApiService api{HttpHelper(server.baseUrl())};

    // Exports hand back the raw response for any of these failures, where getSettlementById throws
    // on a 404. Callers must therefore look at statusCode before they use the body as a file.
    const HttpResponse settlements = runTask(api.exportSettlements({{"download", "true"}, {"format", "pdf"}}));
    EXPECT_EQ(settlements.statusCode, 500);
    EXPECT_EQ(settlements.body, QByteArray(R"({"message":"Export failed"})"));
    // The header was added as "X-Trace" and is asked for in small letters, so its lookup ignores
    // case.
    EXPECT_EQ(settlements.header("x-trace"), QByteArray("abc"));
    const HttpResponse ledger = runTask(api.exportSettlementLedger({{"download", "true"}, {"format", "csv"}}));
    EXPECT_EQ(ledger.statusCode, 500);
    // The body is not parsed, so an HTML page under a 500 comes back byte for byte.
    EXPECT_EQ(ledger.body, QByteArray("<html>down</html>"));
}

TEST(LandlordApiService, IdsAreOneWholeNumberSegmentOrNothingIsSent)
{
    FixtureHttpServer server;
    // Any request that did go out would be answered with success, so an exception below must come
    // from the check of the id.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kLandlordAnyAnswer); });
    LandlordApiService api{HttpHelper(server.baseUrl())};

    using Call = std::function<QCoro::Task<void>(LandlordApiService&, QString)>;
    // The operations that place an id in the path. The id is left open here so that each can be
    // tried with each bad value.
    const QList<QPair<const char*, Call>> calls{
        {"settlement", [](auto& a, QString id) { return lapiIgnore(a.getSettlementById(id)); }},
        {"property", [](auto& a, QString id) { return lapiIgnore(a.getPropertyById(id)); }},
        {"units", [](auto& a, QString id) { return lapiIgnore(a.getPropertyUnits(id)); }},
        {"maintenance", [](auto& a, QString id) { return lapiIgnore(a.getMaintenanceById(id)); }},
        {"update", [](auto& a, QString id) { return lapiIgnore(a.updateMaintenanceRequest(id, {})); }},
        {"delete", [](auto& a, QString id) { return lapiIgnore(a.deleteMaintenanceRequest(id)); }},
    };
    for (const auto& [name, call] : calls) {
        // Letters, nothing, an extra segment, a step up the path, a leading blank and a decimal
        // form. " 7" is not trimmed and "7.0" is not rounded, although both could be read as 7.
        for (const char* id : {"abc", "", "7/8", "../7", " 7", "7.0"}) {
            EXPECT_THROW(runTask(call(api, QString::fromLatin1(id))), AppException) << name << " " << id;
        }
    }
    // Six operations with six ids make 36 calls, and none reached the server: the id is checked
    // before anything is sent.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(LandlordApiService, PropertyUnitsAndChangesReadObjectEnvelopesOnly)
{
    FixtureHttpServer server;
    // Both places are filled with different ids to show that "data" and the top-level "items" are
    // read separately and neither replaces the other.
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"units":[{"id":1}]},"items":[{"id":2}]})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":1}]})")));
    // One entry that is not an object makes the whole list fail; the good first entry is not
    // returned alone.
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"items":[{"id":1},2]})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Not allowed","data":null})")));
    LandlordApiService api{HttpHelper(server.baseUrl())};

    const ApiResponse<QJsonObject> units = runTask(api.getPropertyUnits("4"));
    ASSERT_TRUE(units.data);
    EXPECT_TRUE(units.data->value("units").isArray());
    ASSERT_TRUE(units.items);
    // Id 2 is the one from the top-level list; the unit inside "data" has id 1.
    EXPECT_EQ(units.items->at(0).value("id").toInt(), 2);
    EXPECT_THROW(runTask(api.getPropertyUnits("4")), JsonTypeError);
    EXPECT_THROW(runTask(api.deleteMaintenanceRequest("4")), JsonTypeError);
    // A refusal sent with status 200 is returned and not thrown, so callers must check success
    // themselves. Here a null "data" is accepted, unlike in the dashboard.
    const ApiResponse<QJsonObject> refused = runTask(api.createMaintenanceRequest({}));
    EXPECT_EQ(refused.success, false);
    EXPECT_EQ(refused.message, QStringLiteral("Not allowed"));
}

TEST(LandlordApiService, UploadStepsCopyDataOrGiveAnEmptyMap)
{
    FixtureHttpServer server;
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"upload_url":"https://s/x","key":"k"}})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":"done"})")));
    LandlordApiService api{HttpHelper(server.baseUrl())};

    // The two empty braces are null JSON values, so no property and no unit are sent.
    const QJsonObject address = runTask(api.generateMaintenanceUploadUrl("a.png", "image/png", 3, {}, {}, "landlord"));
    EXPECT_EQ(address.value("key").toString(), QStringLiteral("k"));
    // An answer without "data" gives an empty object, which callers cannot tell from an empty
    // "data" object.
    EXPECT_TRUE(runTask(api.confirmMaintenanceUpload({})).isEmpty());
    // The third answer has text as "data"; a present value of the wrong kind throws and does not
    // become an empty object.
    EXPECT_THROW(runTask(api.confirmMaintenanceUpload({})), JsonTypeError);
}

TEST(LandlordApiService, SettlementsAnswerIsReadThroughTheRecords)
{
    FixtureHttpServer server;
    // The amount arrives as decimal text and the pagination sits beside "data", not inside it.
    server.enqueue(FixtureResponse::json(
        200, QByteArray(R"({"success":true,"data":{"data":[{"id":3,"net_payable":"98500.50"}]},
                            "pagination":{"page":1,"limit":5,"total":1,"totalPages":1}})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":"3"}})")));
    server.enqueue(FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Settlement not found"})")));
    LandlordApiService api{HttpHelper(server.baseUrl())};

    const SettlementResponse list = runTask(api.getSettlements({}));
    ASSERT_TRUE(list.items);
    // "98500.50" and "98500.5" must be equal as money, so the trailing zero carries no meaning.
    EXPECT_EQ(list.items->at(0).netPayable, Money::parse("98500.5"));
    EXPECT_EQ(list.total, 1);
    // The second answer holds its id as text. It is refused and not converted, while the id passed
    // in the call is text and is fine.
    EXPECT_THROW(runTask(api.getSettlementById("3")), JsonTypeError);
    // Caught by hand because the exception's text is checked as well. ADD_FAILURE reports the case
    // in which nothing is thrown, which would otherwise pass unnoticed.
    try {
        runTask(api.getSettlementById("3"));
        ADD_FAILURE() << "no failure for a 404";
    } catch (const AppException& e) {
        // The message in the server's answer becomes the exception's text.
        EXPECT_EQ(e.text(), QStringLiteral("Settlement not found"));
    }
}

TEST(LandlordApiService, AnIdHoldingASlashIsNeverSplit)
{
    // Whole-number ids only, so "4/2" is refused outright rather than sent as a
    // segment; a valid id still reaches the server as exactly one segment.
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kLandlordAnyAnswer); });
    LandlordApiService api{HttpHelper(server.baseUrl())};
    EXPECT_THROW(runTask(api.getSettlementById("4/2")), AppException);
    runTask(api.getSettlementById("42"));
    // One request after two calls: "4/2" sent nothing and "42" was sent once.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/api/landlord/settlements/42"));
}

} // namespace
