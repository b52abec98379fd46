/*
 * Checks AgentBillingApiService against a local FixtureHttpServer that records what it receives. A
 * table of BillingCallCase rows drives one parameterised test, which makes each call against a
 * canned answer and compares the recorded method, path, query and body. The single tests after it
 * cover what the table can't express: the raw query text, ids refused before sending, schedule
 * normalisation, and how failed or oddly shaped answers come back. Each test builds its own server
 * and service, so no state passes between them, and runTask brings a coroutine to its end before
 * the assertions read the server.
 */
#include "billing/api/agent_billing_api_service.h"
#include "foundation/app_exception.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

using BQ = QList<QPair<QString, QString>>;

// Parses a literal so that bodies compare by content, not by key order or spacing. Text that
// doesn't parse gives a null document and so an empty object, which means a typo in a literal
// shows up as {} and not as a parse error.
QJsonObject bapiJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Drops the result of a task, so that calls with different return types fit the one
// QCoro::Task<void> signature in BillingCallCase. Exceptions aren't caught here: they pass through
// the co_await, which lets EXPECT_THROW see them around runTask.
template <class T>
QCoro::Task<void> bapiIgnore(QCoro::Task<T> task)
{
    // The task is a by-value parameter, so this coroutine's frame keeps it alive until the inner
    // call has finished.
    co_await std::move(task);
}

// One row of the table: a call and the request it must produce.
struct BillingCallCase {
    // Becomes part of the gtest name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    std::function<QCoro::Task<void>(AgentBillingApiService&)> call;
    const char* method;
    const char* path;
    // An ordered list of pairs, not a map: a parameter sent in another position fails the
    // comparison just as a missing one does.
    BQ query;
    const char* body; // nullptr: none
};

// Empty because the test body builds all it needs; it only carries the parameter type.
class BillingCallTest : public ::testing::TestWithParam<BillingCallCase> {};

TEST_P(BillingCallTest, SendsMethodPathQueryAndBody)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    // One answer serves all rows. Its data is an object because the changing calls throw on a
    // list; the list calls take it without throwing.
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":1}})"));
    });
    AgentBillingApiService api{HttpHelper(server.baseUrl())};
    runTask(c.call(api));
    // An assert, not an expect: with no request recorded, the checks on lastRequest() below would
    // mean nothing.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, QString(c.method));
    EXPECT_EQ(r.path, QString(c.path));
    EXPECT_EQ(r.query, c.query);
    // A null body makes no claim about what was sent. The rows for runBilling and runSummary give
    // "{}" instead, which does compare the sent body with an empty object.
    if (c.body) {
        EXPECT_EQ(r.jsonBody(), bapiJson(c.body));
    }
}

BillFilters someBillFilters()
{
    BillFilters f;
    f.status = QString("overdue");
    // Set but empty. The rows that use these filters expect no tenant_id, so an empty value counts
    // as no filter.
    f.tenantId = QString("");
    f.propertyId = QString("4");
    f.billType = QString("water");
    f.startDate = QString("2025-01-01");
    f.endDate = QString("2025-01-31");
    // Holds +, & and =, which have a meaning inside a query string. Unencoded, the part after &
    // would arrive as a parameter of its own, c=d; the rows expect the whole text back as one
    // search value.
    f.search = QString("a+b&c=d");
    return f;
}

// The rows also pin spellings that differ between endpoints: bills, payments and the overview take
// start_date and end_date, while the unmapped payments take startDate and endDate. Both downloads
// that reuse a list path add download=true and a format after page and limit. The last argument
// turns the row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    All, BillingCallTest,
    ::testing::Values(
        BillingCallCase{"billsPlain", [](auto& a) { return bapiIgnore(a.getBills(1, 5)); }, "GET",
                        "/api/agent/billing/bills", BQ{{"page", "1"}, {"limit", "5"}}, nullptr},
        BillingCallCase{"billsFiltered", [](auto& a) { return bapiIgnore(a.getBills(2, 10, someBillFilters())); },
                        "GET", "/api/agent/billing/bills",
                        BQ{{"page", "2"}, {"limit", "10"}, {"status", "overdue"}, {"property_id", "4"},
                           {"bill_type", "water"}, {"start_date", "2025-01-01"}, {"end_date", "2025-01-31"},
                           {"search", "a+b&c=d"}},
                        nullptr},
        BillingCallCase{"export", [](auto& a) { return bapiIgnore(a.exportBills("csv", 1, 100000, someBillFilters())); },
                        "GET", "/api/agent/billing/bills",
                        BQ{{"page", "1"}, {"limit", "100000"}, {"download", "true"}, {"format", "csv"},
                           {"status", "overdue"}, {"property_id", "4"}, {"bill_type", "water"},
                           {"start_date", "2025-01-01"}, {"end_date", "2025-01-31"}, {"search", "a+b&c=d"}},
                        nullptr},
        BillingCallCase{"details", [](auto& a) { return bapiIgnore(a.getBillDetailsRaw("12")); }, "GET",
                        "/api/agent/billing/bills/12", {}, nullptr},
        BillingCallCase{"create", [](auto& a) { return bapiIgnore(a.createBill(bapiJson(R"({"amount":5})"))); },
                        "POST", "/api/agent/billing/bills", {}, R"({"amount":5})"},
        BillingCallCase{"update", [](auto& a) { return bapiIgnore(a.updateBill("3", bapiJson(R"({"status":"paid"})"))); },
                        "PUT", "/api/agent/billing/bills/3", {}, R"({"status":"paid"})"},
        BillingCallCase{"payments",
                        [](auto& a) {
                            PaymentFilters f;
                            f.paymentMethod = QString("bank");
                            // Left out of the expected query like an unset field, while the end
                            // date goes out without a start date.
                            f.search = QString("");
                            f.endDate = QString("2025-02-01");
                            return bapiIgnore(a.getPayments(3, 20, f));
                        },
                        "GET", "/api/agent/billing/payments",
                        BQ{{"page", "3"}, {"limit", "20"}, {"payment_method", "bank"}, {"end_date", "2025-02-01"}},
                        nullptr},
        BillingCallCase{"record", [](auto& a) { return bapiIgnore(a.recordPayment(bapiJson(R"({"bill_id":"3"})"))); },
                        "POST", "/api/agent/billing/payments", {}, R"({"bill_id":"3"})"},
        BillingCallCase{"receipt", [](auto& a) { return bapiIgnore(a.downloadPaymentReceipt("8")); }, "GET",
                        "/api/agent/billing/payments/8/receipt", BQ{{"format", "pdf"}}, nullptr},
        BillingCallCase{"overviewMonth",
                        [](auto& a) { return bapiIgnore(a.getBillingOverview(QString("2024-02-01"), QString("2024-02-29"))); },
                        "GET", "/api/agent/billing/overview",
                        BQ{{"start_date", "2024-02-01"}, {"end_date", "2024-02-29"}}, nullptr},
        BillingCallCase{"unmapped", [](auto& a) { return bapiIgnore(a.getUnmappedPayments(2, 5, "2025-01-01", "")); },
                        "GET", "/api/agent/billing/payments/unmapped",
                        BQ{{"page", "2"}, {"limit", "5"}, {"startDate", "2025-01-01"}}, nullptr},
        BillingCallCase{"unmappedDownload",
                        [](auto& a) { return bapiIgnore(a.downloadUnmappedPayments("excel", "", "2025-03-01")); }, "GET",
                        "/api/agent/billing/payments/unmapped",
                        BQ{{"page", "1"}, {"limit", "100000"}, {"download", "true"}, {"format", "excel"},
                           {"endDate", "2025-03-01"}},
                        nullptr},
        BillingCallCase{"map", [](auto& a) { return bapiIgnore(a.mapUnmappedPayment(45, bapiJson(R"({"tenant_id":2})"))); },
                        "POST", "/api/agent/billing/payments/unmapped/45/map", {}, R"({"tenant_id":2})"},
        BillingCallCase{"schedules", [](auto& a) { return bapiIgnore(a.getBillingSchedules()); }, "GET",
                        "/api/agent/billing-automation/schedules", {}, nullptr},
        BillingCallCase{"createSchedule",
                        [](auto& a) { return bapiIgnore(a.createBillingSchedule(bapiJson(R"({"day_of_month":1})"))); },
                        "POST", "/api/agent/billing-automation/schedules", {}, R"({"day_of_month":1})"},
        BillingCallCase{"updateSchedule",
                        [](auto& a) { return bapiIgnore(a.updateBillingSchedule("6", bapiJson(R"({"status":"active"})"))); },
                        "PUT", "/api/agent/billing-automation/schedules/6", {}, R"({"status":"active"})"},
        BillingCallCase{"runBilling", [](auto& a) { return bapiIgnore(a.triggerBillGeneration()); }, "POST",
                        "/api/agent/billing-automation/run/billing", {}, "{}"},
        BillingCallCase{"runArrears", [](auto& a) { return bapiIgnore(a.triggerArrearsScan(5)); }, "POST",
                        "/api/agent/billing-automation/run/arrears", {}, R"({"threshold_days":5})"},
        BillingCallCase{"runSummary", [](auto& a) { return bapiIgnore(a.triggerMonthlyUnpaidSummary()); }, "POST",
                        "/api/agent/billing-automation/run/monthly-unpaid-summary", {}, "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the query as raw text, which fixes the separators and the order as well as the values.
// The second call adds a status and an empty search, and only the status may follow the limit.
TEST(BillingApi, PageOneAtFiveSendsExactlyPageAndLimitAndTheStatusFollowsTheLimit)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true})")); });
    AgentBillingApiService api{HttpHelper(server.baseUrl())};
    runTask(bapiIgnore(api.getBills(1, 5)));
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("page=1&limit=5"));
    BillFilters f;
    f.status = QString("overdue");
    f.search = QString("");
    runTask(bapiIgnore(api.getBills(1, 5, f)));
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("page=1&limit=5&status=overdue"));
}

TEST(BillingApi, OverviewWithoutDatesHasNoQuery)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true})")); });
    AgentBillingApiService api{HttpHelper(server.baseUrl())};
    runTask(bapiIgnore(api.getBillingOverview()));
    EXPECT_TRUE(server.lastRequest().rawQuery.isEmpty());
    // An empty rawQuery doesn't by itself rule out a lone question mark at the end of the address,
    // so the built address is searched for one too.
    EXPECT_FALSE(api.http()._buildUri("/api/agent/billing/overview", {}).toString().contains('?'));
}

// Ids that go into a path must be checked before anything is sent. The four calls cover reading,
// changing and downloading by id.
TEST(BillingApi, IdsThatAreNoIntegersSendNothing)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true})")); });
    AgentBillingApiService api{HttpHelper(server.baseUrl())};
    // Each value breaks the rule in its own way: path steps, trailing letters, no text, a leading
    // space, and a percent-encoded digit that would turn into 7 if a server decoded it.
    for (const char* id : {"5/../x", "12a", "", " 7", "%37"}) {
        EXPECT_THROW(runTask(bapiIgnore(api.getBillDetailsRaw(id))), AppException) << id;
        EXPECT_THROW(runTask(bapiIgnore(api.updateBill(id, {}))), AppException) << id;
        EXPECT_THROW(runTask(bapiIgnore(api.downloadPaymentReceipt(id))), AppException) << id;
        EXPECT_THROW(runTask(bapiIgnore(api.updateBillingSchedule(id, {}))), AppException) << id;
    }
    // Five ids through four calls make twenty attempts, and none may reach the server.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(BillingApi, ScheduleNormalisation)
{
    // The rules in these rows: PAUSED becomes inactive, but a status that is kept keeps its
    // capitals; an empty or null schedule_type becomes monthly; a day given as text becomes a
    // number, or null if it isn't one ("15" gives 15, "fifth" gives null); a boolean day stays as
    // it came.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"status":"PAUSED","schedule_type":"weekly"})", R"({"status":"inactive","schedule_type":"weekly"})"},
        {R"({"status":"Active","schedule_type":"monthly"})", R"({"status":"Active","schedule_type":"monthly"})"},
        {R"({"schedule_type":""})", R"({"schedule_type":"monthly"})"},
        {R"({"schedule_type":null,"x":1})", R"({"schedule_type":"monthly","x":1})"},
        {R"({"schedule_type":"m","day_of_month":"15"})", R"({"schedule_type":"m","day_of_month":15})"},
        {R"({"schedule_type":"m","day_of_month":"fifth"})", R"({"schedule_type":"m","day_of_month":null})"},
        {R"({"schedule_type":"m","day_of_month":15.0})", R"({"schedule_type":"m","day_of_month":15})"},
        {R"({"schedule_type":"m","day_of_month":true})", R"({"schedule_type":"m","day_of_month":true})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentBillingApiService::_normalizeSchedule(bapiJson(c.in)), bapiJson(c.out)) << c.in;

    FixtureHttpServer server;
    // Answers are used in the order they are queued: first a list with a stray number in it, then
    // an object where a list belongs.
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"status":"paused"},3]})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":false,"data":{"id":1}})")));
    AgentBillingApiService api{HttpHelper(server.baseUrl())};
    const auto listed = runTask(api.getBillingSchedules());
    ASSERT_EQ(listed.data->size(), 2);
    // Shows that the list call runs each schedule through the same normalisation.
    EXPECT_EQ(listed.data->at(0).value("status").toString(), "inactive");
    // The stray 3 keeps its place as an empty object, without the monthly default, so positions
    // still match the answer.
    EXPECT_TRUE(listed.data->at(1).isEmpty());
    const auto objectData = runTask(api.getBillingSchedules());
    EXPECT_EQ(objectData.success, false);
    // Data of the wrong shape becomes an empty list, not an absent one, while success is passed on
    // as the server gave it.
    EXPECT_TRUE(objectData.data->isEmpty());
}

TEST(BillingApi, ArrearsThresholdIsAJsonNumber)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true})")); });
    AgentBillingApiService api{HttpHelper(server.baseUrl())};
    runTask(bapiIgnore(api.triggerArrearsScan(5)));
    // isDouble() holds only for a JSON number, so a threshold sent as the text "5" would fail
    // here.
    EXPECT_TRUE(server.lastRequest().jsonBody().value("threshold_days").isDouble());
}

// Callers of the three file calls must look at statusCode before they use the body, because a 500
// comes back as an ordinary HttpResponse with its text untouched.
TEST(BillingApi, FileCallsReturnAFailedAnswerAsAResponse)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::text(500, "boom"); });
    AgentBillingApiService api{HttpHelper(server.baseUrl())};
    EXPECT_EQ(runTask(api.exportBills("pdf", 1, 5)).statusCode, 500);
    EXPECT_EQ(runTask(api.downloadPaymentReceipt("4")).statusCode, 500);
    const HttpResponse r = runTask(api.downloadUnmappedPayments("csv"));
    EXPECT_EQ(r.statusCode, 500);
    EXPECT_EQ(r.body, QByteArray("boom"));
    // The other calls raise the status as a failure.
    EXPECT_THROW(runTask(bapiIgnore(api.getBills(1, 5))), AppException);
}

TEST(BillingApi, ChangingCallsRefuseADataThatIsNoObject)
{
    FixtureHttpServer server;
    // The order matters: the first createBill gets the list and must throw, the second gets null
    // and must not.
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[1]})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":null})")));
    AgentBillingApiService api{HttpHelper(server.baseUrl())};
    EXPECT_ANY_THROW(runTask(bapiIgnore(api.createBill({}))));
    const auto nullData = runTask(api.createBill({}));
    EXPECT_EQ(nullData.success, true);
    // Null data is an accepted answer: success stays true and data is simply unset, so callers
    // have to test it before use.
    EXPECT_FALSE(nullData.data);
}

} // namespace
