/*
 * Checks how a financial overview answer is turned into figures and how the controller fetches,
 * stores and guards them, using a local fixture HTTP server in place of the real back end.
 * Creating the controller is enough to start a monthly fetch, so a test sets up its answers first,
 * then waits for loading to end, and only then changes the period or fetches again. Service and
 * controller meet in the process-wide registry: the service has to be there before the controller,
 * and the registry is reset afterwards so that nothing carries over into the next test.
 */
#include "financials/api/agent_dashboard_api_service.h"
#include "financials/controllers/financials_overview_controller.h"
#include "financials/models/financial_overview.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/strict_json.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Parse errors are not reported: text that is not a JSON object comes back as an empty object, so
// a typo in a fixture would look like an answer without fields.
QJsonObject overviewJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

const char* const kMonthlyAnswer = R"({"success":true,"data":{
    "total_cash":{"total":450000,"physical_cash":50000,"bank_balance":400000.5,"bank_accounts_count":3},
    "pending_settlements":120000,"period_expenses":35000.25,
    "trend_chart":[{"period_label":"2025-03","total_income":90000,"total_expenses":20000}]}})";

// Registers a service aimed at the fixture server before any controller exists. The destructor
// body runs before the members are destroyed, so the registry is emptied while the server and the
// UI bridge are still alive.
struct OverviewFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    OverviewFixture() { Registry::instance().put(new AgentDashboardApiService(HttpHelper(server.baseUrl()))); }
    ~OverviewFixture() { Registry::instance().reset(); }
    // The new controller fetches at once and this waits for that fetch to end, so its answer must
    // already be set on the server. With queued answers, the first one is used up here.
    FinancialsOverviewController* make()
    {
        auto* c = Registry::instance().put(new FinancialsOverviewController());
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function has to return the controller.
        EXPECT_TRUE(spinUntil([c] { return !c->isLoading(); }));
        return c;
    }
};

} // namespace

TEST(FinancialOverview, ReadsTheAnswerStrictlyAndWhole)
{
    // The model reads the inside of the "data" envelope, not the whole answer.
    const FinancialOverview full = FinancialOverview::fromJson(overviewJson(kMonthlyAnswer).value("data").toObject());
    EXPECT_EQ(full.totalCash, Money::fromWhole(450000));
    EXPECT_EQ(full.physicalCash, Money::fromWhole(50000));
    EXPECT_EQ(full.bankBalance, Money::fromCents(40000050));
    EXPECT_EQ(full.bankAccountsCount, 3);
    EXPECT_EQ(full.pendingSettlements, Money::fromWhole(120000));
    EXPECT_EQ(full.periodExpenses, Money::fromCents(3500025));
    ASSERT_EQ(full.trendData.size(), 1);
    EXPECT_EQ(full.trendData[0].value("period_label").toString(), QString("2025-03"));

    // A null counts like a missing key, so both leave the default value instead of raising an
    // error.
    const FinancialOverview empty = FinancialOverview::fromJson(overviewJson(R"({"trend_chart":null,"period_expenses":null})"));
    EXPECT_EQ(empty, FinancialOverview{});

    // A value of the wrong type is refused, not converted: a number written as text, a fractional
    // account count, or a list where an object belongs. Only null and absence are tolerated.
    const char* const malformed[] = {
        R"({"pending_settlements":"1200"})",
        R"({"total_cash":{"bank_accounts_count":2.5}})",
        R"({"total_cash":{"total":"10"}})",
        R"({"total_cash":[]})",
        R"({"trend_chart":{}})",
        R"({"trend_chart":[1]})",
        R"({"period_expenses":true})",
    };
    for (const char* text : malformed)
        EXPECT_THROW(FinancialOverview::fromJson(overviewJson(text)), JsonTypeError) << text;
}

TEST(FinancialsOverviewController, StartsWithOneMonthlyFetchAndStoresTheFigures)
{
    OverviewFixture f;
    f.server.on("GET", "/api/agent/dashboard/financial-overview", FixtureResponse::json(200, QByteArray(kMonthlyAnswer)));
    auto* c = f.make();
    // Exactly one request shows that construction alone triggers the fetch and does not repeat it.
    ASSERT_EQ(f.server.requestCount(), 1);
    EXPECT_EQ(f.server.lastRequest().queryValue("type"), QString("monthly"));
    EXPECT_EQ(c->selectedPeriod(), QString("Monthly"));
    EXPECT_EQ(c->totalCash(), Money::fromWhole(450000));
    EXPECT_EQ(c->bankAccountsCount(), 3);
    EXPECT_EQ(c->trendData().size(), 1);
    EXPECT_EQ(c->errorMessage(), QString());
    EXPECT_TRUE(f.ui.shown.isEmpty());
}

TEST(FinancialsOverviewController, RegistersItsServiceOnlyWhenNoneIs)
{
    FixtureHttpServer server;
    auto* registered = Registry::instance().put(new AgentDashboardApiService(HttpHelper(server.baseUrl())));
    Registry::instance().put(new FinancialsOverviewController());
    // The same pointer as before means that the controller used the service it found and did not
    // replace it.
    EXPECT_EQ(Registry::instance().tryFind<AgentDashboardApiService>(), registered);
    // The first controller's request must have arrived before the reset, or it could be mistaken
    // for the second controller's below.
    ASSERT_TRUE(server.waitForRequests(1));
    Registry::instance().reset();

    // With the registry empty, the controller makes its own service, which talks to the default
    // base URL, so that URL has to be set before the controller is created.
    HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
    server.clear();
    Registry::instance().put(new FinancialsOverviewController());
    EXPECT_NE(Registry::instance().tryFind<AgentDashboardApiService>(), nullptr);
    EXPECT_TRUE(server.waitForRequests(1));
    Registry::instance().reset();
}

TEST(FinancialsOverviewController, AnswerWithoutCashGivesZeros)
{
    OverviewFixture f;
    f.server.enqueue(FixtureResponse::json(200, QByteArray(kMonthlyAnswer)));
    // The queue is served in order: the first answer goes to the fetch in make(), this one to the
    // weekly fetch. It has no total_cash, so the stored 450000 must drop to zero and not linger.
    f.server.enqueue(FixtureResponse::json(200, QByteArray(R"({"data":{"pending_settlements":5,"trend_chart":null}})")));
    auto* c = f.make();
    runTask(c->setSelectedPeriod("Weekly"));
    EXPECT_EQ(f.server.lastRequest().queryValue("type"), QString("weekly"));
    EXPECT_EQ(c->totalCash(), Money::fromWhole(0));
    EXPECT_EQ(c->physicalCash(), Money::fromWhole(0));
    EXPECT_EQ(c->bankBalance(), Money::fromWhole(0));
    EXPECT_EQ(c->bankAccountsCount(), 0);
    EXPECT_EQ(c->pendingSettlements(), Money::fromWhole(5));
    EXPECT_TRUE(c->trendData().isEmpty());
    EXPECT_EQ(c->errorMessage(), QString());
}

TEST(FinancialsOverviewController, MalformedOrFailedAnswersKeepTheFiguresAndReportTheError)
{
    struct Case {
        FixtureResponse answer;
        const char* message;
    };
    // In the first case total_cash is valid and only a later field is wrong. If fields were stored
    // one by one, the total would become 1, so the comparison with the earlier figures proves that
    // an answer is taken whole or not at all.
    const Case cases[] = {
        {FixtureResponse::json(200, QByteArray(R"({"data":{"total_cash":{"total":1},"pending_settlements":"1200"}})")),
         "pending_settlements"},
        {FixtureResponse::json(200, QByteArray(R"({"data":[]})")), "data"},
        {FixtureResponse::json(500, QByteArray(R"({"message":"Overview unavailable"})")), "Overview unavailable"},
    };
    for (const Case& k : cases) {
        OverviewFixture f;
        f.server.enqueue(FixtureResponse::json(200, QByteArray(kMonthlyAnswer)));
        f.server.enqueue(k.answer);
        auto* c = f.make();
        const FinancialOverview before = c->figures();
        // Attached after the first fetch has finished, so it counts only changes made by the
        // failing one.
        QSignalSpy figures(c, &FinancialsOverviewController::figuresChanged);
        runTask(c->fetchFinancialOverview());
        EXPECT_EQ(c->figures(), before) << k.message;
        EXPECT_EQ(figures.count(), 0) << k.message;
        EXPECT_TRUE(c->errorMessage().contains(k.message)) << c->errorMessage().toStdString();
        ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
        EXPECT_EQ(f.ui.shown.last().title, QString("Error Fetching Data"));
        EXPECT_EQ(f.ui.shown.last().message, c->errorMessage());
        EXPECT_FALSE(c->isLoading());
        // The next fetch clears the error as it starts.
        FixtureResponse later = FixtureResponse::json(200, QByteArray(kMonthlyAnswer));
        // The delay keeps the next fetch running while the two checks after its start look at the
        // controller.
        later.delayMs = 300;
        f.server.enqueue(later);
        // No event loop runs between this call and the checks, so loading must be set and the
        // error cleared before the fetch first suspends.
        fireAndForget(c->fetchFinancialOverview(), "test");
        EXPECT_TRUE(c->isLoading());
        EXPECT_EQ(c->errorMessage(), QString());
        // Lets the fetch finish while the fixture's server and registry entries still exist.
        EXPECT_TRUE(spinUntil([c] { return !c->isLoading(); }));
    }
}

TEST(FinancialsOverviewController, ALateOlderAnswerLeavesTheFiguresOfTheChosenPeriod)
{
    OverviewFixture f;
    f.server.enqueue(FixtureResponse::json(200, QByteArray(kMonthlyAnswer)));
    auto* c = f.make();
    FixtureResponse weekly =
        FixtureResponse::json(200, QByteArray(R"({"data":{"pending_settlements":7,"period_expenses":7}})"));
    weekly.delayMs = 600;
    // Answers are chosen by the requested period, not by order of arrival. Weekly gives 7 after
    // 600 ms and the rest give 30 at once, so the older request is answered last.
    f.server.on("GET", "/api/agent/dashboard/financial-overview", [weekly](const RecordedRequest& r) {
        if (r.queryValue("type") == "weekly")
            return weekly;
        return FixtureResponse::json(200, QByteArray(R"({"data":{"pending_settlements":30,"period_expenses":30}})"));
    });
    QSignalSpy loading(c, &FinancialsOverviewController::isLoadingChanged);
    bool weeklyDone = false;
    // The pointers are passed as parameters because a coroutine copies those into its frame.
    // Captures would live in the temporary lambda, which is gone once this statement ends.
    fireAndForget([](FinancialsOverviewController* c, bool* done) -> QCoro::Task<void> {
        co_await c->setSelectedPeriod("Weekly");
        *done = true;
    }(c, &weeklyDone), "test");
    // Request one came from make() and request two is the weekly one. Waiting for it fixes the
    // order before the monthly fetch is sent.
    ASSERT_TRUE(f.server.waitForRequests(2));
    runTask(c->setSelectedPeriod("Monthly"));
    EXPECT_EQ(c->pendingSettlements(), Money::fromWhole(30));
    // Loading follows the newest fetch, so it is already over although the weekly answer is still
    // outstanding.
    EXPECT_FALSE(c->isLoading());
    // Only after the weekly call has returned do the repeated checks show that its 7 was dropped.
    ASSERT_TRUE(spinUntil([&] { return weeklyDone; }));
    EXPECT_EQ(c->pendingSettlements(), Money::fromWhole(30));
    EXPECT_EQ(c->periodExpenses(), Money::fromWhole(30));
    EXPECT_EQ(c->selectedPeriod(), QString("Monthly"));
    EXPECT_FALSE(c->isLoading());
}

TEST(FinancialsOverviewController, ChoosingTheSamePeriodFetchesAgain)
{
    OverviewFixture f;
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(kMonthlyAnswer)); });
    auto* c = f.make();
    QSignalSpy chosen(c, &FinancialsOverviewController::selectedPeriodChanged);
    runTask(c->setSelectedPeriod("Monthly"));
    runTask(c->setSelectedPeriod("Monthly"));
    // One fetch from make() and two from choosing the current period again: 1 + 2 = 3. The change
    // signal stays silent because the value did not change.
    EXPECT_EQ(f.server.requestCount(), 3);
    EXPECT_EQ(chosen.count(), 0);
    const char* const periods[][2] = {{"Daily", "daily"}, {"Weekly", "weekly"}, {"Yearly", "yearly"}};
    for (const auto& p : periods) {
        runTask(c->setSelectedPeriod(p[0]));
        EXPECT_EQ(f.server.lastRequest().queryValue("type"), QString(p[1]));
        EXPECT_EQ(c->selectedPeriod(), QString(p[0]));
    }
}
