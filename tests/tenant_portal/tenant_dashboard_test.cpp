/*
 * Checks the tenant dashboard against a fixture HTTP server: one JSON record feeds the page, and
 * the tests compare the counters, lists and buttons drawn from it. An answer must be registered or
 * queued before the page is opened, since opening it starts a load that open() waits for. The
 * fixture installs its own router as the root, so that a click's navigation can be read back as a
 * location. Counters are animated and relative times depend on the day, so the helpers wait for
 * the animation to end and fix the clock.
 */
#include "ui/widgets/dashboard_loading_skeleton.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "tenant_portal/controllers/tenant_dashboard_controller.h"
#include "tenant_portal/screens/tenant_dashboard.h"
#include "ui/widgets/animated_counter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kDashboardPath = QStringLiteral("/api/tenant/dashboard");

// Calls `row` with indexes from 0, so a caller can make the first entry differ. A count of 0 gives
// an empty array.
QJsonArray tdRows(int n, const std::function<QJsonObject(int)>& row)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(row(i));
    return out;
}

// Builds a full record whose summary and lists partly disagree: it counts 3 upcoming bills but
// lists 7, so a counter fed from the list's length would be caught. `leases` sets both the lease
// count and the number of lease rows.
QJsonObject tdDashboard(int leases = 1)
{
    return {{"success", true},
            {"data",
             QJsonObject{{"summary", QJsonObject{{"current_balance", 12499.6},
                                                 {"upcoming_bills_count", 3},
                                                 {"active_leases_count", leases},
                                                 {"open_maintenance_requests", 4}}},
                         {"active_leases", tdRows(leases,
                                                  [](int) {
                                                      return QJsonObject{{"property_name", "Westlands Court"},
                                                                         {"unit_label", "C7"},
                                                                         {"lease_code", "LSE-2024-0234"},
                                                                         {"rent_amount", 83500}};
                                                  })},
                         {"upcoming_bills", tdRows(7,
                                                   [](int i) {
                                                       // The first is partly paid: 2,000 of 7,777.
                                                       if (i == 0)
                                                           return QJsonObject{{"bill_type", "rent"}, {"amount", 7777},
                                                                              {"outstanding_balance", 5777},
                                                                              {"due_date", "2025-03-12"}};
                                                       // These bills have no outstanding_balance, so the
                                                       // amount itself is what is owed: index 1 gives 450 +
                                                       // 1, shown as KSh 451.00.
                                                       return QJsonObject{{"bill_type", QStringLiteral("water %1").arg(i)},
                                                                          {"amount", 450 + i},
                                                                          {"due_date", "2025-03-12"}};
                                                   })},
                         {"recent_payments", tdRows(2,
                                                    [](int) {
                                                        // An amount that is not a number is expected as KSh
                                                        // 0.00, with the row still listed.
                                                        return QJsonObject{{"amount", "n/a"}, {"paid_on", "2025-03-01"}};
                                                    })},
                         {"open_maintenance", tdRows(4, [](int i) {
                              // The time is exactly 48 hours before the clock set in open(), hence
                              // "2 days ago". Only the first request is in progress, which the
                              // badge test reads.
                              return QJsonObject{{"title", QStringLiteral("Leak %1").arg(i)},
                                                 {"status", i == 0 ? "in_progress" : "pending"},
                                                 {"requested_at", "2025-03-08T12:00:00Z"}};
                          })}}}};
}

// Owns the server, the recorder of messages and the router for one test, and supplies helpers that
// open the page and read its widgets.
class TenantDashboardTest : public ::testing::Test {
protected:
    TenantDashboardTest() : router(QStringLiteral("/tenant/dashboard"))
    {
        // The default address is set as well as the service's own, so a helper made without an
        // address reaches the fixture too.
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        RouterDelegate::setRoot(&router);
    }
    // The router member is destroyed right after this body, so the root pointer is cleared first
    // and never points at a dead router.
    ~TenantDashboardTest() override { RouterDelegate::setRoot(nullptr); }

    // The caller owns the page, and as a local of the test it is gone before the server and router
    // are.
    std::unique_ptr<TenantDashboard> open(int width)
    {
        auto page = std::make_unique<TenantDashboard>();
        page->resize(width, 900);
        page->show();
        // Noon on 10 March 2025, set before the wait below, so that texts such as "2 days ago" do
        // not depend on when the tests run.
        page->setClock([] { return QDateTime::fromString("2025-03-10T12:00:00Z", Qt::ISODate); });
        // The request count guards against ending too early, as a page that has not begun its load
        // is not loading either.
        EXPECT_TRUE(spinUntil([&] { return server.requestCount() > 0 && !page->controller()->isLoading(); }));
        return page;
    }
    // Searches the whole tree below the page. Tests take the first result as the first record's
    // row, so the order in which rows are created matters.
    template <class W = QWidget>
    QList<W*> named(QWidget* page, const QString& name)
    {
        return page->findChildren<W*>(name);
    }
    QString counted(QWidget* page, const QString& name)
    {
        auto* counter = page->findChild<AnimatedCounter*>(name);
        if (!counter)
            return QStringLiteral("<none>");
        EXPECT_TRUE(spinUntil([&] { return !counter->isRunning(); }));
        return counter->text();
    }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    RouterDelegate router;
};

TEST_F(TenantDashboardTest, FiguresAndListsAsTheRecordHoldsThem)
{
    server.on("GET", kDashboardPath, FixtureResponse::json(200, tdDashboard()));
    auto page = open(1280);
    // The balance 12499.6 is rounded to whole shillings here, while the amounts in the lists below
    // keep two decimals.
    EXPECT_EQ(counted(page.get(), "currentBalanceCounter"), "KSh 12,500");
    EXPECT_EQ(counted(page.get(), "upcomingBillsCounter"), "3");
    EXPECT_EQ(counted(page.get(), "activeLeasesCounter"), "1");
    EXPECT_EQ(counted(page.get(), "openMaintenanceCounter"), "4");
    // Seven bills show five rows while the count stays 3; four requests show three.
    EXPECT_EQ(named(page.get(), "billRow").size(), 5);
    EXPECT_EQ(named(page.get(), "requestRow").size(), 3);
    EXPECT_EQ(named(page.get(), "paymentRow").size(), 2);
    QStringList owed;
    for (QLabel* l : named<QLabel>(page.get(), "billAmount"))
        owed << l->text();
    // The first bill shows the 5,777 still outstanding and not its full 7,777; the second has no
    // such field and shows its amount.
    EXPECT_EQ(owed.mid(0, 2), (QStringList{"KSh 5,777.00", "KSh 451.00"}));
    const QList<QLabel*> amounts = named<QLabel>(page.get(), "paymentAmount");
    ASSERT_FALSE(amounts.isEmpty());
    EXPECT_EQ(amounts.first()->text(), "KSh 0.00");
    const QList<QLabel*> times = named<QLabel>(page.get(), "requestTime");
    ASSERT_FALSE(times.isEmpty());
    EXPECT_EQ(times.first()->text(), "2 days ago");
    const QList<QLabel*> badges = named<QLabel>(page.get(), "requestStatus");
    ASSERT_FALSE(badges.isEmpty());
    EXPECT_EQ(badges.first()->text(), "In Progress");
    const QList<QLabel*> rents = named<QLabel>(page.get(), "leaseRent");
    ASSERT_FALSE(rents.isEmpty());
    EXPECT_EQ(rents.first()->text(), "KSh 83,500.00");
    EXPECT_EQ(ui.count("error"), 0);
}

TEST_F(TenantDashboardTest, AMissingSummaryShowsFourZerosAndEmptyTexts)
{
    // The answer succeeds but its data is empty, so the summary and all four lists are missing at
    // once.
    server.on("GET", kDashboardPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    auto page = open(1280);
    EXPECT_EQ(counted(page.get(), "currentBalanceCounter"), "KSh 0");
    EXPECT_EQ(counted(page.get(), "upcomingBillsCounter"), "0");
    EXPECT_EQ(counted(page.get(), "activeLeasesCounter"), "0");
    EXPECT_EQ(counted(page.get(), "openMaintenanceCounter"), "0");
    QStringList empties;
    for (QLabel* l : named<QLabel>(page.get(), "emptyText"))
        empties << l->text();
    // Sorted so that the check does not depend on where the sections stand on the page.
    empties.sort();
    EXPECT_EQ(empties, (QStringList{"No active leases found", "No open maintenance requests", "No recent payments",
                                    "No upcoming bills"}));
    auto* files = page->findChild<QToolButton*>("viewPropertyFilesButton");
    ASSERT_NE(files, nullptr);
    // With no lease there are no property files to open, so the button is there but disabled.
    EXPECT_FALSE(files->isEnabled());
}

TEST_F(TenantDashboardTest, TheFilesButtonOpensThePropertyFilesWithALease)
{
    server.on("GET", kDashboardPath, FixtureResponse::json(200, tdDashboard(1)));
    auto page = open(1280);
    auto* files = page->findChild<QToolButton*>("viewPropertyFilesButton");
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(files->isEnabled());
    EXPECT_EQ(files->accessibleName(), "View property files");
    files->click();
    // The location is read from the fixture's router, which the page reaches as the root delegate.
    EXPECT_TRUE(spinUntil([&] { return router.currentLocation() == "/tenant/property-files"; }));
}

// Queued answers are used one per request, so each is added just before the click that consumes
// it.
TEST_F(TenantDashboardTest, UnauthorisedFailuresAreNotShownOthersAreAndTheRecordStays)
{
    server.enqueue(FixtureResponse::json(200, tdDashboard()));
    auto page = open(1280);
    // The status is 400 and not 401, so staying silent cannot rest on a 401 status code.
    server.enqueue(FixtureResponse::json(400, QByteArray(R"({"success":false,"message":"Unauthorized"})")));
    page->findChild<QToolButton*>("refreshButton")->click();
    // The second load has ended by now, so an error message would already be on record when the
    // count is checked.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2 && !page->controller()->isLoading(); }));
    EXPECT_EQ(ui.count("error"), 0);
    server.enqueue(FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Database offline"})")));
    page->findChild<QToolButton*>("refreshButton")->click();
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    EXPECT_EQ(ui.messages("error").value(0), "Database offline");
    // The five rows come from the first answer and have survived two failed refreshes.
    EXPECT_EQ(named(page.get(), "billRow").size(), 5);
}

TEST_F(TenantDashboardTest, RefreshDuringALoadSendsNothingMore)
{
    // The 300 ms delay keeps the load open long enough to click refresh in the middle of it.
    FixtureResponse slow = FixtureResponse::json(200, tdDashboard());
    slow.delayMs = 300;
    server.setFallback([slow](const RecordedRequest&) { return slow; });
    // open() is not used here because it returns only after loading has ended.
    auto page = std::make_unique<TenantDashboard>();
    page->resize(1280, 900);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    EXPECT_TRUE(page->findChild<DashboardLoadingSkeleton*>()->isVisible());
    page->findChild<QToolButton*>("refreshButton")->click();
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->isLoading(); }));
    // The click during the load must be dropped and not queued, so the count is still 1 once
    // loading is over.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(page->findChild<DashboardLoadingSkeleton*>()->isVisible());
}

TEST_F(TenantDashboardTest, EveryWidthFitsTheWindow)
{
    server.on("GET", kDashboardPath, FixtureResponse::json(200, tdDashboard()));
    for (int width : {400, 800, 1280}) {
        auto page = open(width);
        auto* scroll = page->findChild<QScrollArea*>("dashboardScroll");
        ASSERT_NE(scroll, nullptr);
        QWidget* content = scroll->widget();
        ASSERT_NE(content, nullptr);
        // Content wider than the page would need sideways scrolling.
        EXPECT_LE(content->width(), page->width()) << width;
        // The limit of five bill rows holds at all three widths.
        EXPECT_EQ(named(page.get(), "billRow").size(), 5) << width;
    }
}

TEST_F(TenantDashboardTest, OnePageUsesTheRegisteredController)
{
    server.on("GET", kDashboardPath, FixtureResponse::json(200, tdDashboard()));
    auto first = open(1280);
    // Never shown: constructing it is enough to see which controller it takes.
    auto second = std::make_unique<TenantDashboard>();
    EXPECT_EQ(first->controller(), second->controller());
    // Compares addresses, so both pages must hold the registered instance itself and not an equal
    // one of their own.
    EXPECT_EQ(first->controller(), &Registry::instance().find<TenantDashboardController>());
}

} // namespace
