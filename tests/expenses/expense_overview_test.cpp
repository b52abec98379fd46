/*
 * Tests the expenses overview in two layers: the stand-alone helpers that work out axis steps,
 * labels and sort order, and the tab as it runs over canned server answers. Opening the screen
 * starts the first fetches, so a route that must shape them has to be registered before that. The
 * controller, found through the shared registry, holds the trends and the summary, and the tab
 * draws from them. Tests therefore wait for the controller's data first and mostly let the event
 * loop run a little longer before they read widgets.
 */
#include "expenses_test_support.h"

#include "expenses/models/expense_format.h"
#include "expenses/models/expense_overview.h"
#include "expenses/screens/expenses_overview_tab.h"
#include "expenses/screens/expenses_screen.h"
#include "ui/charts/grouped_bar_chart.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/pill_strip.h"
#include "ui/widgets/plain_label.h"

#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace expensetest;

namespace {

// A null label leaves periodLabel empty, which is how the sort test gets a period without a name.
// Paid and pending are set independently of the total, so a case may hold parts that exceed it.
AggregatedExpenseTrend period(const char* label, qint64 total, qint64 paid, qint64 pending, int count = 1)
{
    AggregatedExpenseTrend t;
    if (label)
        t.periodLabel = QLatin1String(label);
    t.totalAmount = Money::fromWhole(total);
    t.totalPaid = Money::fromWhole(paid);
    t.totalPending = Money::fromWhole(pending);
    t.count = count;
    return t;
}

// The text is spliced into the body unquoted, so it has to be a complete JSON array.
FixtureResponse trendAnswer(const char* labels, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":)") + labels + "}");
    r.delayMs = delayMs;
    return r;
}

// Pending is derived as total minus paid and goes negative when more is paid than owed: 1000 with
// 1200 paid gives -200. The three counts are fixed, and the card tests rely on them.
FixtureResponse summaryAnswer(double total, double paid, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(
        200, QJsonObject{{"success", true},
                         {"data", QJsonObject{{"total_amount", total}, {"total_paid", paid}, {"total_pending", total - paid},
                                              {"fully_paid_count", 4}, {"partially_paid_count", 2}, {"unpaid_count", 3}}}});
    r.delayMs = delayMs;
    return r;
}

// The fixture is declared before the window, so it is built first and destroyed last; the window
// never outlives the server it talks to.
struct Overview {
    Fixture f;
    PageWindow w;
    ExpensesOverviewTab* tab = nullptr;

    explicit Overview(int width = 1280) : w("/agent/financials/expenses/overview", width, 900, true)
    {
        // The periods come newest first, the reverse of what the chart shows, so a chart that kept
        // the server's order would fail the test.
        f.server.on("GET", "/api/agent/expenses/reports/trends", trendAnswer(R"([
            {"period_label":"2025-03","count":3,"total_amount":10000,"total_paid":4000,"total_pending":6000},
            {"period_label":"2025-02","count":2,"total_amount":500,"total_paid":500,"total_pending":0},
            {"period_label":"2025-01","count":1,"total_amount":800,"total_paid":0,"total_pending":800}])"));
        f.server.on("GET", "/api/agent/expenses/reports/summary", summaryAnswer(1000, 250));
    }
    ExpensesController& c() { return Registry::instance().find<ExpensesController>(); }
    ExpensesOverviewTab* open()
    {
        auto* page = w.put(new ExpensesScreen(0));
        tab = page->findChild<ExpensesOverviewTab*>();
        return tab;
    }
    // Both answers are needed, since the tab combines them. An empty trend list never counts as
    // settled, so a test for "no data" has to run the fetch to its end instead.
    bool settled()
    {
        return spinUntil([&] { return !c().trendExpenses().isEmpty() && c().expenseSummary().has_value(); });
    }
};

} // namespace

TEST(ExpenseOverview, WorksOutTheAxisAndTheLabels)
{
    // From 12000 to 999.6 the expected step is the smallest 1, 2 or 5 times a power of ten that is
    // at least a fifth of the top: 12000 / 5 = 2400 gives 5000, and 600 / 5 = 120 gives 200. A top
    // of 0 still gets a step, 1000, so the axis can be divided.
    const std::pair<double, double> steps[] = {{12000, 5000}, {600, 200}, {100, 20}, {3000, 1000},
                                               {999.6, 200}, {0.4, 0.2}, {0, 1000}};
    for (const auto& [top, step] : steps)
        EXPECT_DOUBLE_EQ(ExpenseOverview::smartInterval(top), step) << top;
    struct Label {
        const char* type;
        const char* label;
        const char* shown;
    };
    // A month number outside 1 to 12 is shown as M and the number without padding, so "2025-00"
    // becomes M0. Text that doesn't fit the type's pattern comes back unchanged, as do the weekly
    // and yearly labels.
    const Label labels[] = {{"Monthly", "2025-03", "Mar"}, {"Monthly", "2025-13", "M13"}, {"Monthly", "Q1", "Q1"},
                            {"Monthly", "2025-00", "M0"},  {"Daily", "2025-03-14", "Mar 14"}, {"Daily", "14 Mar", "14 Mar"},
                            {"Weekly", "2025-W11", "2025-W11"}, {"Yearly", "2025", "2025"}};
    for (const Label& l : labels)
        EXPECT_EQ(ExpenseOverview::periodAxisLabel(l.type, l.label), QString(l.shown)) << l.type << " " << l.label;
    EXPECT_EQ(ExpenseOverview::monthName("x"), "x");
    // 999.6 is below a thousand, so it gets no K, yet it is rounded to a whole number and reads
    // 1000.
    const std::pair<const char*, const char*> compact[] = {
        {"5000", "5.0K"}, {"1200000", "1.2M"}, {"950", "950"}, {"0", "0"}, {"999.6", "1000"}};
    for (const auto& [v, text] : compact)
        EXPECT_EQ(ExpenseOverview::compact(Money::parse(v)), QString(text)) << v;
    // The top is the largest total plus a fifth: 10000 x 1.2 = 12000.
    EXPECT_DOUBLE_EQ(ExpenseOverview::chartTop({period("a", 10000, 4000, 6000)}), 12000);
    // Nothing above 0: one step of 1000; a total below its bars: the tallest bar.
    EXPECT_DOUBLE_EQ(ExpenseOverview::chartTop({period("a", 0, 0, 0), AggregatedExpenseTrend{}}), 1000);
    // The total would give only 120, which would cut off the paid bar of 500.
    EXPECT_DOUBLE_EQ(ExpenseOverview::chartTop({period("a", 100, 500, 0)}), 500);
    EXPECT_EQ(ExpenseOverview::periodLabel("Weekly"), "This Week");
    // A type without its own label falls back to the month.
    EXPECT_EQ(ExpenseOverview::periodLabel("Quarterly"), "This Month");
    QStringList order;
    // Labels sort in descending order as text, and a period without a label goes last.
    for (const AggregatedExpenseTrend& t : ExpenseOverview::breakdown({period("2025-01", 1, 1, 0), period(nullptr, 1, 1, 0),
                                                                       period("2025-03", 1, 1, 0), period("2025-02", 1, 1, 0)}))
        order << t.periodLabel.value_or("<none>");
    EXPECT_EQ(order, (QStringList{"2025-03", "2025-02", "2025-01", "<none>"}));
}

TEST(ExpenseOverview, DrawsTheTrendOldestFirstAndTheBreakdownNewestFirst)
{
    Overview o;
    ASSERT_NE(o.open(), nullptr);
    ASSERT_TRUE(o.settled());
    // settled() watches the controller, not the widgets; this gives the tab time to redraw.
    spinFor(20);
    GroupedBarChart* chart = o.tab->chart();
    QStringList bottom;
    for (const GroupedBarChart::Group& g : chart->groups())
        bottom << g.label;
    EXPECT_EQ(bottom, (QStringList{"Jan", "Feb", "Mar"}));
    EXPECT_DOUBLE_EQ(chart->top(), 12000);
    EXPECT_EQ(chart->axisLabels().value(0), "0");
    EXPECT_EQ(chart->axisLabels().value(1), "5.0K");
    // Group 2 is March, the last one drawn; series 0 is paid and series 1 is pending.
    EXPECT_EQ(chart->tooltipFor(2, 0), "2025-03\nPaid: KSh 4,000.00");
    EXPECT_EQ(chart->tooltipFor(2, 1), "2025-03\nPending: KSh 6,000.00");
    EXPECT_FALSE(chart->accessibleDescription().isEmpty());
    EXPECT_EQ(o.tab->breakdownLabels(), (QStringList{"2025-03", "2025-02", "2025-01"}));
    EXPECT_EQ(o.tab->text("expenseBreakdownHeading"), "Monthly Breakdown");

    // Nothing to draw.
    o.f.server.on("GET", "/api/agent/expenses/reports/trends", trendAnswer("[]"));
    // The task is run to its end because settled() would wait in vain for a non-empty list.
    runTask(o.c().fetchTrendExpenses("Monthly"));
    EXPECT_TRUE(o.tab->noData()->isVisibleTo(o.w.window.get()));
    EXPECT_EQ(o.tab->noData()->text(), "No expense data available for Monthly view.");
    EXPECT_EQ(o.tab->text("expenseBreakdownEmpty"), "No data to show");
    o.f.server.on("GET", "/api/agent/expenses/reports/trends", trendAnswer(R"([{"period_label":"2025-03","total_amount":0}])"));
    runTask(o.c().fetchTrendExpenses("Monthly"));
    // One period of 0 is still data, so the chart takes its fallback top.
    EXPECT_DOUBLE_EQ(chart->top(), 1000);
}

TEST(ExpenseOverview, SummaryCardsFollowTheWidthClass)
{
    struct Case {
        int width;
        const char* paid;
        const char* pending;
    };
    // The long titles start at 1025; 1024 still has the short ones. 599 and 600 must read alike.
    const Case cases[] = {{599, "Paid (This Month)", "Unpaid (This Month)"},
                          {600, "Paid (This Month)", "Unpaid (This Month)"},
                          {1024, "Paid (This Month)", "Unpaid (This Month)"},
                          {1025, "Paid Expenses (This Month)", "Pending / Unpaid (This Month)"}};
    for (const Case& c : cases) {
        Registry::instance().reset();
        Overview o(c.width);
        o.open();
        ASSERT_TRUE(o.settled());
        spinFor(20);
        EXPECT_EQ(o.tab->text("expensePaidTitle"), c.paid) << c.width;
        EXPECT_EQ(o.tab->text("expensePendingTitle"), c.pending) << c.width;
        // Partially paid and unpaid are added, 2 + 3 = 5, while the paid card counts only the 4
        // fully paid.
        EXPECT_EQ(o.tab->text("expensePendingCount"), "5 transactions");
        EXPECT_EQ(o.tab->text("expensePaidCount"), "4 transactions");
        EXPECT_EQ(o.tab->text("expenseHeroPeriod"), "This Month");
    }
}

TEST(ExpenseOverview, ShowsThePaymentProgress)
{
    // Overpayment shows its true share in the text, 1200 / 1000 = 120%, but the bar stops at 100.
    // A total of 0 must give 0% rather than a division by zero.
    const std::tuple<double, double, const char*, int> cases[] = {{1000, 250, "25%", 25}, {0, 0, "0%", 0}, {1000, 1200, "120%", 100}};
    for (const auto& [total, paid, text, bar] : cases) {
        Registry::instance().reset();
        Overview o;
        o.f.server.on("GET", "/api/agent/expenses/reports/summary", summaryAnswer(total, paid));
        o.open();
        ASSERT_TRUE(o.settled());
        spinFor(20);
        EXPECT_EQ(o.tab->text("expenseProgress"), QString(text));
        EXPECT_EQ(o.tab->progressBar()->value(), bar);
        EXPECT_EQ(o.tab->text("expenseTotal"), ExpenseFormat::money(Money::of(total)));
    }
}

TEST(ExpenseOverview, TheFiguresBelongToTheHighlightedPill)
{
    Overview o;
    o.open();
    ASSERT_TRUE(o.settled());
    EXPECT_EQ(o.tab->pills()->selected(), "Monthly");
    // Weekly answers slowly, Monthly at once: Monthly's figures stay.
    o.f.server.on("GET", "/api/agent/expenses/reports/trends", [](const RecordedRequest& r) {
        if (r.queryValue("type") == "weekly")
            return trendAnswer(R"([{"period_label":"2025-W10","total_amount":1}])", 300);
        return trendAnswer(R"([{"period_label":"2025-04","total_amount":7}])");
    });
    // The highlight and the hero period change within the click, before any answer can arrive.
    o.tab->pills()->pill("Weekly")->click();
    EXPECT_EQ(o.tab->pills()->selected(), "Weekly");
    EXPECT_EQ(o.tab->text("expenseHeroPeriod"), "This Week");
    // Until Weekly's figures arrive the chart and the breakdown are Monthly's, labelled as such.
    EXPECT_EQ(o.tab->text("expenseBreakdownHeading"), "Monthly Breakdown");
    EXPECT_EQ(o.tab->chart()->groups().value(0).label, "Jan");
    o.tab->pills()->pill("Monthly")->click();
    // Longer than Weekly's 300 ms delay, so its late answer has had time to do damage before the
    // checks.
    spinFor(500);
    ASSERT_EQ(o.c().trendExpenses().size(), 1);
    EXPECT_EQ(o.c().trendExpenses().first().periodLabel, QString("2025-04"));
    EXPECT_EQ(o.c().selectedChartType(), "Monthly");
    // A failed fetch puts the pill back to the figures on screen, which stay.
    o.f.server.on("GET", "/api/agent/expenses/reports/summary", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
    o.tab->pills()->pill("Yearly")->click();
    EXPECT_EQ(o.tab->pills()->selected(), "Yearly");
    // Only the summary fails here, yet that is enough to undo the whole switch to Yearly.
    ASSERT_TRUE(spinUntil([&] { return o.f.ui.count("error") == 1; }));
    EXPECT_EQ(o.f.ui.messages("error").last(), "Failed to fetch Yearly expenses: Down");
    EXPECT_EQ(o.c().selectedChartType(), "Monthly");
    EXPECT_EQ(o.tab->pills()->selected(), "Monthly");
    EXPECT_EQ(o.c().trendExpenses().first().periodLabel, QString("2025-04"));
    // The highlighted pill fetches again; so do Refresh and F5.
    const int trends = int(o.f.requests("GET", "/api/agent/expenses/reports/trends").size());
    // The summary route still fails, so the requests are counted, not the figures. The second
    // click doesn't wait for the first, and both must reach the server.
    o.tab->pills()->pill("Monthly")->click();
    o.tab->refreshButton()->click();
    ASSERT_TRUE(spinUntil([&] { return int(o.f.requests("GET", "/api/agent/expenses/reports/trends").size()) == trends + 2; }));
}

// Each visit opens on Monthly, with one fetch of it.
TEST(ExpenseOverview, AVisitOpensOnMonthly)
{
    Overview o;
    o.open();
    ASSERT_TRUE(o.settled());
    // Leaves time for an unwanted second fetch to show up before the requests are counted.
    spinFor(50);
    const QList<RecordedRequest> trends = o.f.requests("GET", "/api/agent/expenses/reports/trends");
    ASSERT_EQ(trends.size(), 1);
    EXPECT_EQ(trends.first().queryValue("type"), "monthly");
    EXPECT_EQ(trends.first().queryValue("year"), QString::number(QDate::currentDate().year()));
    // The two reports name the same period differently: "monthly" for the trends, "month" for the
    // summary.
    EXPECT_EQ(o.f.requests("GET", "/api/agent/expenses/reports/summary").first().queryValue("period"), "month");
    EXPECT_EQ(o.f.listRequests().size(), 1);
}
