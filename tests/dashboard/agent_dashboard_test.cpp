/*
 * Checks the agent dashboard from its small text rules up to the whole page in a window. The plain
 * tests call the text helpers and the chart's label picker directly. The fixture tests run a local
 * HTTP server that hands the page canned JSON, wait for the controller to finish loading, then
 * find widgets by object name and compare their text, properties and geometry. A response has to
 * be registered before the page opens, because the page starts its first load without being asked.
 * Waiting goes through spinUntil, as replies and animations need the event loop.
 */
#include "dashboard/controllers/dashboard_controller.h"
#include "dashboard/screens/agent_dashboard.h"
#include "dashboard/screens/dashboard_charts.h"
#include "ui/widgets/dashboard_loading_skeleton.h"
#include "foundation/http/http_helper.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/list/list_views.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/animated_counter.h"
#include "ui/widgets/refresh_failed_notice.h"
#include "support/language_for_test.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDate>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace AgentDashboardText;

namespace {

const QString kPath = QStringLiteral("/api/agent/dashboard/agent");

// Builds the reply shared by most page tests, with deliberate irregularities: more rows than the
// page shows, one property without a name, and unit percentages outside 0 to 100. Changing a value
// here shifts expectations in several tests at once.
QJsonObject fullDashboard()
{
    QJsonArray properties;
    // Seven properties go in and the page is expected to show five, so the cut-off is exercised.
    // Property 2 gets no name, which is what makes the second table row read "Unknown".
    for (int i = 1; i <= 7; ++i) {
        QJsonObject p{{"property_id", i}, {"total_collected", 1000.0 * i}};
        if (i != 2)
            p.insert("property_name", QStringLiteral("Property %1").arg(i));
        properties.append(p);
    }
    // Six activities against five shown rows. Their timestamp is 90 seconds before the clock that
    // open() sets, hence "1 minute ago" in the table.
    QJsonArray activities;
    for (int i = 0; i < 6; ++i)
        activities.append(QJsonObject{{"type", "payment_received"},
                                      {"description", QStringLiteral("payment received %1").arg(i)},
                                      {"timestamp", "2025-03-07T09:58:30+03:00"}});
    // The percentages 140 and -5 test the clamping of the unit bars, which must come out as
    // fractions 1.0 and 0.0. A collected total of 1234.5 tests rounding, since the counter has to
    // aim at 1235.
    return {{"success", true},
            {"data",
             QJsonObject{{"summary", QJsonObject{{"total_properties", 12},
                                                 {"total_units", 1},
                                                 {"total_collected_month", 1234.5},
                                                 {"outstanding_balance", 50000},
                                                 {"total_tenants", 40}}},
                         {"top_properties", properties},
                         {"recent_activities", activities},
                         {"unit_status_overview",
                          QJsonObject{{"rows", QJsonArray{QJsonObject{{"label", "Occupied"}, {"status", "occupied"},
                                                                      {"count", 1}, {"percentage", 140}},
                                                          QJsonObject{{"status", "odd"}, {"count", 3}, {"percentage", -5}}}}}}}}};
}

// Gives each page test its own server, recording bridge and router. Tests register their responses
// first and then call open(), or build the page by hand when the loading state itself is under
// test.
class AgentDashboardTest : public ::testing::Test {
protected:
    AgentDashboardTest() : router(QStringLiteral("/agent/dashboard"))
    {
        // Must happen before a page exists, since the page's first request goes out on its own and
        // would otherwise miss the fixture server.
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
        RouterDelegate::setRoot(&router);
    }
    // The root pointer is cleared while the router member is still alive; members are destroyed
    // only after this body, so the global pointer does not dangle between tests.
    ~AgentDashboardTest() override { RouterDelegate::setRoot(nullptr); }

    // Returns a page that has finished its first load at the given width. The caller owns it, and
    // as a local of the test body it is destroyed before the fixture's server and router.
    std::unique_ptr<AgentDashboard> open(int width)
    {
        auto page = std::make_unique<AgentDashboard>();
        page->resize(width, 900);
        page->show();
        // A fixed clock keeps relative times stable whatever day the tests run. It is set before
        // the wait below, so it is in place before the event loop is spun for the reply.
        page->setClock([] { return QDateTime::fromString("2025-03-07T10:00:00+03:00", Qt::ISODate); });
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function
        // returning void. After a timeout the page is still returned and the caller's own checks
        // run on it.
        EXPECT_TRUE(spinUntil([&] { return !page->controller()->isLoading(); }));
        return page;
    }

    // Declaration order matters here: members are destroyed in reverse, so the server outlives the
    // router and the bridge.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    RouterDelegate router;
};

// Pins which name is greeted. A first name is trimmed and kept whole, so "anne marie" becomes
// "Anne marie", while from a last name only the first word is used. A blank first name counts as
// missing, and with no usable name or no user the greeting drops the name and comma.
TEST(AgentDashboardText, Greeting)
{
    auto user = [](std::optional<QString> first, std::optional<QString> last = std::nullopt) {
        User u;
        u.userType = QStringLiteral("agent_staff");
        u.firstName = std::move(first);
        u.lastName = std::move(last);
        return u;
    };
    struct Case {
        std::optional<User> user;
        const char* greeting;
    } cases[] = {
        {user("  jOHN  "), "Welcome back, John!"},
        {user("anne marie"), "Welcome back, Anne marie!"},
        {user(std::nullopt, "alpha beta"), "Welcome back, Alpha!"},
        {user("   ", "  wANJIKU   kamau"), "Welcome back, Wanjiku!"},
        {user(std::nullopt), "Welcome back!"},
        {std::nullopt, "Welcome back!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(greeting(c.user), c.greeting);
}

// Units are cut down, not rounded: 90 seconds is "1 minute ago", 59 seconds is still "Just now",
// and 25 hours is "1 day ago". A time in the future also reads "Just now". The +03:00 entry is the
// same instant as 09:58:30Z, so offsets must be honoured, and text that is no timestamp comes back
// unchanged.
TEST(AgentDashboardText, RelativeTimesAgainstAFixedNow)
{
    const QDateTime now = QDateTime::fromString("2025-03-07T10:00:00Z", Qt::ISODate);
    struct Case {
        const char* at;
        const char* shown;
    } cases[] = {
        {"2025-03-07T09:58:30Z", "1 minute ago"}, {"2025-03-07T09:59:01Z", "Just now"},
        {"2025-03-07T09:55:00Z", "5 minutes ago"}, {"2025-03-07T09:00:00Z", "1 hour ago"},
        {"2025-03-07T07:00:00Z", "3 hours ago"},  {"2025-03-06T09:00:00Z", "1 day ago"},
        {"2025-03-01T10:00:00Z", "6 days ago"},   {"2025-03-07T12:00:00Z", "Just now"},
        {"2025-03-07T12:58:30+03:00", "1 minute ago"}, {"yesterday", "yesterday"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTimestamp(c.at, now), c.shown) << c.at;
}

// One-line rules with their edges: missing names fall back to "A", a missing unit count reads as
// zero, and percentages turn into fractions held between 0 and 1.
TEST(AgentDashboardText, SmallRules)
{
    EXPECT_EQ(initials(QStringLiteral("payment received from tenant")), "PR");
    EXPECT_EQ(initials(std::nullopt), "A");
    EXPECT_EQ(initials(QStringLiteral(" x")), "X");
    EXPECT_EQ(typeChip("bill_created"), "Bill Created");
    EXPECT_EQ(unitsText(1), "1 unit");
    EXPECT_EQ(unitsText(std::nullopt), "0 units");
    EXPECT_EQ(unitsText(2), "2 units");
    EXPECT_EQ(unitFraction(140), 1);
    EXPECT_EQ(unitFraction(-5), 0);
    EXPECT_EQ(unitFraction(std::nullopt), 0);
    // The two neighbouring offsets mark the exact switch from page 1 to page 2. The negative
    // offset gives -1, so this function does not clamp and a caller using the result as an index
    // has to allow for that.
    EXPECT_EQ(statsPageFor(474), 2);
    EXPECT_EQ(statsPageFor(473), 1);
    EXPECT_EQ(statsPageFor(-158), -1);
    // The counter animates towards a whole number, and a half rounds up.
    EXPECT_EQ(moneyTarget(Money::parse("1234.5")), "1235");
}

// Labels are thinned by a regular stride starting at index 0. The cases show that neighbours need
// the text thickness plus 2: at thickness 12, spacing 14 keeps all seven, while 13.9 keeps every
// second one. With spacing 5 the stride is 3, since 15 is the first multiple to reach 14, giving
// 0, 3, 6, 9.
TEST(DashboardChartLabels, OnlyLabelsThatKeepApartAreDrawn)
{
    struct Case {
        int count;
        qreal spacing, thickness;
        QList<int> expected;
    } cases[] = {
        {7, 100, 12, {0, 1, 2, 3, 4, 5, 6}},
        {7, 14, 12, {0, 1, 2, 3, 4, 5, 6}},   // just room for each
        {7, 13.9, 12, {0, 2, 4, 6}},
        {10, 5, 12, {0, 3, 6, 9}},
        {1, 0, 12, {0}},
        {0, 10, 12, {}},
        {5, 0, 12, {0}},                      // no width at all: the first alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(DashboardSeriesChart::labelIndexes(c.count, c.spacing, c.thickness), c.expected)
            << c.count << " at " << c.spacing;
}

// Runs the same thinning through a real chart with a dense series, where the spacing comes from
// the widget's width and the thickness from its font.
TEST(DashboardChartLabels, FiftyOneWeeksOfAYearStayLegibleAtAnyWidth)
{
    QList<CollectionDataPoint> weeks;
    const QDate first(2026, 1, 4);
    // Sunday steps from 4 January reach 20 December 2026, so all 51 points stay within one year.
    for (int i = 0; i < 51; ++i) {
        CollectionDataPoint p;
        p.date = first.addDays(7 * i).toString("yyyy-MM-dd");
        p.amount = Money::fromWhole(1000 + 10 * i);
        weeks.append(p);
    }
    // Slots run from about 6 px at width 360 to about 58 px at 3000, so both the thinned and the
    // complete case are covered. Widths under 600 also switch the chart to its mobile form.
    for (const int width : {360, 700, 1400, 3000}) {
        SCOPED_TRACE(width);
        DashboardSeriesChart chart(DashboardSeriesChart::Kind::Line, width < 600);
        chart.resize(width, 300);
        chart.setPoints(weeks, "this_year");
        const QList<int> drawn = chart.drawnLabelIndexes();
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_EQ(drawn.first(), 0);
        // Neighbours stand at least a text's thickness apart.
        const qreal spacing = (width - 14 - 30 - 8) / 51.0;
        // The thickness is measured with the chart's own font at 10 px instead of being
        // hard-coded, because font metrics differ between machines. The font and size must match
        // what the chart uses for its labels.
        QFont small = chart.font();
        small.setPixelSize(10);
        const qreal thickness = QFontMetricsF(small).height();
        for (int k = 1; k < drawn.size(); ++k)
            EXPECT_GE((drawn.at(k) - drawn.at(k - 1)) * spacing, thickness) << drawn.at(k);
        // The same 2 px margin as in the label cases above: with it, every week is labelled, and
        // without it at least one label has to go.
        if (spacing >= thickness + 2) {
            EXPECT_EQ(drawn.size(), 51);
        } else {
            EXPECT_LT(drawn.size(), 51);
        }
        // The chart is never shown, so grabbing it is what makes its painting code run.
        EXPECT_FALSE(chart.grab().isNull());
    }
}

// Builds the page by hand because open() returns only after loading has ended, and the state
// before that is half of what is checked here.
TEST_F(AgentDashboardTest, SkeletonWhileLoadingThenContent)
{
    FixtureResponse slow = FixtureResponse::json(200, fullDashboard());
    // Long enough for the checks on the skeleton to run before the reply arrives; without the
    // delay they would race with it.
    slow.delayMs = 400;
    server.on("GET", kPath, slow);
    AgentDashboard page;
    page.resize(1280, 900);
    page.show();
    auto* skeleton = page.findChild<DashboardLoadingSkeleton*>();
    ASSERT_TRUE(skeleton);
    EXPECT_TRUE(skeleton->isVisible());
    EXPECT_FALSE(page.findChild<QScrollArea*>("dashboardScroll")->isVisible());
    ASSERT_TRUE(spinUntil([&] { return !page.controller()->isLoading(); }));
    EXPECT_FALSE(skeleton->isVisible());
    EXPECT_TRUE(page.findChild<QScrollArea*>("dashboardScroll")->isVisible());
}

// Covers three layouts from one reply. At 400 px the stats scroll and the activities pill is
// absent, at 800 px the pill appears, and at 1280 px the stats form a row and the lists become
// tables.
TEST_F(AgentDashboardTest, ArrangementByWidth)
{
    server.on("GET", kPath, FixtureResponse::json(200, fullDashboard()));
    struct Case {
        int width;
        const char* stats;
        bool activitiesPill;
        bool tables;
    } cases[] = {{400, "scroller", false, false}, {800, "scroller", true, false}, {1280, "row", true, true}};
    for (const Case& c : cases) {
        auto page = open(c.width);
        auto* stats = page->findChild<QWidget*>("statsCards");
        ASSERT_TRUE(stats) << c.width;
        EXPECT_EQ(stats->property("arrangement").toString(), c.stats) << c.width;
        EXPECT_EQ(page->findChild<QWidget*>("activitiesPill") != nullptr, c.activitiesPill) << c.width;
        EXPECT_EQ(page->findChild<QWidget*>("topPropertiesTable") != nullptr, c.tables) << c.width;
        EXPECT_TRUE(page->findChild<QPushButton*>("seeAllButton")) << c.width;
        // Below the table layout the lists are made of item widgets, cut to five out of seven
        // properties and six activities.
        if (!c.tables) {
            EXPECT_EQ(page->findChildren<QWidget*>("topPropertyItem").size(), 5);
            EXPECT_EQ(page->findChildren<QWidget*>("activityItem").size(), 5);
        }
        // Row layout on wide windows: collections and revenue side by side.
        auto* collections = page->findChild<QWidget*>("collectionsCard");
        auto* revenue = page->findChild<QWidget*>("revenueCard");
        ASSERT_TRUE(collections && revenue);
        // Equal tops mean side by side, different tops mean stacked. geometry() is relative to the
        // parent, so the comparison relies on both cards being placed in the same coordinates.
        EXPECT_EQ(collections->geometry().top() == revenue->geometry().top(), c.tables) << c.width;
    }
}

// Follows single values from the JSON to the screen at desktop width, including the missing name,
// the out-of-range percentages and the rounding.
TEST_F(AgentDashboardTest, FiguresPropertiesUnitsAndActivities)
{
    server.on("GET", kPath, FixtureResponse::json(200, fullDashboard()));
    auto page = open(1280);
    auto* monthly = page->findChild<QWidget*>("statMonthlyCollections")->findChild<AnimatedCounter*>();
    EXPECT_EQ(monthly->target(), 1235);
    // The target is set at once, but the text counts up to it, so the displayed figure needs a
    // wait with a generous limit.
    ASSERT_TRUE(spinUntil([&] { return monthly->text() == "KSh 1,235"; }, 8000));
    EXPECT_EQ(page->findChild<QWidget*>("statTotalProperties")->findChild<QLabel*>("statSub")->text(), "1 units");

    auto* table = page->findChild<ListTableView*>("topPropertiesTable");
    ASSERT_TRUE(table);
    QAbstractItemModel* m = table->model();
    ASSERT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->index(1, 0).data().toString(), "Unknown");
    EXPECT_EQ(m->index(0, 1).data().toString(), "KSh 1,000");
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "PROPERTY");

    // Bars and counts are matched by position, so they have to follow the order of the rows in the
    // reply. The second row has no label and must still get a bar.
    const QList<QWidget*> bars = page->findChildren<QWidget*>("unitBar");
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars.at(0)->property("fraction").toDouble(), 1.0);
    EXPECT_EQ(bars.at(1)->property("fraction").toDouble(), 0.0);
    const QList<QLabel*> counts = page->findChildren<QLabel*>("unitCount");
    EXPECT_EQ(counts.at(0)->text(), "1 unit");
    EXPECT_EQ(counts.at(1)->text(), "3 units");

    auto* activities = page->findChild<ListTableView*>("activitiesTable");
    ASSERT_TRUE(activities);
    ASSERT_EQ(activities->model()->rowCount(), 5);
    EXPECT_EQ(activities->model()->index(0, 1).data().toString(), "Payment Received");
    EXPECT_EQ(activities->model()->index(0, 2).data().toString(), "1 minute ago");
}

// The language changes while the page is open, so this checks that headings already on screen are
// replaced, not merely that a new page starts out translated.
TEST_F(AgentDashboardTest, TableHeadingsFollowASwitchToSwahili)
{
    server.on("GET", kPath, FixtureResponse::json(200, fullDashboard()));
    auto page = open(1280);
    ASSERT_TRUE(page->findChild<ListTableView*>("topPropertiesTable"));
    const LanguageForTest swahili(QStringLiteral("sw_KE"));
    struct Heading {
        const char* table;
        int column;
        const char* key;
        const char* english;
    };
    const Heading headings[] = {{"topPropertiesTable", 0, "property", "PROPERTY"},
                                {"topPropertiesTable", 1, "collected", "COLLECTED"},
                                {"activitiesTable", 0, "description", "DESCRIPTION"},
                                {"activitiesTable", 1, "type", "TYPE"}};
    for (const Heading& h : headings) {
        QString shown;
        // The table is looked up again on every poll, so one that is rebuilt during the switch is
        // not read through an old pointer. The wait ends at the first heading that is not empty.
        ASSERT_TRUE(spinUntil([&] {
            auto* table = page->findChild<ListTableView*>(h.table);
            shown = table ? table->model()->headerData(h.column, Qt::Horizontal).toString() : QString();
            return !shown.isEmpty();
        })) << h.table;
        EXPECT_EQ(shown, trKey(h.key).toUpper()) << h.key;
        // Guards the line above: if the key had no Swahili text and fell back to English, both
        // sides there would agree and prove nothing.
        EXPECT_NE(shown, QString(h.english)) << h.key;
    }
}

// A successful reply with an empty data object must give zeros and the empty texts. The names and
// expected texts are paired by index, so the two lists have to stay in step.
TEST_F(AgentDashboardTest, MissingSummaryShowsZerosAndEmptyTexts)
{
    server.on("GET", kPath, FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
    auto page = open(400);
    const QStringList names{"statTotalProperties", "statMonthlyCollections", "statOutstandingBalance", "statTotalTenants"};
    const QStringList shown{"0", "KSh 0", "KSh 0", "0"};
    for (int i = 0; i < names.size(); ++i) {
        auto* counter = page->findChild<QWidget*>(names.at(i))->findChild<AnimatedCounter*>();
        ASSERT_TRUE(spinUntil([&] { return counter->text() == shown.at(i); })) << counter->text().toStdString();
    }
    EXPECT_EQ(page->findChild<QWidget*>("statTotalProperties")->findChild<QLabel*>("statSub")->text(), "0 units");
    EXPECT_TRUE(page->findChild<QLabel*>("unitsEmpty"));
    EXPECT_TRUE(page->findChild<QLabel*>("topPropertiesEmpty"));
    EXPECT_TRUE(page->findChild<QLabel*>("activitiesEmpty"));
    // The charts show their generated zero series.
    auto* line = page->findChild<DashboardSeriesChart*>("collectionsChart");
    // Twelve is the number of points generated for a year range. With all of them zero, the axis
    // falls back to its smallest scale, step 200 up to 1000.
    EXPECT_EQ(line->values().size(), 12);
    EXPECT_EQ(line->axis(), (DashboardCharts::Axis{200, 1000}));
    auto* bars = page->findChild<DashboardSeriesChart*>("revenueChart");
    EXPECT_EQ(bars->values().size(), 12);
}

// Scrolls the stats by hand at phone width and checks that the page index and the dots agree.
// Pages count from 0, so page 2 lights the third of four dots.
TEST_F(AgentDashboardTest, StatDotsFollowTheScroller)
{
    server.on("GET", kPath, FixtureResponse::json(200, fullDashboard()));
    auto page = open(400);
    auto* scroller = page->findChild<QScrollArea*>("statsScroller");
    ASSERT_TRUE(scroller);
    // Qt limits a scroll bar value to its maximum, so the test also depends on the cards being
    // wide enough together to scroll this far.
    scroller->horizontalScrollBar()->setValue(474);
    EXPECT_EQ(page->currentStatsPage(), 2);
    const QList<QWidget*> dots = page->findChildren<QWidget*>("statsDot");
    ASSERT_EQ(dots.size(), 4);
    EXPECT_TRUE(dots.at(2)->property("active").toBool());
}

// Changes the range through the controller instead of the menu, then checks the request parameter,
// the pill's text and where the button navigates.
TEST_F(AgentDashboardTest, RangePillAndSeeAll)
{
    server.on("GET", kPath, FixtureResponse::json(200, fullDashboard()));
    auto page = open(1280);
    runTask(page->controller()->updateTopPropertiesRange("quarter"));
    EXPECT_EQ(server.lastRequest().queryValue("top_properties_range"), "quarter");
    QPushButton* pill = nullptr;
    // Keeps the last match, so that a newly added pill is the one read should an earlier one still
    // hang in the card.
    for (auto* b : page->findChild<QWidget*>("topPropertiesCard")->findChildren<QPushButton*>("rangePill"))
        pill = b;
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text(), "Last 90 Days");
    QTest::mouseClick(page->findChild<QPushButton*>("seeAllButton"), Qt::LeftButton);
    EXPECT_EQ(router.currentLocation(), "/agent/system-logs");
}

TEST_F(AgentDashboardTest, RefreshTurnsItsIconInSightWhileTheDashboardReloads)
{
    server.on("GET", kPath, FixtureResponse::json(200, fullDashboard()));
    auto page = open(1280);
    FixtureResponse slow = FixtureResponse::json(200, fullDashboard());
    slow.delayMs = 300;
    // Replaces the fast response only after the first load, so just the reload is slow enough to
    // be observed midway.
    server.on("GET", kPath, slow);
    auto* refresh = page->findChild<QToolButton*>("refreshButton");
    ASSERT_TRUE(refresh);
    EXPECT_FALSE(refresh->property("spinning").toBool());
    const int before = server.requestCount();
    refresh->click();
    // No event loop runs between the click and this check, so the loading state has to be set
    // synchronously by the click handler.
    ASSERT_TRUE(page->controller()->isLoading());
    EXPECT_TRUE(refresh->property("spinning").toBool());
    // The placeholder fills the body; the turning button stays shown above it.
    EXPECT_TRUE(page->findChild<DashboardLoadingSkeleton*>()->isVisible());
    EXPECT_TRUE(refresh->isVisible());
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->isLoading(); }));
    EXPECT_FALSE(refresh->property("spinning").toBool());
    // Exactly one more request: a click must not trigger a second load. The pointer comparison
    // after it shows the button survives the rebuild of the content.
    EXPECT_EQ(server.requestCount(), before + 1);
    EXPECT_EQ(page->findChild<QToolButton*>("refreshButton"), refresh) << "one button for the page's life";
}

// The key goes to a focused child, not to the page itself, so this fails if F5 works only while
// the page holds the focus.
TEST_F(AgentDashboardTest, F5Reloads)
{
    server.on("GET", kPath, FixtureResponse::json(200, fullDashboard()));
    auto page = open(1280);
    const int before = server.requestCount();
    page->activateWindow();
    // Focus and shortcuts depend on an active window, and activation is asynchronous on many
    // platforms.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    auto* refresh = page->findChild<QWidget*>("refreshButton");
    refresh->setFocus();
    QTest::keyClick(refresh, Qt::Key_F5);
    ASSERT_TRUE(server.waitForRequests(before + 1));
    EXPECT_TRUE(spinUntil([&] { return !page->controller()->isLoading(); }));
}

// A reload that fails keeps the figures and says above them that they could
// not be refreshed; its "Try Again" reloads, and a success takes the notice away.
TEST_F(AgentDashboardTest, FiguresThatCouldNotBeRefreshedSaySo)
{
    // Responses are queued one at a time, each just before the request meant to use it: success,
    // failure, success.
    server.enqueue(FixtureResponse::json(200, fullDashboard()));
    auto page = open(1280);
    auto* notice = page->findChild<RefreshFailedNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    server.enqueue(FixtureResponse::json(500, QJsonObject{{"message", "Database is resting"}}));
    QTest::mouseClick(page->findChild<QToolButton*>("refreshButton"), Qt::LeftButton);
    // Both conditions are needed, since the notice and the end of loading need not come in the
    // same step.
    ASSERT_TRUE(spinUntil([&] { return notice->isVisible() && !page->controller()->isLoading(); }));
    EXPECT_EQ(notice->text(), "The figures shown could not be refreshed: Database is resting");
    // The summary from the first load must survive the failed one; the error is also reported once
    // through the bridge.
    EXPECT_EQ(page->controller()->summary()->totalProperties, 12);
    EXPECT_EQ(ui.messages("error"), QStringList{"Database is resting"});
    const int before = server.requestCount();
    server.enqueue(FixtureResponse::json(200, fullDashboard()));
    QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(server.waitForRequests(before + 1));
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->isLoading() && !notice->isVisible(); }));
}

} // namespace

// The card is built on its own at several widths, while the open page only supplies a controller
// with loaded data. The large total makes for a wide chip, so three in a row soon run out of
// space.
TEST_F(AgentDashboardTest, RevenueChipsWrapRatherThanSqueeze)
{
    QJsonObject body = fullDashboard();
    QJsonObject data = body.value("data").toObject();
    data.insert("revenue_updates", QJsonObject{{"total_rent", 1250000}, {"total_deposits", 950}, {"total_collected", 12000000}});
    body.insert("data", data);
    server.on("GET", kPath, FixtureResponse::json(200, body));
    auto page = open(1280);
    bool wrapped = false;
    for (const int width : {600, 300, 220, 160}) {
        SCOPED_TRACE(width);
        // The card has no parent, so the unique_ptr owns it, and it is gone before the page whose
        // controller it was given.
        std::unique_ptr<QWidget> card(DashboardChartCards::revenueUpdates(page->controller(), true, QDate(2025, 3, 7)));
        card->resize(width, 600);
        card->show();
        // Lets the layout settle at the new width before any geometry is read.
        QApplication::processEvents();
        QList<QWidget*> chips;
        for (const char* name : {"revenueChipRent", "revenueChipDeposits", "revenueChipTotal"}) {
            auto* chip = card->findChild<QWidget*>(name);
            ASSERT_TRUE(chip) << name;
            chips << chip;
        }
        // Each chip must keep its preferred width, stay inside the card and overlap no other. The
        // geometry checks compare positions directly, which requires the chips to share the card's
        // coordinates.
        for (int i = 0; i < chips.size(); ++i) {
            EXPECT_GE(chips[i]->width(), chips[i]->sizeHint().width()) << i;
            EXPECT_TRUE(card->rect().contains(chips[i]->geometry())) << i;
            for (int j = i + 1; j < chips.size(); ++j)
                EXPECT_FALSE(chips[i]->geometry().intersects(chips[j]->geometry())) << i << " " << j;
        }
        // Collected over all widths, because which of them wraps depends on the font; one is
        // enough.
        wrapped = wrapped || chips.last()->y() > chips.first()->y();
    }
    EXPECT_TRUE(wrapped); // a card too narrow for one row of three
}

// Checks the column widths at three desktop sizes. Spare or lacking room is meant to be taken up
// by the first activities column, while the others keep at least their content width.
TEST_F(AgentDashboardTest, DesktopTablesFitTheirCardsAndKeepShortColumnsWhole)
{
    server.on("GET", kPath, FixtureResponse::json(200, fullDashboard()));
    for (const int width : {1100, 1280, 1920}) {
        SCOPED_TRACE(width);
        auto page = open(width);
        for (const char* name : {"topPropertiesTable", "activitiesTable"}) {
            SCOPED_TRACE(name);
            auto* table = page->findChild<ListTableView*>(name);
            ASSERT_TRUE(table);
            QApplication::processEvents();
            const int rows = table->model()->rowCount();
            int columns = 0;
            for (int c = 0; c < table->model()->columnCount(); ++c)
                columns += table->columnWidth(c);
            // At least as wide as the card, and every row visible above a scroll bar.
            EXPECT_GE(columns, table->viewport()->width());
            EXPECT_GE(table->viewport()->height(), rows * table->verticalHeader()->defaultSectionSize());
            // The scroll bar may have a range only when the columns really exceed the viewport,
            // which rules out a stray few pixels of scrolling.
            EXPECT_EQ(table->horizontalScrollBar()->maximum() > 0, columns > table->viewport()->width());
        }
        // Two columns fit the wide card: they fill it exactly, nothing to scroll.
        auto* properties = page->findChild<ListTableView*>("topPropertiesTable");
        EXPECT_EQ(properties->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(properties->columnWidth(0) + properties->columnWidth(1), properties->viewport()->width());
        // On the narrow activities card the description gives way (elided, whole in its
        // tooltip) while the short columns keep their words whole: the row fits, nothing
        // scrolls sideways, and the description still shows a readable share.
        auto* activities = page->findChild<ListTableView*>("activitiesTable");
        int activityColumns = 0;
        for (int c = 0; c < activities->model()->columnCount(); ++c)
            activityColumns += activities->columnWidth(c);
        EXPECT_EQ(activityColumns, activities->viewport()->width());
        EXPECT_EQ(activities->horizontalScrollBar()->maximum(), 0);
        // The chips are drawn whole (their padding counted), so on the narrowest card
        // the description alone gives way, down to a few letters at 1100 px.
        EXPECT_GE(activities->columnWidth(0), width >= 1280 ? 72 : activities->horizontalHeader()->minimumSectionSize());
        // QTableView makes sizeHintForColumn protected, while the base class has it public, so the
        // call has to go through a base pointer.
        const QAbstractItemView* view = activities; // the content width of a column
        // With room for every column the description is whole, and the room to spare is its.
        int content = 0;
        for (int c = 0; c < activities->model()->columnCount(); ++c)
            content += view->sizeHintForColumn(c);
        if (content <= activities->viewport()->width()) {
            EXPECT_GE(activities->columnWidth(0), view->sizeHintForColumn(0));
        }
        // Starts at 1 because column 0, the description, is the one allowed to shrink below its
        // content.
        for (int c = 1; c < activities->model()->columnCount(); ++c)
            EXPECT_GE(activities->columnWidth(c), view->sizeHintForColumn(c)) << c;
        EXPECT_GT(activities->columnWidth(2), 40);
    }
}
