/*
 * Pins the HTTP requests that AgentLandlordSettlementsApiService makes, and how its operations
 * treat failed answers. Each test starts its own server, hands its address to the service through
 * an HttpHelper and runs the calls to their end. The table checks what the server recorded for
 * each operation, and the last two tests check what comes back to the caller. Together they
 * separate operations that return the response as it came from those that decode it and may raise.
 */
#include "foundation/app_exception.h"
#include "settlements/api/agent_landlord_settlements_api_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

using SettleQ = QList<QPair<QString, QString>>;
using SettleCall = std::function<void(AgentLandlordSettlementsApiService&)>;

// One service call and the request it must produce.
struct SettleApiCase {
    const char* name;
    // Runs its task to completion itself, so the request has been recorded by the time the call
    // returns.
    SettleCall call;
    const char* method;
    const char* rawPath;
    // A list and not a map, so parameters in another order fail the comparison.
    SettleQ query;
    const char* body; // JSON, or nullptr for no body
};

class SettlementsApiCall : public ::testing::TestWithParam<SettleApiCase> {};

// Each operation: its method, its path as sent, its query in order and its body.
TEST_P(SettlementsApiCall, SendsItsRequest)
{
    const SettleApiCase& c = GetParam();
    FixtureHttpServer server;
    // One answer for all the operations: a success with an empty data object, which lets the
    // decoding ones finish without raising.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")); });
    AgentLandlordSettlementsApiService api{HttpHelper(server.baseUrl())};
    c.call(api);
    // An operation must make exactly one request; a retry or an extra lookup would stop the test
    // here.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, QString(c.method));
    EXPECT_EQ(r.rawPath, QByteArray(c.rawPath));
    EXPECT_EQ(r.query, c.query);
    // An expected "{}" stands for an empty JSON object, while nullptr demands that not a single
    // byte was sent.
    if (c.body)
        EXPECT_EQ(r.jsonBody(), QJsonDocument::fromJson(QByteArray(c.body)).object()) << r.body.toStdString();
    else
        EXPECT_TRUE(r.body.isEmpty()) << r.body.toStdString();
}

// Sets a value for each filter the list request is expected to carry, so that one case can check
// their order.
SettlementListQuery settleAllFilters()
{
    SettlementListQuery q;
    q.landlordId = 3;
    q.propertyId = 7;
    q.unitId = 11;
    // The spaces are deliberate: the list sends the status exactly as given, unlike notes and the
    // search text, which are trimmed.
    q.status = QStringLiteral(" pending ");
    q.dateFrom = QStringLiteral("2026-01-01");
    q.dateTo = QStringLiteral("2026-01-31");
    // Set last here but sent right after the limit, before the other filters.
    q.batchProcess = true;
    return q;
}

// Both lists fall back to a limit of 5. Notes are trimmed and left out when blank, so "  checked
// twice " is sent as "checked twice" and "   " leaves an approval with the body {}. The bank
// account is sent only if one is given. A run and its download share the path /payment-runs/7; the
// download and format parameters alone tell them apart.
INSTANTIATE_TEST_SUITE_P(
    All, SettlementsApiCall,
    ::testing::Values(
        SettleApiCase{"listWithoutFilters", [](auto& a) { runTask(a.getLandlordSettlements(1)); }, "GET",
                      "/api/agent/landlord-settlements", {{"page", "1"}, {"limit", "5"}}, nullptr},
        SettleApiCase{"listWithEveryFilterInOrder", [](auto& a) { runTask(a.getLandlordSettlements(2, 20, settleAllFilters())); },
                      "GET", "/api/agent/landlord-settlements",
                      {{"page", "2"}, {"limit", "20"}, {"batch_process", "true"}, {"landlord_id", "3"}, {"property_id", "7"},
                       {"unit_id", "11"}, {"status", " pending "}, {"date_from", "2026-01-01"}, {"date_to", "2026-01-31"}},
                      nullptr},
        SettleApiCase{"approveWithNotes", [](auto& a) { runTask(a.approveSettlement(42, QString("  checked twice "))); }, "PATCH",
                      "/api/agent/landlord-settlements/42/approve", {}, R"({"notes":"checked twice"})"},
        SettleApiCase{"approveWithBlankNotes", [](auto& a) { runTask(a.approveSettlement(42, QString("   "))); }, "PATCH",
                      "/api/agent/landlord-settlements/42/approve", {}, "{}"},
        SettleApiCase{"approveWithoutNotes", [](auto& a) { runTask(a.approveSettlement(42)); }, "PATCH",
                      "/api/agent/landlord-settlements/42/approve", {}, "{}"},
        SettleApiCase{"payByBank", [](auto& a) { runTask(a.markSettlementPaid(9, "bank", 3, QString(" ok "))); }, "POST",
                      "/api/agent/landlord-settlements/9/mark-paid", {},
                      R"({"payment_method":"bank","bank_account_id":3,"notes":"ok"})"},
        SettleApiCase{"payInCashWithBlankNotes", [](auto& a) { runTask(a.markSettlementPaid(9, "cash", std::nullopt, QString(" "))); },
                      "POST", "/api/agent/landlord-settlements/9/mark-paid", {}, R"({"payment_method":"cash"})"},
        SettleApiCase{"batch", [](auto& a) { runTask(a.processBatchAction(QJsonObject{{"action", "approve"}})); }, "POST",
                      "/api/agent/landlord-settlements/batch-action", {}, R"({"action":"approve"})"},
        SettleApiCase{"export",
                      [](auto& a) { runTask(a.exportLandlordSettlements({{"download", "true"}, {"format", "csv"}})); }, "GET",
                      "/api/agent/landlord-settlements/export", {{"download", "true"}, {"format", "csv"}}, nullptr},
        SettleApiCase{"runs", [](auto& a) { runTask(a.getPaymentRuns(1)); }, "GET", "/api/agent/payment-runs",
                      {{"page", "1"}, {"limit", "5"}}, nullptr},
        SettleApiCase{"runsWithFilters",
                      [](auto& a) {
                          // The search is trimmed to "PR 07" and keeps its inner space. A blank
                          // search is left out altogether, as the next case shows.
                          runTask(a.getPaymentRuns(3, 10, QString("failed"), QString("2026-01-01"), QString("2026-02-01"),
                                                   QString("  PR 07 ")));
                      },
                      "GET", "/api/agent/payment-runs",
                      {{"page", "3"}, {"limit", "10"}, {"status", "failed"}, {"date_from", "2026-01-01"},
                       {"date_to", "2026-02-01"}, {"search", "PR 07"}},
                      nullptr},
        SettleApiCase{"runsWithBlankSearch", [](auto& a) { runTask(a.getPaymentRuns(1, 5, {}, {}, {}, QString("   "))); }, "GET",
                      "/api/agent/payment-runs", {{"page", "1"}, {"limit", "5"}}, nullptr},
        SettleApiCase{"run", [](auto& a) { runTask(a.getPaymentRunById(7)); }, "GET", "/api/agent/payment-runs/7", {}, nullptr},
        SettleApiCase{"runSchedule", [](auto& a) { runTask(a.downloadPaymentRunById("pdf", 7)); }, "GET",
                      "/api/agent/payment-runs/7", {{"download", "true"}, {"format", "pdf"}}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Raw operations hand back what came, failures included; decoded ones raise the server's text.
TEST(SettlementsApi, RawOperationsReturnFailuresUntouchedAndDecodedOnesRaise)
{
    FixtureHttpServer server;
    // Every path answers with the same 500, so differences in the outcome come from the operation
    // and not from the server.
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Database down"})"));
    });
    AgentLandlordSettlementsApiService api{HttpHelper(server.baseUrl())};
    // The batch call doesn't raise on a 500, so its caller has to look at the status code itself.
    // The body must arrive byte for byte, since the server's message is still to be read from it.
    const HttpResponse batch = runTask(api.processBatchAction(QJsonObject{}));
    EXPECT_EQ(batch.statusCode, 500);
    EXPECT_EQ(batch.body, QByteArray(R"({"success":false,"message":"Database down"})"));
    const QueryParams exportQuery{{"download", "true"}, {"format", "excel"}};
    EXPECT_EQ(runTask(api.exportLandlordSettlements(exportQuery)).statusCode, 500);
    EXPECT_EQ(runTask(api.downloadPaymentRunById("csv", 2)).statusCode, 500);
    // FAIL is reached only if the approval returns normally. An exception of another type is not
    // caught here and fails the test too.
    try {
        runTask(api.approveSettlement(1));
        FAIL() << "a 500 must raise";
    } catch (const AppException& e) {
        // The text is the message from the JSON body, not a general one for the status.
        EXPECT_EQ(e.text(), QString("Database down"));
    }
}

// A 2xx whose success is false comes back as it is: the callers decide.
TEST(SettlementsApi, DecodedAnswerWithoutSuccessIsReturned)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Settlement is already approved"})"));
    });
    AgentLandlordSettlementsApiService api{HttpHelper(server.baseUrl())};
    // Returning without an exception doesn't mean that the settlement was approved; a caller has
    // to read success and then message.
    const QJsonObject answer = runTask(api.approveSettlement(5));
    // Compared as a JSON value and not through toBool(), which would give false for a missing key
    // as well.
    EXPECT_EQ(answer.value("success"), QJsonValue(false));
    EXPECT_EQ(answer.value("message").toString(), QString("Settlement is already approved"));
}

} // namespace
