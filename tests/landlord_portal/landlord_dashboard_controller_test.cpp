/*
 * Runs the dashboard controller against a local HTTP server and compares the requests it sends
 * with the state it keeps. A fixture puts the API service and a lazily built controller into the
 * shared registry, then waits for the first load that building the controller sets off. The tests
 * then change filters, swap the server's reply or overlap loads, and read the outcome from the
 * recorded requests, the controller and the error messages collected by the UI bridge.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "landlord_portal/controllers/landlord_dashboard_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

const QString kDashboard = "/api/landlord/dashboard";

// The collected amount is the only figure that varies, so a test can tell which reply landed: 1000
// from the first load, 111 or 222 from later ones.
QJsonObject dashboardBody(double collected)
{
    return {{"success", true},
            {"data", QJsonObject{{"summary", QJsonObject{{"total_properties", 12}, {"total_units", 4}, {"occupied_units", 3},
                                                         {"total_collected_month", collected}}},
                                 {"top_properties", QJsonArray{}},
                                 {"recent_activities", QJsonArray{}}}}};
}

struct DashboardFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    LandlordDashboardController* controller = nullptr;

    DashboardFixture()
    {
        // The reply must be in place before start() looks the controller up, because that lookup
        // leads straight to a request.
        server.on("GET", kDashboard, FixtureResponse::json(200, dashboardBody(1000)));
        Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<LandlordDashboardController>();
    }
    // The registry outlives a single test, so it is emptied here. This body runs before the
    // members are destroyed, so the server and the bridge still exist at that point.
    ~DashboardFixture() { Registry::instance().reset(); }
    LandlordDashboardController* start()
    {
        controller = &Registry::instance().find<LandlordDashboardController>();
        // Both conditions are needed: the loading flag could still be down before the load begins,
        // and the request is counted before its answer has been handled.
        EXPECT_TRUE(spinUntil([&] { return !controller->isLoading() && server.requestCount() >= 1; }));
        return controller;
    }
    int dashboardRequests() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == kDashboard;
        return n;
    }
};

} // namespace

TEST(LandlordDashboardController, TheFirstRequestCarriesAllFiveFiltersInOrder)
{
    DashboardFixture f;
    LandlordDashboardController* c = f.start();
    ASSERT_EQ(f.dashboardRequests(), 1);
    // Comparing the raw query pins the order of the filters as well as their values.
    EXPECT_EQ(f.server.requests().first().rawQuery,
              "settlement_status=all&settlement_period=all_time&top_properties_period=all_time&maintenance_status=all&"
              "maintenance_period=all_time");
    ASSERT_TRUE(c->summary().has_value());
    EXPECT_EQ(c->summary()->totalProperties, 12);
    EXPECT_TRUE(c->topProperties().isEmpty());
}

TEST(LandlordDashboardController, FiltersSendOnlyNewValuesAndThePeriodLeadsTheTopProperties)
{
    DashboardFixture f;
    LandlordDashboardController* c = f.start();
    // Both values are the ones already held, so neither call sends a request and the count stays
    // at one.
    runTask(c->updateSettlementStatus("all"));
    runTask(c->updateMaintenancePeriod("all_time"));
    EXPECT_EQ(f.dashboardRequests(), 1);
    // A new settlement period is copied to the top properties period. The reverse does not hold:
    // the later change to this_year leaves last_month in place.
    runTask(c->updateSettlementPeriod("last_month"));
    EXPECT_EQ(c->settlementPeriod(), "last_month");
    EXPECT_EQ(c->topPropertiesPeriod(), "last_month");
    EXPECT_EQ(f.server.requests().last().queryValue("top_properties_period"), "last_month");
    runTask(c->updateTopPropertiesPeriod("this_year"));
    EXPECT_EQ(c->settlementPeriod(), "last_month");
    EXPECT_EQ(f.server.requests().last().queryValue("settlement_period"), "last_month");
    EXPECT_EQ(f.server.requests().last().queryValue("top_properties_period"), "this_year");
    EXPECT_EQ(f.dashboardRequests(), 3);
    EXPECT_EQ(LandlordDashboardController::labelForOption("nonsense", LandlordDashboardController::periodOptions()), "This Month");
}

TEST(LandlordDashboardController, FailuresShowTheirTextExceptUnauthorisedOnesAndKeepTheRecord)
{
    struct Case {
        QJsonObject body;
        QStringList shown;
    };
    const QList<Case> cases{
        {{{"success", false}, {"message", "UnAuthorized access"}}, {}},
        {{{"success", false}, {"message", "Session expired"}}, {}},
        {{{"success", false}, {"message", "Database down"}}, {"Database down"}},
        {{{"success", false}, {"message", ""}}, {"Failed to load dashboard data. Please try again."}},
    };
    for (const Case& k : cases) {
        DashboardFixture f;
        LandlordDashboardController* c = f.start();
        // The failing reply replaces the good one only after the first load, so there is a record
        // of 1000 that must survive the failure.
        f.server.on("GET", kDashboard, FixtureResponse::json(500, k.body));
        runTask(c->refreshDashboard());
        EXPECT_FALSE(c->isLoading());
        EXPECT_EQ(f.ui.messages("error"), k.shown) << k.body.value("message").toString().toStdString();
        ASSERT_TRUE(c->summary().has_value());
        EXPECT_EQ(c->summary()->totalCollectedMonth, Money::fromWhole(1000));
        Registry::instance().reset();
    }
}

TEST(LandlordDashboardController, ARefreshDuringASlowLoadKeepsOnlyTheLatestAnswer)
{
    DashboardFixture f;
    LandlordDashboardController* c = f.start();
    FixtureResponse slow = FixtureResponse::json(200, dashboardBody(111));
    slow.delayMs = 400;
    f.server.on("GET", kDashboard, slow);
    // Started without waiting, so the test can act while this load is still held back by its 400
    // ms delay.
    fireAndForget(c->refreshDashboard(), "test");
    ASSERT_TRUE(spinUntil([&] { return f.dashboardRequests() == 2; }));
    // The refresh waits for the running load, then loads once more.
    f.server.on("GET", kDashboard, FixtureResponse::json(200, dashboardBody(222)));
    fireAndForget(c->refreshDashboard(), "test");
    fireAndForget(c->updateMaintenanceStatus("completed"), "test");
    EXPECT_TRUE(c->isLoading());
    ASSERT_TRUE(spinUntil([&] { return !c->isLoading(); }, 8000));
    // One first load, one slow load and one more that serves both the refresh and the filter
    // change make three.
    EXPECT_EQ(f.dashboardRequests(), 3);
    EXPECT_EQ(c->summary()->totalCollectedMonth, Money::fromWhole(222));
    EXPECT_EQ(f.server.requests().last().queryValue("maintenance_status"), "completed");
}

TEST(LandlordDashboardController, SignOutClearsTheRecordAndFilters)
{
    DashboardFixture f;
    LandlordDashboardController* c = f.start();
    runTask(c->updateSettlementStatus("paid"));
    c->clear();
    EXPECT_FALSE(c->dashboard().has_value());
    EXPECT_EQ(c->settlementStatus(), "all");
    EXPECT_EQ(c->topPropertiesPeriod(), "all_time");
}
