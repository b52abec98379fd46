/*
 * Checks the financial overview page, from its static formatting and chart arithmetic up to the
 * whole widget in a shown window. The window tests feed a canned server answer through the
 * registered service and the page's controller, then read the result back from labels, chart and
 * buttons found by object name. The window's width picks the layout: 1280 gives the desktop one,
 * 420 the mobile one with shortcuts. Router root and registry are process-wide, so they are set
 * before the page is built and cleared after it is deleted.
 */
#include "financials/api/agent_dashboard_api_service.h"
#include "financials/controllers/financials_overview_controller.h"
#include "financials/screens/financials_overview_screen.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/charts/grouped_bar_chart.h"
#include "ui/ui_test_helpers.h"

#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Builds one trend entry. Text that does not parse gives an empty object, which reads as an entry
// with no values.
QJsonObject overviewEntry(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// An overview page in a shown window of a given width over the fixture server.
struct OverviewWindow {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    DialogWindow window;
    RouterDelegate router{QStringLiteral("/agent/financials/overview")};
    // Becomes null if the page is deleted elsewhere, for instance by its parent widget, which
    // keeps the delete in the destructor harmless.
    QPointer<FinancialsOverviewScreen> page;
    // Returns only once the page's own first fetch has ended, so tests start from a drawn page
    // with one request already counted.
    explicit OverviewWindow(int width, FixtureResponse answer) : window(QSize(width, 900))
    {
        RouterDelegate::setRoot(&router);
        // A fallback, not a queued answer: fetches after a period change get the same body until a
        // test replaces it.
        server.setFallback([answer](const RecordedRequest&) { return answer; });
        // Must precede the page. Without a registered service the controller would make one for
        // the default base URL and miss this server.
        Registry::instance().put(new AgentDashboardApiService(HttpHelper(server.baseUrl())));
        auto* col = new QVBoxLayout(window.window.get());
        col->setContentsMargins(0, 0, 0, 0);
        page = new FinancialsOverviewScreen();
        col->addWidget(page);
        // The request is awaited before the loading flag, so a page that had not begun to fetch
        // could not pass for one that had finished.
        EXPECT_TRUE(server.waitForRequests(1));
        EXPECT_TRUE(spinUntil([this] { return !page->controller()->isLoading(); }));
        // A little more event loop time, so that the page can redraw with the answer before a test
        // looks at it.
        spinFor(20);
    }
    // The page goes first, while the router, the registry entries and the server it works with
    // still exist.
    ~OverviewWindow()
    {
        delete page;
        RouterDelegate::setRoot(nullptr);
        Registry::instance().reset();
    }
    QString text(const QString& name) const
    {
        auto* l = page->findChild<QLabel*>(name);
        // A marker instead of an empty text, so that a missing label cannot be confused with a
        // blank one.
        return l ? l->text() : QStringLiteral("<none>");
    }
};

FixtureResponse answerOf(const char* body) { return FixtureResponse::json(200, QByteArray(body)); }

} // namespace

TEST(FinancialsOverviewScreen, CompactNumbersMoneyAndPeriodNames)
{
    // The unit is chosen before rounding: 999999 is below a million, so it is divided by 1000 and
    // 999.999 rounds to 1000.0K. In the same way 999.6 stays without a unit and rounds to 1000.
    // Negative values are not shortened.
    const std::pair<double, const char*> compact[] = {
        {2500000, "2.5M"}, {1000000, "1.0M"}, {1500, "1.5K"}, {999999, "1000.0K"}, {1000, "1.0K"},
        {750, "750"}, {0, "0"}, {-1500, "-1500"}, {999.6, "1000"},
    };
    for (const auto& [value, text] : compact)
        EXPECT_EQ(FinancialsOverviewScreen::_compactFormat(value), QString(text)) << value;
    // Amounts are shown in whole units, rounded to the nearest: 450000.49 goes down and 999.5 goes
    // up to 1,000. A minus sign stands before the currency, not before the digits.
    const std::pair<const char*, const char*> money[] = {
        {"1250000", "KSh 1,250,000"}, {"0", "KSh 0"}, {"450000.49", "KSh 450,000"}, {"999.5", "KSh 1,000"}, {"-2500", "-KSh 2,500"},
    };
    for (const auto& [value, text] : money)
        EXPECT_EQ(FinancialsOverviewScreen::_formatCurrency(Money::parse(QString::fromLatin1(value))), QString(text)) << value;
    // Case does not matter, and an unknown period falls back to the monthly wording.
    const std::pair<const char*, const char*> periods[] = {
        {"Daily", "Today"}, {"WEEKLY", "This Week"}, {"Monthly", "This Month"}, {"yearly", "This Year"}, {"x", "This Month"},
    };
    for (const auto& [period, label] : periods)
        EXPECT_EQ(FinancialsOverviewScreen::_getPeriodLabel(period), QString(label)) << period;
}

TEST(FinancialsOverviewScreen, BottomLabelsAreRewrittenByPeriod)
{
    // Each row holds the raw label, the period and the expected text. A month that is not a number
    // counts as the first, so "2025-xx" gives Jan, while a number outside 1 to 12 leaves the label
    // untouched. Daily labels need all three parts, so "2025-03" stays as it is. Labels without
    // the expected dashes are also kept, except that the weekly "202514" loses its first two
    // characters.
    const char* const cases[][3] = {
        {"2025-03", "Monthly", "Mar"},       {"2025-12", "Monthly", "Dec"},     {"2025", "Monthly", "2025"},
        {"2025-xx", "Monthly", "Jan"},       {"2025-13", "Monthly", "2025-13"}, {"2025-00", "Monthly", "2025-00"},
        {"202503", "Monthly", "202503"},        {"2025-03-14", "Daily", "Mar 14"}, {"2025-03", "Daily", "2025-03"},
        {"2025-ab-02", "Daily", "Jan 02"},   {"2025-14-02", "Daily", "2025-14-02"}, {"20250314", "Daily", "20250314"},
        {"202514", "Weekly", "Wk 2514"},     {"2025-W14", "Weekly", "2025-W14"}, {"2025-03", "Yearly", "2025-03"},
        {"", "Monthly", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FinancialsOverviewScreen::axisLabel(c[0], c[1]), QString(c[2])) << c[0] << " " << c[1];
}

TEST(FinancialsOverviewScreen, LabelIntervalsAxisTopAndBarSizes)
{
    // The flag means the mobile layout. 24 groups on a desktop label every third one, and 7 on a
    // phone every second one. Without groups the interval is still 1, never 0.
    EXPECT_EQ(FinancialsOverviewScreen::labelInterval(24, false), 3);
    EXPECT_EQ(FinancialsOverviewScreen::labelInterval(7, true), 2);
    EXPECT_EQ(FinancialsOverviewScreen::labelInterval(10, false), 1);
    EXPECT_EQ(FinancialsOverviewScreen::labelInterval(5, true), 1);
    EXPECT_EQ(FinancialsOverviewScreen::labelInterval(0, true), 1);

    // When no entry has a positive value the axis ends at 100, so the chart never gets an empty or
    // negative range. Text such as "900" counts as zero here.
    EXPECT_DOUBLE_EQ(FinancialsOverviewScreen::axisTop({}), 100);
    EXPECT_DOUBLE_EQ(FinancialsOverviewScreen::axisTop({overviewEntry(R"({"total_income":0,"total_expenses":0})")}), 100);
    EXPECT_DOUBLE_EQ(FinancialsOverviewScreen::axisTop({overviewEntry(R"({"total_income":-5,"total_expenses":"900"})")}),
                     100);
    // The top is the largest income or expense in the list plus a fifth: 1500 * 1.2 = 1800. The
    // second entry has no income, which does not matter.
    EXPECT_DOUBLE_EQ(FinancialsOverviewScreen::axisTop({overviewEntry(R"({"total_income":1000,"total_expenses":200})"),
                                                        overviewEntry(R"({"total_expenses":1500})")}),
                     1800);
    // Trend entries are read leniently, unlike the card figures: text or null becomes zero instead
    // of raising an error, so one odd entry does not cost the whole chart.
    EXPECT_EQ(FinancialsOverviewScreen::trendValue(overviewEntry(R"({"v":"12"})"), "v"), Money());
    EXPECT_EQ(FinancialsOverviewScreen::trendValue(overviewEntry(R"({"v":null})"), "v"), Money());
    EXPECT_EQ(FinancialsOverviewScreen::trendValue(overviewEntry(R"({"v":12.5})"), "v"), Money::fromCents(1250));

    using M = FinancialsOverviewScreen::BarMetrics;
    // On a wide window with few groups the sizes stop at 12 for a bar and 4 for the gap.
    EXPECT_EQ(FinancialsOverviewScreen::barMetrics(1280, false, 12), (M{12, 4}));
    // 400 wide, mobile, 24 groups: (400 - 32 - 60) / 24 = 12.83 a group.
    const M narrow = FinancialsOverviewScreen::barMetrics(400, true, 24);
    // A bar takes 0.4 of its group and the gap a tenth: 12.83 gives about 5.13 and 1.28.
    EXPECT_NEAR(narrow.width, 0.4 * 308 / 24, 1e-9);
    EXPECT_NEAR(narrow.gap, 1.2833333, 1e-6);
    // With 200 groups the shares would be far below one pixel, so the minimum of 2 and 1 applies.
    EXPECT_EQ(FinancialsOverviewScreen::barMetrics(300, true, 200), (M{2, 1}));
    // Ticks stand at the fifths of the top; zero and the top itself are left out.
    EXPECT_EQ(GroupedBarChart::axisTicks(100), (QList<double>{20, 40, 60, 80}));
}

TEST(FinancialsOverviewScreen, EmptyFiguresReadZerosAndNoData)
{
    // An empty data object is a valid answer, so the cards show zeros and no error appears.
    OverviewWindow w(1280, answerOf(R"({"data":{}})"));
    EXPECT_EQ(w.text("totalCashCardTitle"), QString("Total Cash (This Month)"));
    EXPECT_EQ(w.text("totalCashCardAmount"), QString("KSh 0"));
    EXPECT_EQ(w.text("totalCashCardDetail"), QString("KSh 0 in Cash • KSh 0 in 0 Bank Accounts"));
    EXPECT_EQ(w.text("pendingSettlementsCardTitle"), QString("Pending Settlements (This Month)"));
    EXPECT_EQ(w.text("expensesCardAmount"), QString("KSh 0"));
    EXPECT_EQ(w.text("chartEmpty"), QString("No data available"));
    // The chart widget is not built at all when there is no trend, so callers of chart() must
    // expect null.
    EXPECT_EQ(w.page->chart(), nullptr);
    EXPECT_EQ(w.page->findChild<QWidget*>("overviewShortcuts"), nullptr);
}

TEST(FinancialsOverviewScreen, FiguresChartAndTooltipOnADesktopWindow)
{
    // The trend holds an expense given as text and a last entry with neither label nor usable
    // amount. Both must still take up a group in the chart.
    OverviewWindow w(1280, answerOf(R"({"data":{
        "total_cash":{"total":450000,"physical_cash":50000,"bank_balance":400000,"bank_accounts_count":3},
        "pending_settlements":120000.6,"period_expenses":35000,
        "trend_chart":[{"period_label":"2025-02","total_income":90000,"total_expenses":"n/a"},
                       {"period_label":"2025-03","total_income":100000,"total_expenses":20000},
                       {"total_income":null}]}})"));
    EXPECT_EQ(w.text("totalCashCardAmount"), QString("KSh 450,000"));
    EXPECT_EQ(w.text("totalCashCardDetail"), QString("KSh 50,000 in Cash • KSh 400,000 in 3 Bank Accounts"));
    EXPECT_EQ(w.text("pendingSettlementsCardAmount"), QString("KSh 120,001"));
    GroupedBarChart* chart = w.page->chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(w.page->findChild<QWidget*>("incomeExpenseCard")->height(), 380);
    // The largest amount is 100000, and 100000 * 1.2 = 120000. Its fifths give the axis labels
    // from 24.0K to 96.0K.
    EXPECT_DOUBLE_EQ(chart->top(), 120000);
    EXPECT_EQ(chart->bottomLabels(), (QStringList{"Feb", "Mar", ""}));
    EXPECT_EQ(chart->axisLabels(), (QStringList{"24.0K", "48.0K", "72.0K", "96.0K"}));
    // The "n/a" expense is drawn as a zero bar, which keeps the two series aligned.
    EXPECT_EQ(chart->groups()[0].values, (QList<double>{90000, 0}));
    EXPECT_EQ(chart->animation().duration(), 150);
    // The bar is looked up only after the animation has stopped, so the pointer aims at its final
    // rectangle.
    ASSERT_TRUE(spinUntil([&] { return chart->animation().state() == QAbstractAnimation::Stopped; }));
    const QRectF bar = chart->barRect(1, 0);
    QTest::mouseMove(chart, bar.center().toPoint());
    ASSERT_TRUE(spinUntil([&] { return !chart->tooltipText().isEmpty(); }));
    // The tooltip keeps the raw period label, whereas the axis shows the shortened "Mar".
    EXPECT_EQ(chart->tooltipText(), QString("2025-03\nIncome: KSh 100,000"));
    EXPECT_EQ(chart->tooltipFor(1, 1), QString("2025-03\nExpense: KSh 20,000"));
    EXPECT_EQ(w.page->findChild<QWidget*>("overviewShortcuts"), nullptr);
}

TEST(FinancialsOverviewScreen, PillsChooseThePeriodAlsoWhileLoadingAndErrorsReplaceTheBody)
{
    OverviewWindow w(1280, answerOf(R"({"data":{}})"));
    FixtureResponse slow = answerOf(R"({"data":{"period_expenses":10}})");
    slow.delayMs = 400;
    // Replaces the fast answer, so the loading state lasts 400 ms and can be observed and clicked
    // into.
    w.server.setFallback([slow](const RecordedRequest&) { return slow; });
    w.page->pill("Weekly")->click();
    ASSERT_TRUE(spinUntil([&] { return w.page->findChild<QWidget*>("overviewLoading") != nullptr; }));
    EXPECT_TRUE(w.page->pill("Weekly")->isEnabled());
    // The selected pill again, while the first fetch runs: a second fetch.
    w.page->pill("Weekly")->click();
    // One request from opening the page and one for each of the two clicks.
    ASSERT_TRUE(w.server.waitForRequests(3));
    EXPECT_EQ(w.server.lastRequest().queryValue("type"), QString("weekly"));
    ASSERT_TRUE(spinUntil([&] { return !w.page->controller()->isLoading(); }));
    EXPECT_EQ(w.text("expensesCardTitle"), QString("Expenses (This Week)"));
    EXPECT_EQ(w.text("expensesCardAmount"), QString("KSh 10"));

    w.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(500, QByteArray(R"({"message":"Ledger offline"})")); });
    w.page->pill("Yearly")->click();
    ASSERT_TRUE(spinUntil([&] { return w.text("overviewError") == QString("Ledger offline"); }));
    // On failure the cards are removed, not left standing with old figures next to the error.
    EXPECT_EQ(w.page->findChild<QWidget*>("totalCashCard"), nullptr);
    EXPECT_EQ(w.ui.count("error"), 1);
    EXPECT_EQ(w.page->pill("Daily")->accessibleName(), QString("Daily"));
}

TEST(FinancialsOverviewScreen, MobileWidthsStackTheCardsAndAddShortcuts)
{
    OverviewWindow w(420, answerOf(R"({"data":{"trend_chart":[
        {"period_label":"2025-03-01","total_income":1},{"period_label":"2025-03-02","total_income":2},
        {"period_label":"2025-03-03"},{"period_label":"2025-03-04"},{"period_label":"2025-03-05"},
        {"period_label":"2025-03-06"},{"period_label":"2025-03-07"}]}})"));
    // The window opened with the monthly period. These labels carry a day, which only the daily
    // format turns into "Mar 01".
    runTask(w.page->controller()->setSelectedPeriod("Daily"));
    spinFor(20);
    ASSERT_TRUE(w.page->isMobileLayout());
    GroupedBarChart* chart = w.page->chart();
    ASSERT_NE(chart, nullptr);
    // Seven groups on a mobile width give an interval of 2, so positions 0, 2, 4 and 6 keep their
    // label and the others are blank. Entries without amounts still count as groups.
    EXPECT_EQ(chart->style().labelInterval, 2);
    EXPECT_EQ(chart->bottomLabels(), (QStringList{"Mar 01", "", "Mar 03", "", "Mar 05", "", "Mar 07"}));
    EXPECT_EQ(w.page->findChild<QWidget*>("incomeExpenseCard")->height(), 300);
    auto* grid = w.page->findChild<QWidget*>("overviewShortcuts");
    ASSERT_NE(grid, nullptr);
    QStringList titles;
    for (int i = 0; i < 7; ++i)
        titles << grid->findChild<QToolButton*>(QString("shortcut_%1").arg(i))->text();
    EXPECT_EQ(titles, (QStringList{"Banking", "Cash Management", "Tenant Payments", "Settlements", "Agent Commissions",
                                   "Expenses", "Deposits Ledger"}));
    // The number is the position in the list above, so 5 is Expenses, which opens its overview
    // subroute.
    grid->findChild<QToolButton*>("shortcut_5")->click();
    EXPECT_EQ(w.router.currentLocation(), QString("/agent/financials/expenses/overview"));
}

// The page's route closes while a fetch's answer is on its way: the page lets
// go of the disposed controller at once, the late answer draws nothing and a
// pill pressed afterwards sends nothing.
TEST(FinancialsOverviewScreen, LetsGoOfItsControllerWhenTheRouteCloses)
{
    // Set up by hand because OverviewWindow waits for the first answer, and here the route has to
    // close before that.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    DialogWindow window(QSize(1280, 900));
    FixtureResponse slow = answerOf(R"({"data":{"period_expenses":10}})");
    slow.delayMs = 300;
    server.setFallback([slow](const RecordedRequest&) { return slow; });
    Registry::instance().put(new AgentDashboardApiService(HttpHelper(server.baseUrl())));
    // Set before the page is built, so that the controller created with it belongs to this route
    // and goes when the route is removed.
    Registry::instance().setCurrentRoute(QStringLiteral("/agent/financials"));
    auto* page = new FinancialsOverviewScreen();
    (new QVBoxLayout(window.window.get()))->addWidget(page);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_NE(page->controller(), nullptr);

    Registry::instance().routeRemoved(QStringLiteral("/agent/financials"));
    EXPECT_EQ(page->controller(), nullptr);
    // The answer lands on nothing; the page stays as it was.
    ASSERT_TRUE(spinUntil([] {
        // Waits until no reply is running any more. This holds whether the request was finished or
        // aborted, and only then can the check below rule out a late drawing.
        for (QNetworkReply* reply : HttpHelper::network().findChildren<QNetworkReply*>())
            if (reply->isRunning())
                return false;
        return true;
    }));
    // The card was never built, since no answer had reached the page while it had a controller.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("expensesCardAmount")), nullptr);
    page->pill(QStringLiteral("Weekly"))->click();
    EXPECT_EQ(server.requestCount(), 1);
    delete page;
    Registry::instance().reset();
}
