/*
 * Runs a DashboardController against a local HTTP server with prepared answers and checks what it
 * asks for, which figures it keeps and what it tells the user. The fixture makes its server the
 * default address, so a controller built in a test body sends its requests there. An answer has to
 * be prepared before the load that takes it; the load is then run to its end with runTask, or the
 * event loop is spun until the loading flag falls. Afterwards the recorded requests, the
 * controller's state and the messages caught by the UI bridge are compared.
 */
#include "dashboard/controllers/dashboard_controller.h"
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QString kPath = QStringLiteral("/api/agent/dashboard/agent");

// Fills nothing but the summary's property count, so the lists and the other sections are missing
// from the answer. The count also serves as a marker: where two answers compete, totalProperties
// tells which one the controller took.
QJsonObject dashboardBody(int properties)
{
    return {{"success", true}, {"data", QJsonObject{{"summary", QJsonObject{{"total_properties", properties}}}}}};
}

using Q = QList<QPair<QString, QString>>;

// Lists of pairs are compared in order, so a check against this result fails on a wrong value and
// also on swapped or extra parameters.
Q query(const char* collection, const char* revenue, const char* top, const char* activities)
{
    return {{"collection_range", collection},
            {"revenue_range", revenue},
            {"top_properties_range", top},
            {"activities_range", activities}};
}

class DashboardControllerTest : public ::testing::Test {
protected:
    DashboardControllerTest() { HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl()); }
    FixtureHttpServer server;
    RecordingUiBridge ui;
};

TEST_F(DashboardControllerTest, FirstLoadSendsTheFourDefaultsInOrderAndRangeChangesSendAllFour)
{
    server.on("GET", kPath, FixtureResponse::json(200, dashboardBody(3)));
    DashboardController c;
    EXPECT_TRUE(c.topProperties().isEmpty());
    EXPECT_TRUE(c.recentActivities().isEmpty());
    EXPECT_FALSE(c.summary() || c.collectionTrend() || c.revenueUpdates() || c.unitStatusOverview());

    runTask(c.loadDashboard());
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().query, query("this_year", "this_year", "month", "today"));
    EXPECT_EQ(c.summary()->totalProperties, 3);
    EXPECT_TRUE(c.topProperties().isEmpty()); // missing key: empty, not a failure

    // The value already selected sends nothing.
    runTask(c.updateRevenueRange("this_year"));
    runTask(c.updateTopPropertiesRange("month"));
    EXPECT_EQ(server.requestCount(), 1);

    runTask(c.updateRevenueRange("weekly"));
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.lastRequest().query, query("this_year", "weekly", "month", "today"));
    runTask(c.updateActivitiesRange("7d"));
    EXPECT_EQ(server.lastRequest().query, query("this_year", "weekly", "month", "7d"));
    EXPECT_FALSE(c.isLoading());
    EXPECT_EQ(ui.count("error"), 0);
}

TEST_F(DashboardControllerTest, OnInitStartsTheFirstLoad)
{
    server.on("GET", kPath, FixtureResponse::json(200, dashboardBody(5)));
    Registry::instance().lazyPut<DashboardController>();
    // lazyPut merely registers the type; find creates the controller, and its load is already
    // running when the reference comes back.
    auto& c = Registry::instance().find<DashboardController>();
    EXPECT_TRUE(c.isLoading());
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading(); }));
    EXPECT_EQ(c.summary()->totalProperties, 5);
}

TEST_F(DashboardControllerTest, FailureShowsOneErrorKeepsTheFiguresSaysWhyAndPutsTheRangeBack)
{
    DashboardController c;
    // Queued answers are used up one per request, so the enqueue calls must follow the order of
    // the loads: figures of 4, a 500, figures of 6, another 500.
    server.enqueue(FixtureResponse::json(200, dashboardBody(4)));
    runTask(c.loadDashboard());
    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database is resting"}}));
    LogCapture log;
    runTask(c.updateCollectionRange("last_month"));
    EXPECT_EQ(ui.messages("error"), QStringList{"Database is resting"});
    EXPECT_EQ(c.summary()->totalProperties, 4);
    // The figures still shown were loaded for this_year, so the refused last_month must not stay
    // selected, or the range and the figures would disagree.
    EXPECT_EQ(c.collectionRange(), "this_year");
    EXPECT_FALSE(c.isLoading());
    EXPECT_TRUE(log.contains("❌ Error loading dashboard: "));
    EXPECT_FALSE(log.contains(server.baseUrl()));
    // The figures kept are older ones, and the controller says why until a load succeeds.
    EXPECT_EQ(c.loadError(), "Database is resting");
    server.enqueue(FixtureResponse::json(200, dashboardBody(6)));
    // The spy is attached while the error text is still set, so its one signal is the change back
    // to empty.
    QSignalSpy said(&c, &DashboardController::loadErrorChanged);
    runTask(c.refreshDashboard());
    EXPECT_EQ(c.summary()->totalProperties, 6);
    EXPECT_TRUE(c.loadError().isEmpty());
    EXPECT_EQ(said.count(), 1);
    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database is resting"}}));
    runTask(c.refreshDashboard());
    EXPECT_FALSE(c.loadError().isEmpty());
    c.clear();
    EXPECT_TRUE(c.loadError().isEmpty());
}

TEST_F(DashboardControllerTest, FailureTextsAboutTheSessionShowNothing)
{
    // The first two failures speak of the session and stay silent although their status codes
    // differ. The third arrives with status 200 but has a text where the summary object belongs,
    // so it fails on reading and is shown.
    struct Case {
        FixtureResponse response;
        int shown;
        const char* message;
    } cases[] = {
        {FixtureResponse::json(403, QJsonObject{{"message", "Unauthorized access"}}), 0, ""},
        {FixtureResponse::json(400, QJsonObject{{"message", "Your Session Expired"}}), 0, ""},
        {FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"summary", "x"}}}}), 1, nullptr},
    };
    for (Case& c : cases) {
        ui.shown.clear();
        server.enqueue(c.response);
        DashboardController controller;
        runTask(controller.loadDashboard());
        EXPECT_EQ(ui.count("error"), c.shown);
        EXPECT_FALSE(controller.dashboard().has_value());
    }
}

TEST_F(DashboardControllerTest, AnOlderAnswerArrivingLastIsDroppedAndLoadingWaitsForTheNewest)
{
    // The handler tells the loads apart by their range: this_year gets the figure 1 after 600 ms,
    // weekly gets 2 after 50 ms, so the answers come back in reverse order.
    server.on("GET", kPath, [](const RecordedRequest& r) {
        // The first request answers late, the second soon.
        const bool first = r.queryValue("revenue_range") == "this_year";
        FixtureResponse answer = FixtureResponse::json(200, dashboardBody(first ? 1 : 2));
        answer.delayMs = first ? 600 : 50;
        return answer;
    });
    DashboardController c;
    QList<bool> flags;
    QObject::connect(&c, &DashboardController::isLoadingChanged, [&](bool v) { flags << v; });
    auto older = c.loadDashboard();
    // The older request must have reached the server before the range changes; otherwise the order
    // of the two would be left to chance.
    ASSERT_TRUE(server.waitForRequests(1));
    auto newer = c.updateRevenueRange("weekly");
    runTask(std::move(newer));
    EXPECT_FALSE(c.isLoading());
    EXPECT_EQ(c.summary()->totalProperties, 2);
    runTask(std::move(older));
    EXPECT_EQ(c.summary()->totalProperties, 2);
    // Two loads give one rise and one fall: the second start finds the flag set already, and the
    // late end of the older load does not touch it again.
    EXPECT_EQ(flags, (QList<bool>{true, false}));
}

TEST_F(DashboardControllerTest, LoadingStaysSetWhileTheNewestLoadRuns)
{
    server.on("GET", kPath, [](const RecordedRequest& r) {
        const bool first = r.queryValue("revenue_range") == "this_year";
        FixtureResponse answer = FixtureResponse::json(200, dashboardBody(first ? 1 : 2));
        answer.delayMs = first ? 20 : 600;
        return answer;
    });
    DashboardController c;
    auto older = c.loadDashboard();
    ASSERT_TRUE(server.waitForRequests(1));
    auto newer = c.updateRevenueRange("weekly");
    // The older load ends first here, after 20 ms, yet its figure is not taken and the flag stays
    // up for the newer one.
    runTask(std::move(older));
    EXPECT_TRUE(c.isLoading());
    EXPECT_FALSE(c.dashboard().has_value());
    runTask(std::move(newer));
    EXPECT_FALSE(c.isLoading());
    EXPECT_EQ(c.summary()->totalProperties, 2);
}

TEST_F(DashboardControllerTest, ClearForgetsTheFiguresAndTheRanges)
{
    server.on("GET", kPath, FixtureResponse::json(200, dashboardBody(9)));
    DashboardController c;
    runTask(c.updateCollectionRange("weekly"));
    ASSERT_TRUE(c.dashboard().has_value());
    c.clear();
    EXPECT_FALSE(c.dashboard().has_value());
    EXPECT_EQ(c.collectionRange(), "this_year");
    // The next page to show the figures loads them afresh, once.
    const int before = server.requestCount();
    // The second call finds the first one's load still running and must not add a request of its
    // own.
    c.loadIfStale();
    c.loadIfStale();
    ASSERT_TRUE(spinUntil([&] { return c.dashboard().has_value() && !c.isLoading(); }));
    EXPECT_EQ(server.requestCount(), before + 1);
    EXPECT_EQ(server.lastRequest().queryValue("collection_range"), "this_year");
}

TEST_F(DashboardControllerTest, OnlyAWriteTheBackEndAcceptedMakesTheShownFiguresReloadOnce)
{
    server.on("GET", kPath, FixtureResponse::json(200, dashboardBody(4)));
    server.on("POST", "/api/agent/billing/payments", FixtureResponse::json(201, QJsonObject{{"success", true}}));
    server.on("POST", "/api/agent/billing/bills", FixtureResponse::json(422, QJsonObject{{"success", false}}));
    server.on("POST", "/api/auth/refresh", FixtureResponse::json(200, QJsonObject{{"success", true}}));
    server.on("PATCH", "/api/agent/notifications/3/read", FixtureResponse::json(200, QJsonObject{{"success", true}}));
    server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, QJsonObject{{"success", true}}));
    DashboardController c;
    runTask(c.loadDashboard());
    // The writes go through a separate HttpHelper, so the controller has to learn of an accepted
    // one without having sent it.
    HttpHelper http(server.baseUrl());
    // Reads, refused writes, a token refresh and a notification read change no figure.
    runTask(http.get("/api/agent/tenants"));
    runTask(http.post("/api/agent/billing/bills", QJsonObject{}));
    runTask(http.post("/api/auth/refresh", QJsonObject{}));
    runTask(http.patch("/api/agent/notifications/3/read", QJsonObject{}));
    // Five requests are recorded by now: the first load and the four calls above. The payment and
    // the reload it causes make seven, which is the before + 2 checked at the end.
    const int before = server.requestCount();
    c.loadIfStale();
    EXPECT_FALSE(c.isLoading());

    runTask(http.post("/api/agent/billing/payments", QJsonObject{}));
    c.loadIfStale();
    EXPECT_TRUE(c.isLoading());
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading(); }));
    c.loadIfStale();
    EXPECT_FALSE(c.isLoading());
    int reloads = 0;
    for (const auto& r : server.requests())
        reloads += r.method == "GET" && r.path == kPath;
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(server.requestCount(), before + 2);
}

} // namespace

namespace {

TEST_F(DashboardControllerTest, ADisposedControllerAbortsItsLoadQuietly)
{
    FixtureResponse slow = FixtureResponse::json(200, dashboardBody(1));
    slow.delayMs = 400;
    server.on("GET", kPath, slow);
    LogCapture log;
    auto* c = new DashboardController();
    fireAndForget(c->loadDashboard(), "test");
    ASSERT_TRUE(server.waitForRequests(1));
    delete c;
    // The wait outlasts the answer's 400 ms delay, so anything still tied to the deleted
    // controller would have had time to run and leave a trace.
    spinFor(600);
    EXPECT_EQ(ui.count("error"), 0);
    EXPECT_FALSE(log.contains("Error loading dashboard"));
}

} // namespace
