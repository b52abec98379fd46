/*
 * Runs the reports page, its overview and statements tabs, the ledger and the download against a
 * local HTTP server in real, shown widgets. The fixture registers the API services and sets
 * default answers; a window helper supplies the root window and router that dialogs and navigation
 * look up. A test puts a page or tab in the window, spins the event loop until requests and busy
 * flags settle, then checks widgets, controller state and the recorded requests. The figure and
 * text helpers are also tested alone, without a window.
 */
#include "app/router_outlet.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "reports/api/agent_reports_api_service.h"
#include "reports/controllers/reports_controller.h"
#include "reports/models/report_figures.h"
#include "reports/screens/reports_overview_tab.h"
#include "reports/screens/reports_screen.h"
#include "reports/screens/tenant_statements_tab.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/tenant_details_text.h"
#include "ui/charts/grouped_bar_chart.h"
#include "ui/charts/ring_chart.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_views.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Section = ReportsController::Section;

// A shown window with a router of its own, registered as the roots for dialogs and navigation
// while the object lives. The page put into it becomes a child of the window and is deleted with
// it.
struct ScreensWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    RouterDelegate router{QStringLiteral("/agent/reports")};
    explicit ScreensWindow(int width, int height = 900)
    {
        // The size is set before show(), so pages meet their final width at once. Several tests
        // depend on a width being exact to the pixel.
        window->resize(width, height);
        new QVBoxLayout(window.get());
        // Without margins the page gets the full width of the window, which the tests at 600 and
        // 1025 pixels need.
        window->layout()->setContentsMargins(0, 0, 0, 0);
        window->show();
        DialogUtils::setRootWindow(window.get());
        RouterDelegate::setRoot(&router);
    }
    ~ScreensWindow()
    {
        // The roots are plain pointers to members of this object, so they are cleared before those
        // members are destroyed.
        RouterDelegate::setRoot(nullptr);
        DialogUtils::setRootWindow(nullptr);
    }
    template <class Page>
    Page* put(Page* page)
    {
        window->layout()->addWidget(page);
        // A short spin lets the layout and the first queued events run before the test looks at
        // the page.
        spinFor(10);
        return page;
    }
    template <class T>
    T* top() const
    {
        // Null both when no dialog is open and when the top one holds another kind of content, so
        // tests can wait for a dialog to appear or to go.
        ModalHost* h = ModalHost::topDialog(window.get());
        return h ? qobject_cast<T*>(h->content()) : nullptr;
    }
};

// The shown one of the children so named (a rebuilt part's old copy may wait for deletion).
template <class T>
T* shownChild(QWidget* parent, const QString& name)
{
    // Visibility is judged up to the window, so a child hidden through one of its parents is
    // passed over too.
    for (T* w : parent->findChildren<T*>(name))
        if (w->isVisibleTo(parent->window()))
            return w;
    return nullptr;
}

// The start field of the filter sheet is found through its button. A null result means the sheet
// is not there, and the filter sheet test waits for that after closing it.
DateField* sheetField(QWidget* window)
{
    auto* button = window->findChild<QPushButton*>("sheetStartDate");
    return button ? qobject_cast<DateField*>(button->parentWidget()) : nullptr;
}

QJsonObject screensOk(const QJsonValue& data) { return {{"success", true}, {"data", data}}; }

QJsonObject screensLedgerEntry(int id, const char* type, double amount)
{
    // Several values derive from the id: entry 4 has balance -996, reference 104 and the date
    // 2026-03-04. The id is also the day of March, so it must lie between 1 and 31.
    return {{"id", id},
            {"entry_type", type},
            {"amount", amount},
            {"balance_after", -1000 + id},
            {"description", QString("Entry %1").arg(id)},
            {"reference_type", "bill"},
            {"reference_id", QString::number(100 + id)},
            {"created_at", QString("2026-03-%1T09:00:00Z").arg(id, 2, 10, QChar('0'))}};
}

QJsonObject screensStatement(int entries, const QString& email = "grace.achieng@makaohomes.co.ke")
{
    QJsonArray ledger;
    // Entries whose number divides by three are payments, the rest are charges, so twelve entries
    // hold four payments.
    for (int i = 1; i <= entries; ++i)
        ledger.append(screensLedgerEntry(i, i % 3 ? "charge" : "payment", 1500));
    return screensOk(QJsonObject{{"tenant", QJsonObject{{"id", 8}, {"first_name", "Grace"}, {"last_name", "Achieng"},
                                                       {"email", email}}},
                                 {"statement_period", QJsonObject{{"start", QJsonValue()}, {"end", QJsonValue()}}},
                                 {"current_balance", -1500},
                                 {"ledger", ledger}});
}

QJsonObject screensConsolidated()
{
    // These figures lead to the ones checked on the overview: 30 of 40 units is 75.0%, and 80000,
    // the largest amount, puts the top of the chart at 100000.
    return screensOk(QJsonObject{
        {"data", QJsonObject{{"rent_collection", QJsonObject{{"summary", QJsonObject{{"total_amount", 80000}}}}},
                             {"outstanding_rent", QJsonObject{{"summary", QJsonObject{{"total_outstanding", 20000}}}}},
                             {"maintenance_costs", QJsonObject{{"summary", QJsonObject{{"total_cost", 5000}}}}},
                             {"properties", QJsonObject{{"summary", QJsonObject{{"occupied_units", 30},
                                                                                 {"unoccupied_units", 10},
                                                                                 {"total_units", 40}}}}},
                             {"bills", QJsonObject{{"summary", QJsonObject{{"total_bills", 9}, {"paid_bills", 4}}}}}}}});
}

// The answers set in the constructor are defaults; a test replaces one by setting the same path
// again.
class ReportsScreensTest : public ::testing::Test {
protected:
    // The shorter durations are in force before the body runs, so widgets made later in a test
    // pick them up.
    ReportsScreensTest() : timings(Durations::overrideForTesting(shortTimings()))
    {
        Registry& r = Registry::instance();
        r.put(new AgentReportsApiService(HttpHelper(server.baseUrl())));
        r.put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        r.put(new LookupsApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/reports/consolidated", FixtureResponse::json(200, screensConsolidated()));
        // The handler notes each search text and reads the delay when the request comes in, so a
        // test can slow down later answers without setting a new one. Of its three tenants one is
        // plain, one has an id that is no number and one has an empty name.
        server.on("GET", "/api/agent/tenants", [this](const RecordedRequest& req) {
            searches.append(req.queryValue("search"));
            FixtureResponse f = FixtureResponse::json(
                200, screensOk(QJsonArray{QJsonObject{{"id", 8}, {"name", "Grace Achieng"}},
                                          QJsonObject{{"id", "x9"}, {"name", "Not An Id"}},
                                          QJsonObject{{"id", 12}, {"name", ""}}}));
            f.delayMs = tenantDelayMs;
            return f;
        });
        // Twelve entries fill two pages of five and leave two over, which the paging tests count
        // on.
        server.on("GET", "/api/agent/reports/tenant-statement/8", FixtureResponse::json(200, screensStatement(12)));
    }
    // Static because it runs in the member initialiser, before the other members exist. The pick
    // list's typing delay is set to 80 ms; the other durations keep their current values.
    static Durations shortTimings()
    {
        Durations d = Durations::current();
        d.kit.pickListDebounce = std::chrono::milliseconds(80);
        return d;
    }
    int requestsTo(const QString& path) const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& r : server.requests())
            n += r.path == path;
        return n;
    }
    ReportsController* controller() { return &ReportsController::registered(); }
    // Returns once the tab's first tenant load has been sent and has finished. Tests can then
    // count later requests from a settled state.
    TenantStatementsTab* statementsTab(ScreensWindow& w)
    {
        auto* tab = w.put(new TenantStatementsTab(controller()));
        // The light list loads once the tab is on screen.
        EXPECT_TRUE(spinUntil([&] {
            return requestsTo("/api/agent/tenants") >= 1 && !Registry::instance().find<TenantController>().isLoadingDropdownTenants();
        }));
        return tab;
    }
    // Goes on from statementsTab by picking tenant 8 and waiting for the statement. The flag is
    // checked too, because a value alone could be left from an earlier fetch.
    TenantStatementsTab* withStatement(ScreensWindow& w)
    {
        TenantStatementsTab* tab = statementsTab(w);
        tab->pickTenant(QString("8"), QString("Grace Achieng"));
        EXPECT_TRUE(spinUntil([&] { return controller()->tenantStatement().has_value() && !controller()->isLoadingTenantStatement(); }));
        spinFor(10);
        return tab;
    }

    // Declared first, so it is destroyed last and outlives the server and the UI bridge.
    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QStringList searches;
    int tenantDelayMs = 0;
};

} // namespace

// ---- the page ----

TEST(ReportsScreenLocationTest, TheTabComesFromAPlainPrefix)
{
    // The match is a bare prefix without a check for a following slash, so "statementsX" still
    // opens the statements tab. Other unknown endings fall back to the overview.
    const std::pair<const char*, int> cases[] = {{"/agent/reports", 0},
                                                 {"/agent/reports/overview", 0},
                                                 {"/agent/reports/overview?x=1", 0},
                                                 {"/agent/reports/statements", 1},
                                                 {"/agent/reports/statementsX", 1},
                                                 {"/agent/reports/other", 0}};
    for (const auto& [location, index] : cases)
        EXPECT_EQ(ReportsScreen::_indexForLocation(location), index) << location;
}

TEST_F(ReportsScreensTest, OpeningTheStatementsLocationAsksForNoOverview)
{
    // 1280 is past the 1025 pixels from which the pills are shown.
    ScreensWindow w(1280);
    auto* page = w.put(new ReportsScreen("/agent/reports/statements"));
    EXPECT_NE(qobject_cast<TenantStatementsTab*>(page->currentTab()), nullptr);
    ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/agent/tenants") == 1; }));
    // An absence needs time to prove itself: a stray overview request gets 50 ms to appear before
    // the count of zero is checked.
    spinFor(50);
    EXPECT_EQ(requestsTo("/api/agent/reports/consolidated"), 0);
    // The pill goes to the overview, which asks for its five requests.
    page->pills()->button(0)->click();
    EXPECT_EQ(w.router.currentLocation(), "/agent/reports/overview");
    ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/agent/reports/consolidated") == 5; }));
    EXPECT_NE(qobject_cast<ReportsOverviewTab*>(page->currentTab()), nullptr);
}

TEST_F(ReportsScreensTest, ASwitchThroughTheWindowsOutletAsksForTheOverviewOnce)
{
    // This test builds its own router and outlet, because here the outlet has to make the page,
    // unlike in the tests that put one in a window by hand.
    RouterDelegate router(QStringLiteral("/agent/reports/statements"));
    RouterDelegate::setRoot(&router);
    {
        // The inner scope ends the outlet before the router it points to, and before the root
        // router is cleared.
        RouterOutlet outlet(&router);
        outlet.resize(1280, 900);
        outlet.show();
        DialogUtils::setRootWindow(&outlet);
        ReportsScreen* page = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (page = qobject_cast<ReportsScreen*>(outlet.currentPage())) != nullptr; }));
        ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/agent/tenants") == 1; }));
        // The pill sets the tab on the page it sits on and pushes the location, which makes the page anew.
        page->pills()->button(0)->click();
        // The new page must be a different object from the one clicked, with the overview already
        // current. The old pointer is just compared here, not followed.
        ASSERT_TRUE(spinUntil([&] {
            auto* shown = qobject_cast<ReportsScreen*>(outlet.currentPage());
            return shown && shown != page && qobject_cast<ReportsOverviewTab*>(shown->currentTab());
        }));
        // The wait accepts five or more, so a surplus does not hang it. The exact count is checked
        // after a further pause.
        ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/agent/reports/consolidated") >= 5 && !controller()->isLoadingAny(); }));
        spinFor(50);
        EXPECT_EQ(requestsTo("/api/agent/reports/consolidated"), 5) << "the page left behind asks for nothing";
        EXPECT_EQ(requestsTo("/api/agent/tenants"), 1);
        // The outlet is about to go out of scope, so the root window must stop pointing at it
        // first.
        DialogUtils::setRootWindow(nullptr);
    }
    RouterDelegate::setRoot(nullptr);
}

TEST_F(ReportsScreensTest, TheHeaderFollowsTheWidthAndAlwaysHasATitle)
{
    struct Case {
        int width;
        bool desktop;
    };
    // The widths sit on both sides of two limits. The header changes at the second: 1024 still has
    // the bottom bar, 1025 has the pills and the subtitle.
    for (const Case& c : {Case{599, false}, Case{600, false}, Case{1024, false}, Case{1025, true}}) {
        SCOPED_TRACE(c.width);
        ScreensWindow w(c.width);
        auto* page = w.put(new ReportsScreen());
        auto* title = page->findChild<PlainLabel*>("reportsTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->isVisible());
        EXPECT_EQ(title->text(), "Reports");
        EXPECT_EQ(page->findChild<PlainLabel*>("reportsSubtitle")->isVisible(), c.desktop);
        EXPECT_EQ(page->pills()->isVisible(), c.desktop);
        EXPECT_EQ(page->bottomBar()->isVisible(), !c.desktop);
        EXPECT_EQ(page->bottomBar()->button(1)->accessibleName(), "Statements");
        // A page whose contents need more room would push the window wider, so this catches a
        // layout that does not fit.
        EXPECT_LE(page->width(), c.width);
    }
}

// ---- the overview ----

TEST(ReportFiguresTest, TheOverviewFigures)
{
    // The overview rounds to whole shillings and groups the thousands: 1234567.6 becomes
    // 1,234,568.
    EXPECT_EQ(ReportFigures::money(Money::parse("1234567.6")), "KSh 1,234,568");
    EXPECT_EQ(ReportFigures::money(Money()), "KSh 0");
    EXPECT_EQ(ReportFigures::money(Money::parse("-224100.4")), "-KSh 224,100");
    // An amount that rounds to zero loses its sign, so no "-KSh 0" is shown.
    EXPECT_EQ(ReportFigures::money(Money::parse("-0.4")), "KSh 0");
    EXPECT_EQ(ReportFigures::count(std::nullopt), "0");
    // Counts are not grouped, unlike money.
    EXPECT_EQ(ReportFigures::count(1250), "1250");
    EXPECT_EQ(ReportFigures::percent(87.5), "87.5%");
    struct Case {
        std::optional<qint64> occupied;
        std::optional<qint64> unoccupied;
        double percent;
        QPair<double, double> ring;
    };
    // Occupancy is the occupied share of both counts together, 30 of 40 giving 75, and no units at
    // all gives 0 with no division by zero. In the ring a zero or absent count becomes 0.001, so
    // both segments keep a value above zero.
    const Case cases[] = {{std::nullopt, std::nullopt, 0, {0.001, 0.001}},
                          {30, 10, 75, {30, 10}},
                          {0, 8, 0, {0.001, 8}},
                          {50, 0, 100, {50, 0.001}}};
    for (const Case& c : cases) {
        ReportSummary s;
        s.occupiedUnits = c.occupied;
        s.unoccupiedUnits = c.unoccupied;
        EXPECT_DOUBLE_EQ(ReportFigures::occupancy(s), c.percent);
        EXPECT_EQ(ReportFigures::ringValues(s), c.ring);
    }
    EXPECT_DOUBLE_EQ(ReportFigures::occupancy(std::nullopt), 0);
    EXPECT_EQ(ReportFigures::ringValues(std::nullopt), (QPair<double, double>{0.001, 0.001}));
    const auto whole = [](qint64 n) { return Money::fromWhole(n); };
    // The scale follows the largest amount and leaves room above it, so 80000 gives 100000. When
    // nothing is above zero it falls back to 100, which keeps the axis from collapsing.
    EXPECT_DOUBLE_EQ(ReportFigures::axisTop(whole(80000), whole(20000), whole(5000)), 100000);
    EXPECT_DOUBLE_EQ(ReportFigures::axisTop(Money(), Money(), Money()), 100);
    EXPECT_DOUBLE_EQ(ReportFigures::axisTop(whole(-5), whole(-1), whole(-100)), 100);
    // The operations cards split their label from the figure.
    EXPECT_EQ(ReportFigures::splitFigure("Other", "Paid 4"), (QPair<QString, QString>{"Paid", "4"}));
    EXPECT_EQ(ReportFigures::splitFigure("Other", "Inactive 2"), (QPair<QString, QString>{"Inactive", "2"}));
    EXPECT_EQ(ReportFigures::splitFigure("Other", "Pending 0"), (QPair<QString, QString>{"Pending", "0"}));
    EXPECT_EQ(ReportFigures::splitFigure("Total", "12"), (QPair<QString, QString>{"Total", "12"}));
}

TEST_F(ReportsScreensTest, TheOverviewArrangesItsCardsByWidth)
{
    struct Case {
        int width;
        int kpi;
        int summary;
        bool sideBySide;
    };
    // The limits differ by one pixel: the KPI cards go to two columns at 600, the summary cards to
    // three at 601. From 1025 the summary has no columns and the charts stand side by side.
    const Case cases[] = {{599, 1, 1, false}, {600, 2, 1, false}, {601, 2, 3, false}, {1024, 2, 3, false}, {1025, 4, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ScreensWindow w(c.width);
        auto* tab = w.put(new ReportsOverviewTab(controller()));
        // The summary is needed as well as the idle flags, since before the first request goes out
        // nothing is loading either.
        ASSERT_TRUE(spinUntil([&] { return controller()->summary(Section::RentCollection) && !controller()->isLoadingAny(); }));
        ASSERT_TRUE(spinUntil([&] { return tab->barChart() != nullptr && tab->ringChart() != nullptr; }));
        EXPECT_EQ(tab->kpiColumns(), c.kpi);
        EXPECT_EQ(tab->summaryColumns(), c.summary);
        EXPECT_EQ(tab->chartsSideBySide(), c.sideBySide);
        EXPECT_EQ(tab->tablesShown(), c.width >= 1025);
        EXPECT_DOUBLE_EQ(tab->barChart()->top(), 100000);
        EXPECT_EQ(tab->ringChart()->centreValue(), "75.0%");
        EXPECT_EQ(tab->ringChart()->centreCaption(), "occupied");
        QWidget* occupancy = nullptr;
        // The cards may be rebuilt when figures arrive, so the shown copy is looked up again on
        // each turn until there is one.
        ASSERT_TRUE(spinUntil([&] { return (occupancy = shownChild<QWidget>(tab, "kpi_Occupancy")) != nullptr; }));
        EXPECT_EQ(occupancy->findChild<PlainLabel*>("kpiValue")->text(), "75.0%");
        EXPECT_EQ(shownChild<QWidget>(tab, "kpi_CollectedRent")->findChild<PlainLabel*>("kpiValue")->text(), "KSh 80,000");
        EXPECT_NE(shownChild<QWidget>(tab, "overviewTip"), nullptr);
        EXPECT_LE(tab->width(), c.width);
    }
}

// ---- the statements tab ----

TEST(StatementTextTest, MoneySignsAndTexts)
{
    struct Case {
        const char* type;
        const char* amount;
        const char* shown;
        StatementText::Kind kind;
    };
    // A charge is shown as minus its absolute value, so 1500 and -100 both come out negative. A
    // payment is shown positive here, and an adjustment keeps the sign it has. These amounts have
    // two decimals and no grouping, unlike those of the overview.
    const Case cases[] = {{"charge", "1500", "-KSh 1500.00", StatementText::Kind::Charge},
                          {"water_bill", "300", "-KSh 300.00", StatementText::Kind::Charge},
                          {"payment", "1500", "KSh 1500.00", StatementText::Kind::Payment},
                          {"adjustment", "-250.5", "-KSh 250.50", StatementText::Kind::Adjustment},
                          {"charge", "-100", "-KSh 100.00", StatementText::Kind::Charge}};
    for (const Case& c : cases) {
        LedgerEntry e;
        e.entryType = QString(c.type);
        e.amount = Money::parse(c.amount);
        EXPECT_EQ(StatementText::kindOf(e), c.kind) << c.type;
        EXPECT_EQ(StatementText::money(StatementText::displayedAmount(e)), c.shown) << c.type;
    }
    // A blank entry must still give text for each column. The fields are filled in afterwards on
    // the same object.
    LedgerEntry e;
    EXPECT_EQ(StatementText::typeLabel(e), "—");
    EXPECT_EQ(StatementText::referenceText(e), "— / —");
    EXPECT_EQ(StatementText::entryDate(e), "N/A");
    e.entryType = QString("late_fee");
    e.referenceType = QString("mpesa");
    e.referenceId = QString("QK12");
    // The underscore becomes a space and the first letter a capital. The reference type is put in
    // capitals as a whole.
    EXPECT_EQ(StatementText::typeLabel(e), "Late fee");
    EXPECT_EQ(StatementText::referenceText(e), "MPESA / QK12");
    EXPECT_EQ(StatementText::_capitalize(QString("")), std::nullopt);
    // Just the first letter is raised; the rest is left as it was.
    EXPECT_EQ(StatementText::_capitalize(QString("pAYMENT")), QString("PAYMENT"));
    // Day, month and year without leading zeros.
    EXPECT_EQ(StatementText::_formatDate(QDate(2025, 3, 5)), "5/3/2025");
    EXPECT_EQ(StatementText::_formatDate(std::nullopt), "N/A");
}

TEST(StatementTextTest, ThePeriodTextNamesHalfRanges)
{
    const std::optional<QDate> none;
    EXPECT_EQ(StatementText::periodText(none, none), "Period: All time");
    EXPECT_EQ(StatementText::periodText(QDate(2025, 3, 5), none), "Period: from 5/3/2025");
    EXPECT_EQ(StatementText::periodText(none, QDate(2025, 3, 31)), "Period: until 31/3/2025");
    EXPECT_EQ(StatementText::periodText(QDate(2025, 3, 5), QDate(2025, 3, 31)), "Period: 5/3/2025 to 31/3/2025");
}

TEST(StatementTextTest, TheDotMarksARangeOtherThanTheLastYear)
{
    // A fixed now makes the last year run from 15 March 2025 to 15 March 2026, whatever day the
    // test runs.
    const QDateTime now(QDate(2026, 3, 15), QTime(14, 0), Qt::LocalTime);
    struct Case {
        std::optional<QDate> start;
        std::optional<QDate> end;
        bool custom;
    };
    // One day of slack is allowed: 14 March at both ends still counts as the last year, while a
    // start on the 13th does not. One end out of range is enough, as the last row shows with its
    // exact start. An absent end does not count against the range.
    const Case cases[] = {{std::nullopt, std::nullopt, false},
                          {QDate(2025, 3, 15), std::nullopt, false},
                          {QDate(2025, 3, 15), QDate(2026, 3, 15), false},
                          {QDate(2025, 3, 14), QDate(2026, 3, 14), false},
                          {QDate(2025, 3, 13), QDate(2026, 3, 15), true},
                          {QDate(2025, 3, 15), QDate(2026, 3, 10), true}};
    for (const Case& c : cases)
        EXPECT_EQ(StatementText::_isCustomDateRange(c.start, c.end, now), c.custom)
            << (c.start ? c.start->toString().toStdString() : "-") << " " << (c.end ? c.end->toString().toStdString() : "-");
}

TEST_F(ReportsScreensTest, NoTenantAsksForNoStatementButRefreshReloadsTenants)
{
    ScreensWindow w(1280);
    TenantStatementsTab* tab = statementsTab(w);
    EXPECT_EQ(requestsTo("/api/agent/tenants"), 1);
    EXPECT_EQ(tab->findChild<PlainLabel*>("statementEmptyTitle")->text(), "No statement generated");
    // Without a tenant there is no statement to fetch again, so refresh just reloads the tenant
    // list.
    tab->refresh();
    ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/agent/tenants") == 2; }));
    // The date goes into the period and its text at once, although no request follows until a
    // tenant is picked.
    tab->setStartDate(QDate(2026, 3, 5));
    // Gives an unwanted statement request the time to show up before it is counted.
    spinFor(30);
    EXPECT_EQ(requestsTo("/api/agent/reports/tenant-statement/8"), 0);
    EXPECT_EQ(tab->findChild<PlainLabel*>("statementPeriod")->text(), "Period: from 5/3/2026");
    EXPECT_FALSE(tab->findChild<QPushButton*>("statementExport")->isVisible());
    tab->pickTenant(QString("8"), QString("Grace Achieng"));
    ASSERT_TRUE(spinUntil([&] { return controller()->tenantStatement().has_value(); }));
    EXPECT_EQ(requestsTo("/api/agent/reports/tenant-statement/8"), 1);
    // The date chosen before the tenant is sent with the first statement request.
    EXPECT_EQ(server.lastRequest().queryValue("start_date"), "2026-03-05");
    spinFor(10);
    EXPECT_TRUE(tab->findChild<QPushButton*>("statementExport")->isVisible());
}

TEST_F(ReportsScreensTest, TheTenantSearchSendsOneSearchForABurstEvenDuringALoad)
{
    ScreensWindow w(1280);
    TenantStatementsTab* tab = statementsTab(w);
    for (bool duringLoad : {false, true}) {
        SCOPED_TRACE(duringLoad);
        // The tab's first load and the previous round left their searches here; without this the
        // check below would see more than one entry.
        searches.clear();
        TenantController& tenants = Registry::instance().find<TenantController>();
        // The dialog's task is not waited for: the test has to go on and play the user while the
        // dialog is open.
        fireAndForget(tab->_showTenantSearchDialog(), "test");
        ASSERT_TRUE(spinUntil([&] { return w.top<SearchablePickList>() != nullptr; }));
        auto* search = w.top<SearchablePickList>();
        EXPECT_EQ(searches, QStringList{""}) << "the dialog opens on a full list";
        if (duringLoad) {
            // A light-list load of the tab's own (its Refresh) is under way as the keys arrive.
            tenantDelayMs = 300;
            // The 300 ms answer outlasts the 80 ms typing delay, so the search falls due while
            // this load is still running. A search dropped because the list is busy would be
            // caught here.
            tab->refresh();
            ASSERT_TRUE(tenants.isLoadingDropdownTenants());
        }
        // The four keys go in one after another with no spin between them, so they fall within one
        // typing delay.
        QTest::keyClicks(search->searchField(), "Grac");
        if (duringLoad) {
            EXPECT_TRUE(tenants.isLoadingDropdownTenants()) << "the keys arrive while the load runs";
        }
        // The end of the loading state is waited for as well, since the request is recorded before
        // its answer has filled the list.
        ASSERT_TRUE(spinUntil([&] { return searches.contains("Grac") && !search->isLoading(); }, 8000));
        EXPECT_EQ(searches.count("Grac"), 1);
        // No later request with another text may follow, as its answer would replace the results
        // for what was typed.
        EXPECT_EQ(searches.last(), "Grac");
        for (const char* part : {"G", "Gr", "Gra"})
            EXPECT_FALSE(searches.contains(part)) << part;
        // Results that arrive must leave the typed text alone.
        EXPECT_EQ(search->searchField()->text(), "Grac");
        const QList<SearchablePickList::Item> items = search->items();
        ASSERT_EQ(items.size(), 2) << "Grace and the unnamed tenant; the odd id is left out";
        // The list has one row more than the items: "All Tenants" is put first and is not an item
        // itself.
        ASSERT_EQ(search->list()->count(), 3);
        EXPECT_EQ(search->list()->item(0)->text(), "All Tenants");
        EXPECT_EQ(items[0].label, "Grace Achieng");
        // An empty name is shown as "Tenant", so the row can still be picked.
        EXPECT_EQ(items[1].label, "Tenant");
        // The signal is sent directly, so the handling of a choice is tested without a click on a
        // row.
        Q_EMIT search->chosen(items[0]);
        ASSERT_TRUE(spinUntil([&] { return tab->selectedTenantId() == QString("8"); }));
        // The next round looks for the dialog on top and would find this one if it were still
        // open.
        ASSERT_TRUE(spinUntil([&] { return w.top<SearchablePickList>() == nullptr; }));
    }
    // The choice started a statement fetch. Its result is awaited so the fetch does not run on
    // into the teardown.
    ASSERT_TRUE(spinUntil([&] { return controller()->tenantStatement().has_value(); }));
}

TEST_F(ReportsScreensTest, TheFilterSheetEditsACopy)
{
    ScreensWindow w(800);
    TenantStatementsTab* tab = withStatement(w);
    // The count includes the fetch that withStatement made, so the checks below measure just what
    // the sheet adds.
    const int before = requestsTo("/api/agent/reports/tenant-statement/8");
    // Close comes first: it must leave period and count untouched, which lets the checks after the
    // loop credit both changes to Apply.
    for (const char* press : {"sheetClose", "sheetApply"}) {
        SCOPED_TRACE(press);
        fireAndForget(tab->_showMobileFiltersSheet(), "test");
        // The draft is the copy being edited. Both the copy and the field on screen must exist
        // before an edit can reach them.
        ASSERT_TRUE(spinUntil([&] { return tab->draft().has_value() && sheetField(tab->window()); }));
        DateField* start = sheetField(tab->window());
        // Sent as the field's own signal, as if a date had been picked, without opening the
        // calendar.
        Q_EMIT start->dateEdited(QDate(2026, 3, 5));
        EXPECT_FALSE(controller()->statementStartDate()) << "nothing is in force before Apply";
        auto* button = tab->window()->findChild<QAbstractButton*>(press);
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(spinUntil([&] { return !tab->draft().has_value(); }));
        // The closed sheet may stay a moment longer than its draft. In the next round sheetField
        // would find the old field if this did not wait.
        ASSERT_TRUE(spinUntil([&] { return sheetField(tab->window()) == nullptr; }));
        if (QString(press) == "sheetClose") {
            EXPECT_FALSE(controller()->statementStartDate());
            EXPECT_EQ(requestsTo("/api/agent/reports/tenant-statement/8"), before);
        }
    }
    EXPECT_EQ(controller()->statementStartDate(), QDate(2026, 3, 5));
    // Apply sends one new request, with the date taken over from the draft.
    ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/agent/reports/tenant-statement/8") == before + 1; }));
    EXPECT_EQ(server.lastRequest().queryValue("start_date"), "2026-03-05");
}

// ---- the ledger ----

namespace {

// The narrow statements tab inside the page, which scrolls as a whole.
TenantStatementsTab* narrowStatements(ScreensWindow& w, ReportsController* controller)
{
    auto* page = w.put(new ReportsScreen("/agent/reports/statements"));
    auto* tab = qobject_cast<TenantStatementsTab*>(page->currentTab());
    EXPECT_NE(tab, nullptr);
    // The tenant is picked straight away, without waiting for the tenant list as statementsTab
    // does.
    tab->pickTenant(QString("8"), QString("Grace Achieng"));
    EXPECT_TRUE(spinUntil([&] { return controller->tenantStatement().has_value() && !controller->isLoadingTenantStatement(); }));
    spinFor(20);
    return tab;
}

} // namespace

TEST_F(ReportsScreensTest, TheWideLedgerPagesInTheClient)
{
    ScreensWindow w(1280);
    TenantStatementsTab* tab = withStatement(w);
    ASSERT_NE(tab->ledgerTable(), nullptr);
    // Five entries to a page by default, which splits the twelve into 5, 5 and 2.
    EXPECT_EQ(tab->shownEntries().size(), 5);
    EXPECT_TRUE(tab->pager()->isVisible());
    tab->goToPage(3);
    ASSERT_EQ(tab->shownEntries().size(), 2);
    // Page 3 starts after two full pages, so its first entry is number 11.
    EXPECT_EQ(tab->shownEntries().first().id, QString("11"));
    // A new page size goes back to page 1, since page 3 would not exist with 20 to a page. One
    // page holds it all, so the pager is hidden.
    tab->changePageSize(20);
    EXPECT_EQ(tab->paging().page, 1);
    EXPECT_EQ(tab->shownEntries().size(), 12);
    EXPECT_FALSE(tab->pager()->isVisible());
    EXPECT_EQ(tab->findChild<PlainLabel*>("statementBalance")->text(), "-KSh 1500.00");
    EXPECT_EQ(tab->findChild<PlainLabel*>("statementEmail")->text(), "Email: grace.achieng@makaohomes.co.ke");
    EXPECT_TRUE(tab->findChild<QPushButton*>("downloadStatement")->isEnabled());
    // A new statement starts at page 1.
    tab->changePageSize(5);
    tab->goToPage(2);
    tab->refresh();
    ASSERT_TRUE(spinUntil([&] { return controller()->tenantStatement().has_value() && tab->shownEntries().size() == 5; }));
    // Page 2 also shows five entries, so the page number and the first id are what prove the
    // return to the start.
    EXPECT_EQ(tab->paging().page, 1);
    EXPECT_EQ(tab->shownEntries().first().id, QString("1"));
}

TEST_F(ReportsScreensTest, TheNarrowLedgerRevealsMoreNearItsEnd)
{
    // Short enough that the ledger's end starts out of view.
    ScreensWindow w(700, 320);
    TenantStatementsTab* tab = narrowStatements(w, controller());
    ASSERT_NE(tab->ledgerCards(), nullptr);
    EXPECT_EQ(tab->shownEntries().size(), 5);
    // The signal stands for scrolling near the end. The entries are already in the client, so they
    // are revealed at once: 5, then 10, then 12.
    Q_EMIT tab->ledgerCards()->nearEnd();
    EXPECT_EQ(tab->shownEntries().size(), 10);
    Q_EMIT tab->ledgerCards()->nearEnd();
    EXPECT_EQ(tab->shownEntries().size(), 12);
    EXPECT_FALSE(tab->revealMarker()->isVisible());
    // Another signal at the end must change nothing, since scrolling can report the end again.
    Q_EMIT tab->ledgerCards()->nearEnd();
    EXPECT_EQ(tab->shownEntries().size(), 12);
}

TEST_F(ReportsScreensTest, EmailsPastThirtyCharactersAreShortened)
{
    // Eighteen letters and the twelve characters of "@example.com" make exactly thirty, the
    // longest address shown in full.
    const QString thirty = QString("a").repeated(18) + "@example.com";
    const QString thirtyOne = "b" + thirty;
    ASSERT_EQ(thirty.size(), 30);
    for (const QString& email : {thirty, thirtyOne}) {
        server.on("GET", "/api/agent/reports/tenant-statement/8", FixtureResponse::json(200, screensStatement(2, email)));
        // Drops the statement of the previous round. Otherwise the wait in withStatement could be
        // met by the old one, with the old address.
        controller()->clear();
        ScreensWindow w(1280);
        TenantStatementsTab* tab = withStatement(w);
        const QString shown = tab->findChild<PlainLabel*>("statementEmail")->text();
        EXPECT_EQ(shown, "Email: " + TenantDetailsText::emailText(email));
        // A shortened address keeps 27 characters and gets three dots, so it is again thirty long.
        EXPECT_EQ(shown, email.size() > 30 ? "Email: " + email.left(27) + "..." : "Email: " + email);
    }
}

TEST_F(ReportsScreensTest, TheEntryDialogShowsItsTexts)
{
    ScreensWindow w(1280);
    TenantStatementsTab* tab = withStatement(w);
    LedgerEntry charge = LedgerEntry::fromJson(screensLedgerEntry(4, "water_bill", 300));
    // Takes away the description that the helper filled in, so that the fallback text is shown.
    charge.description.reset();
    tab->_showEntryDetailsDialog(charge);
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(w.window.get()) != nullptr; }));
    QWidget* dialog = ModalHost::topDialog(w.window.get())->content();
    // A missing row gives "(none)" and not a null dereference, so a wrong name shows up as a
    // readable mismatch.
    const auto value = [dialog](const char* name) {
        QWidget* row = dialog->findChild<QWidget*>(name);
        return row ? row->findChild<QLabel*>("rowValue")->text() : QString("(none)");
    };
    EXPECT_EQ(value("entry_Type"), "Water bill");
    // The dialog pads day and month with zeros, unlike the period text.
    EXPECT_EQ(value("entry_Date"), "04/03/2026");
    EXPECT_EQ(value("entry_Reference"), "BILL / 104");
    // The sign is followed by a space here, unlike in the balance line of the tab. A water bill
    // counts as a charge, so its 300 is shown as negative.
    EXPECT_EQ(value("entry_Amount"), "- KSh 300.00");
    EXPECT_EQ(value("entry_BalanceAfter"), "- KSh 996.00");
    EXPECT_EQ(dialog->findChild<PlainLabel*>("entryDescription")->text(), "No description provided.");
}

// ---- the download ----

TEST_F(ReportsScreensTest, TheDownloadNamesTheFileThroughTheSharedParser)
{
    ScreensWindow w(1280);
    TenantStatementsTab* tab = withStatement(w);
    struct Case {
        const char* format;
        QByteArray disposition;
        const char* stem;
        const char* extension;
    };
    // The encoded name wins over the plain one when both are given and it decodes, and its %20
    // becomes a space. With no usable name the fixed stem is used, and the extension follows the
    // requested format, where excel gives xlsx.
    const Case cases[] = {
        {"pdf", "attachment; filename=\"plain.pdf\"; filename*=UTF-8''wide%20name.pdf", "wide name", "pdf"},
        {"csv", "attachment; filename=\"plain.csv\"", "plain", "csv"},
        // An extended name that does not decode falls back instead of failing the download.
        {"pdf", "attachment; filename*=UTF-8''%FF%FE.pdf; filename=\"kept.pdf\"", "kept", "pdf"},
        {"csv", "attachment; filename*=UTF-8''%FF.csv", "tenant_statement", "csv"},
        {"excel", "", "tenant_statement", "xlsx"},
        {"pdf", "", "tenant_statement", "pdf"},
        {"csv", "", "tenant_statement", "csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        FixtureResponse file;
        // The content type says nothing about the format, so the extension has to come from the
        // name or from the format asked for.
        file.headers = {{"Content-Type", "application/octet-stream"}};
        if (!c.disposition.isEmpty())
            file.headers.append({"Content-Disposition", c.disposition});
        file.body = "%PDF-1.4";
        server.on("GET", "/api/agent/reports/tenant-statement/8/export", file);
        // A fresh folder for each row, so exactly one file must be there afterwards and names
        // cannot clash between rows.
        QTemporaryDir dir;
        ui.saveFolder = dir.path();
        // The bridge keeps what it was shown from row to row, so it is emptied before the messages
        // are counted.
        ui.shown.clear();
        runTask(tab->_downloadTenantStatement(c.format));
        EXPECT_EQ(server.lastRequest().queryValue("format"), c.format);
        const QStringList saved = QDir(dir.path()).entryList(QDir::Files);
        ASSERT_EQ(saved.size(), 1) << ui.messages("error").join("\n").toStdString();
        // Start and end are checked apart, which leaves room for more text between the stem and
        // the extension.
        EXPECT_TRUE(saved[0].startsWith(c.stem)) << saved[0].toStdString();
        EXPECT_TRUE(saved[0].endsWith(QString(".") + c.extension)) << saved[0].toStdString();
        EXPECT_EQ(ui.messages("loading"), QStringList{"Preparing download..."});
        EXPECT_GE(ui.count("hideLoading"), 1);
        EXPECT_EQ(ui.count("error"), 0);
    }
}

TEST_F(ReportsScreensTest, AFailedDownloadSaysWhy)
{
    ScreensWindow w(1280);
    TenantStatementsTab* tab = withStatement(w);
    struct Case {
        FixtureResponse answer;
        const char* message;
    };
    const Case cases[] = {
        {FixtureResponse::json(404, QJsonObject{{"success", false}, {"message", "Tenant not found"}}), "Tenant not found"},
        {FixtureResponse::text(500, "<html>oops</html>", "text/html"), "Failed to download file (500)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        server.on("GET", "/api/agent/reports/tenant-statement/8/export", c.answer);
        ui.shown.clear();
        runTask(tab->_downloadTenantStatement("pdf"));
        ASSERT_EQ(ui.count("error"), 1);
        EXPECT_EQ(ui.shown.last().title, "Error");
        // A message in a JSON body is shown as it is. An HTML body is not shown; the text then
        // names the status code.
        EXPECT_EQ(ui.messages("error").first(), c.message);
        // The place to save is asked for after the answer is known to be good, so a failure opens
        // no save dialog.
        EXPECT_EQ(ui.count("save"), 0);
    }
    // A cancelled save dialog is no error.
    server.on("GET", "/api/agent/reports/tenant-statement/8/export", FixtureResponse::text(200, "a,b\n", "text/csv"));
    // With no folder set, the bridge answers the save request as a user who cancels. The dialog is
    // still counted once, and neither an error nor a success follows.
    ui.saveFolder.reset();
    ui.shown.clear();
    runTask(tab->_downloadTenantStatement("csv"));
    EXPECT_EQ(ui.count("save"), 1);
    EXPECT_EQ(ui.count("error"), 0);
    EXPECT_EQ(ui.count("success"), 0);
}

TEST_F(ReportsScreensTest, TheDownloadDialogListsTheFiltersAndStartsAtExcel)
{
    ScreensWindow w(1280);
    TenantStatementsTab* tab = withStatement(w);
    // Set on the controller, not through the tab: the dialog lists the period in force, wherever
    // it was set.
    controller()->setStatementPeriod(QDate(2026, 3, 5), std::nullopt);
    server.on("GET", "/api/agent/reports/tenant-statement/8/export", FixtureResponse::text(200, "a,b\n", "text/csv"));
    QTemporaryDir dir;
    ui.saveFolder = dir.path();
    // The first round ends with CSV chosen. The second shows that the dialog opens on Excel again
    // and does not remember the choice.
    for (int round = 0; round < 2; ++round) {
        bool done = false;
        // Tab and flag are parameters, not captures, because the coroutine outlives the temporary
        // lambda while the dialog is open.
        fireAndForget([](TenantStatementsTab* t, bool& d) -> QCoro::Task<void> {
            co_await t->_showDownloadDialog();
            d = true;
        }(tab, done), "test");
        ASSERT_TRUE(spinUntil([&] { return w.top<ExportFormatChooser>() != nullptr; }));
        auto* chooser = w.top<ExportFormatChooser>();
        EXPECT_EQ(chooser->formatBox()->currentText(), "Excel") << round;
        EXPECT_EQ(chooser->formatBox()->placeholderText(), "Format");
        QStringList texts;
        for (QLabel* l : chooser->findChildren<QLabel*>())
            texts << l->text();
        const QString all = texts.join("\n");
        EXPECT_TRUE(all.contains("You are about to download tenant statement data with these filters:")) << all.toStdString();
        EXPECT_TRUE(all.contains("Grace Achieng")) << all.toStdString();
        EXPECT_TRUE(all.contains("5/3/2026")) << all.toStdString();
        // An end date that is not set gets no line of its own, not even an empty one.
        EXPECT_FALSE(all.contains("End Date")) << all.toStdString();
        // The third entry is CSV, as the format in the request below confirms.
        chooser->formatBox()->setCurrentIndex(2);
        auto* download = chooser->findChild<QPushButton*>("downloadNowButton");
        ASSERT_NE(download, nullptr);
        EXPECT_EQ(download->text(), "Download");
        download->click();
        // The task must end within the round, since it writes to a flag that is local to the loop
        // body.
        ASSERT_TRUE(spinUntil([&] { return done; }));
        EXPECT_EQ(server.lastRequest().queryValue("format"), "csv");
        EXPECT_EQ(server.lastRequest().queryValue("start_date"), "2026-03-05");
    }
}
