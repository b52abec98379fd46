/*
 * Drives the agent cash screens (ledger, filters, export, adjustment dialog, transaction details)
 * against a local HTTP server and judges them by both the widgets and the requests recorded. A
 * fixture registers the API service and a controller factory in the process-wide Registry, then
 * builds a screen inside a test window. A typical test waits until the controller is idle, clears
 * the recorded requests, acts, waits again, and then compares query values with what is on
 * display. Because the Registry is shared, two fixtures must not be alive together, and server
 * data has to be chosen before the screen that loads it is opened.
 */
#include "banking/controllers/cash_controller.h"
#include "banking/screens/cash_adjustment_dialog.h"
#include "banking/screens/cash_details_screen.h"
#include "banking/screens/cash_filters.h"
#include "banking/screens/cash_ledger_screen.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/ui_kit.h"
#include "support/language_for_test.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object instead of a failure, so a typo in a case's JSON
// behaves like a row with no fields.
QJsonObject cashScreenJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Plays the paged ledger endpoint from a row total, reading no query value except page and limit;
// filters leave the rows unchanged, which is why tests check filters in the recorded request. Ids
// run on across pages: with total 12 and limit 5, page 3 holds ids 11 and 12.
FixtureResponse cashScreenPage(const RecordedRequest& r, int total)
{
    // A missing or unreadable value turns into 0 and is raised to 1, which gives page 1 and also
    // keeps the division by limit below from dividing by zero.
    const int page = qMax(1, r.queryValue("page").toInt());
    const int limit = qMax(1, r.queryValue("limit").toInt());
    QJsonArray rows;
    // Row numbers start at 1, so page 2 with limit 5 runs from 6 to 10, and qMin cuts the last
    // page short at the total. A page past the end gives an empty array.
    for (int i = (page - 1) * limit + 1; i <= qMin(total, page * limit); ++i)
        rows.append(QJsonObject{{"id", i}, {"transaction_type", "credit"}, {"amount", 100 * i}, {"balance_after", 5000 + i},
                                {"created_at", "2026-03-04T15:07:00Z"}, {"description", QString("Row %1").arg(i)}});
    // Rounds up: 12 rows at 5 a page give (12 + 4) / 5 = 3. With total 0 this is 0, which the
    // answer below lifts to one page.
    const int pages = (total + limit - 1) / limit;
    return FixtureResponse::json(200, QJsonObject{{"success", true},
                                                  {"data", QJsonObject{{"data", rows},
                                                                       {"pagination", QJsonObject{{"total", total}, {"totalPages", qMax(1, pages)}}}}}});
}

// Builds the loader the controller uses to fill a pick list, going through the real HTTP and
// envelope code so that the fixture's JSON is unpacked just as a server's answer would be.
CashController::PickLoader cashScreenLoader(QString base, QString path)
{
    // The search text is taken by value so that it lives in the coroutine frame across the
    // co_await. The captured base and path stay in the closure instead, so the loader object has
    // to outlive a call in progress.
    return [base, path](QString search) -> QCoro::Task<QList<QJsonObject>> {
        HttpHelper http(base);
        QueryParams q{{"dropdown", "true"}};
        // An empty search sends no search key at all, which is how a plain reload differs from a
        // typed search in the recorded requests.
        if (!search.isEmpty())
            q.append({"search", search});
        const HttpResponse r = co_await http.get(path, q);
        co_return envelope::listRows(ApiResponseHandler::handleApiResponse(r).value("data"));
    };
}

// Shared setup: fixture server, recording UI bridge, window and registry entries. Members are
// destroyed in reverse order, so the window goes before the bridge and the server. The request
// handler captures this, so a fixture must stay where it was constructed.
struct CashScreenFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    DialogWindow window;
    // Read anew for each ledger request, so a test may change it after construction, as long as it
    // does so before ledger() makes the first load.
    int total = 12;
    QByteArray ledgerBody;  // fixed answer when set
    // Null until ledger() has run; tests that open a screen on their own must not use it.
    CashController* c = nullptr;

    explicit CashScreenFixture(QSize size = QSize(1280, 800)) : window(size)
    {
        // Answers requests that no route set with on() has taken. Tests add such routes to
        // override one endpoint and leave the rest to this handler.
        server.setFallback([this](const RecordedRequest& r) {
            if (r.path == "/api/agent/cash") {
                if (!ledgerBody.isEmpty())
                    return FixtureResponse::json(200, ledgerBody);
                return cashScreenPage(r, total);
            }
            // The ids come as a number, as digits in text and as a word, to show which of them the
            // pick list accepts. Here data is a bare array, whereas the properties answer below
            // nests its rows in data.data.
            if (r.path == "/api/agent/tenants")
                return FixtureResponse::json(200, QByteArray(
                    R"({"success":true,"data":[{"id":1,"name":"Grace Achieng"},{"id":"2","first_name":"Brian"},{"id":"x","name":"No id"}]})"));
            if (r.path == "/api/agent/properties")
                return FixtureResponse::json(200, QByteArray(
                    R"({"success":true,"data":{"data":[{"id":4,"property_name":"Westlands Court"},{"id":5,"name":"Ruaka"}]}})"));
            // Unrouted paths fail with 404; the details tests rely on this for a transaction that
            // does not exist.
            return FixtureResponse::json(404, QByteArray(R"({"message":"Not found"})"));
        });
        // The service goes in before the controller factory, so it is already registered whenever
        // the factory runs.
        Registry::instance().put(new CashApiService(HttpHelper(server.baseUrl())));
        const QString base = server.baseUrl();
        // The factory holds its own copy of the base URL and not a pointer to the fixture.
        // Registration alone creates no controller, so no request goes out before a screen or test
        // asks for one.
        Registry::instance().lazyPut<CashController>(std::function<CashController*()>([base] {
            return new CashController(cashScreenLoader(base, "/api/agent/tenants"), cashScreenLoader(base, "/api/agent/properties"));
        }));
    }
    // The destructor body runs before the members are destroyed, so the registry is emptied while
    // the server and window still exist, and the next fixture starts with no entries left over.
    ~CashScreenFixture() { Registry::instance().reset(); }
    // Opens the ledger at the given size and returns once the first load and both pick lists have
    // finished, so a following server.clear() drops the start-up requests and later counts cover
    // the test's own actions alone. The size decides whether the wide or the narrow layout is
    // tested.
    CashLedgerScreen* ledger(QSize size)
    {
        auto* page = new CashLedgerScreen(window.window.get());
        page->resize(size);
        page->show();
        c = page->controller();
        // EXPECT is used because ASSERT macros return without a value and cannot compile in a
        // function that returns a pointer. A timeout is therefore reported, but the test carries
        // on.
        EXPECT_TRUE(spinUntil([this] { return !c->ledger()->state()->isBusy() && !c->isLoadingTenants() && !c->isLoadingProperties(); }));
        spinFor(20);
        return page;
    }
    // Counts requests since the last server.clear() by exact path: "/api/agent/cash" does not
    // include "/api/agent/cash/5", and query values play no part.
    int count(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == path;
        return n;
    }
};

// One row of the ledger table as JSON, with the column to read and the text expected there. The
// name becomes part of the test's name, so it must be unique in the suite and made of letters and
// digits.
struct CashCellCase {
    const char* name;
    const char* row;
    int column;
    const char* text;
};

class CashCellTest : public ::testing::TestWithParam<CashCellCase> {};

// Uses the row model alone, with no fixture or server, so a failure here points at cell formatting
// and not at loading.
TEST_P(CashCellTest, CellsShowTheRowAsSent)
{
    CashRowsModel model;
    model.setRows({cashScreenJson(GetParam().row)});
    EXPECT_EQ(model.index(0, GetParam().column).data(Qt::DisplayRole).toString(), QString::fromUtf8(GetParam().text));
}

// Pins how columns 0 to 7 treat missing, null, empty and oddly typed values. The fallbacks differ
// by column: a missing amount reads "KSh 0.00", a missing balance reads "-", and a missing type
// reads "Debit". Amounts may arrive as numbers or as text and must look the same, and the 15:07Z
// timestamp keeps its own hour whatever the time zone of the machine.
INSTANTIATE_TEST_SUITE_P(
    All, CashCellTest,
    ::testing::Values(
        CashCellCase{"dateUtc", R"({"created_at":"2026-03-04T15:07:00Z"})", 0, "04/03/2026\n15:07"},
        CashCellCase{"dateMissing", R"({})", 0, "-"},
        CashCellCase{"dateNotATimestamp", R"({"created_at":"yesterday"})", 0, "-"},
        CashCellCase{"badgeCredit", R"({"transaction_type":"credit"})", 1, "Credit"},
        CashCellCase{"badgeDebit", R"({"transaction_type":"debit"})", 1, "Debit"},
        CashCellCase{"badgeAdjustment", R"({"transaction_type":"adjustment"})", 1, "Adjustment"},
        CashCellCase{"badgeMissing", R"({})", 1, "Debit"},
        CashCellCase{"amountNumber", R"({"amount":1500})", 2, "KSh 1,500.00"},
        CashCellCase{"amountText", R"({"amount":"1500.00"})", 2, "KSh 1,500.00"},
        CashCellCase{"amountFraction", R"({"amount":1500.5})", 2, "KSh 1,500.50"},
        CashCellCase{"amountMissing", R"({})", 2, "KSh 0.00"},
        CashCellCase{"balance", R"({"balance_after":"12500.50"})", 3, "KSh 12,500.50"},
        CashCellCase{"balanceMissing", R"({})", 3, "-"},
        CashCellCase{"tenantBoth", R"({"tenant_first_name":"Grace","tenant_last_name":"Achieng"})", 4, "Grace Achieng"},
        CashCellCase{"tenantFirstOnly", R"({"tenant_first_name":"Grace","tenant_last_name":""})", 4, "Grace"},
        CashCellCase{"tenantNone", R"({"tenant_first_name":null})", 4, "-"},
        CashCellCase{"propertyAndUnit", R"({"property_name":"Westlands Court","unit_label":"C7"})", 5, "Westlands Court / C7"},
        CashCellCase{"propertyEmptyUnit", R"({"property_name":"Westlands Court","unit_label":""})", 5, "Westlands Court"},
        CashCellCase{"unitWithoutProperty", R"({"unit_label":"C7"})", 5, "-"},
        CashCellCase{"descriptionPlain", R"({"description":"<b>cash</b>"})", 6, "<b>cash</b>"},
        CashCellCase{"descriptionMissing", R"({})", 6, ""},
        CashCellCase{"action", R"({"id":3})", 7, "View Details"}),
    [](const auto& info) { return std::string(info.param.name); });

// The amount's colour follows the transaction type, since both rows hold the same amount. The row
// number in the accessible description counts from 0, so the second row is "cash-row-1".
TEST(CashLedgerScreen, HeadingsColoursAndCardNames)
{
    CashRowsModel model;
    model.setRows({cashScreenJson(R"({"transaction_type":"adjustment","amount":5})"),
                   cashScreenJson(R"({"transaction_type":"credit","amount":5})")});
    QStringList headings;
    for (int i = 0; i < model.columnCount(); ++i)
        headings << model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headings, (QStringList{"DATE", "TYPE", "AMOUNT", "BALANCE AFTER", "TENANT", "PROPERTY / UNIT", "DESCRIPTION",
                                     "ACTIONS"}));
    EXPECT_EQ(model.index(0, 2).data(Qt::ForegroundRole).value<QColor>(), Material::orange);
    EXPECT_EQ(model.index(1, 2).data(Qt::ForegroundRole).value<QColor>(), Material::green600);
    EXPECT_EQ(model.index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), QString("cash-row-1"));
    // The first row has no description, so there is no tooltip text either.
    EXPECT_EQ(model.index(0, 6).data(Qt::ToolTipRole).toString(), QString());
}

TEST(CashLedgerScreen, HeadingsStayEnglishInSwahili)
{
    CashRowsModel model;
    const LanguageForTest swahili(QStringLiteral("sw_KE"));
    // Proves that the language switch took effect. Without this check the English headings below
    // would also pass if Swahili had never been loaded.
    ASSERT_NE(trKey("date").toUpper(), QString("DATE"));
    QStringList headings;
    for (int i = 0; i < model.columnCount(); ++i)
        headings << model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headings, (QStringList{"DATE", "TYPE", "AMOUNT", "BALANCE AFTER", "TENANT", "PROPERTY / UNIT", "DESCRIPTION",
                                     "ACTIONS"}));
}

// At this width the filter bar and table replace the narrow header buttons and cards. The rest
// follows one path: pager signal, controller page, new rows, row action, route.
TEST(CashLedgerScreen, WideShowsTheTableFilterBarAndPager)
{
    CashScreenFixture f;
    CashLedgerScreen* page = f.ledger(QSize(1280, 760));
    EXPECT_EQ(page->scaffold()->body(), ListPageScaffold::Body::Rows);
    EXPECT_TRUE(page->scaffold()->table()->isVisible());
    EXPECT_TRUE(page->filterBar()->isVisible());
    // Download and Filters of narrow windows stay hidden: the bar has its own.
    EXPECT_FALSE(page->scaffold()->headerButton("filtersButton")->isVisible());
    EXPECT_FALSE(page->scaffold()->headerButton("downloadButton")->isVisible());
    // The fixture holds 12 rows, so 5 here shows the page size; the ids checked further down
    // depend on it.
    EXPECT_EQ(page->model()->rowCount(), 5);
    EXPECT_FALSE(page->filterBar()->clearButton()->isVisible());
    auto* download = page->findChild<QToolButton*>("cashDownloadButton");
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->accessibleName(), QString("Download"));
    EXPECT_EQ(page->findChild<QToolButton*>("cashResetFiltersButton")->accessibleName(), QString("Reset Filters"));

    // The pager pages through the controller.
    f.server.clear();
    // Sends the scaffold's signal directly, which tests the wiring to the controller without
    // depending on how the pager's buttons look.
    Q_EMIT page->scaffold()->pageRequested(2);
    ASSERT_TRUE(spinUntil([&] { return f.c->ledger()->state()->page() == 2 && !f.c->ledger()->state()->isBusy(); }));
    // Rows are replaced and not appended in the wide layout: page 2 starts at id (2 - 1) * 5 + 1 =
    // 6, and that row sits at index 0.
    EXPECT_EQ(page->model()->row(0).value("id").toInt(), 6);

    // "View Details" opens the transaction's page.
    RouterDelegate router(QStringLiteral("/agent/financials/cash"));
    RouterDelegate::setRoot(&router);
    // Row index 1 of page 2 is id 7, so the route must carry the transaction's id and not its
    // position in the table.
    page->model()->requestRowAction(1, "view");
    EXPECT_EQ(router.currentLocation(), QString("/agent/financials/cash/7"));
    // The router is a local variable, so the global root has to be cleared before it goes out of
    // scope, or the root would point at a destroyed object.
    RouterDelegate::setRoot(nullptr);
}

// In the narrow layout pages are appended to the cards. Loading goes on by itself while there is
// room in the view, then waits for scrolling.
TEST(CashLedgerScreen, NarrowCardsLoadPagesUntilTheViewIsFilledOrTheLastPage)
{
    {
        // Each half has a block of its own so that this fixture is gone, and the registry empty,
        // before the second one registers its controller.
        CashScreenFixture f(QSize(420, 2400));
        f.total = 12;
        CashLedgerScreen* page = f.ledger(QSize(420, 2400));
        EXPECT_TRUE(page->scaffold()->headerButton("filtersButton")->isVisible());
        EXPECT_TRUE(page->scaffold()->headerButton("downloadButton")->isVisible());
        EXPECT_FALSE(page->filterBar()->isVisible());
        EXPECT_TRUE(page->findChild<QLabel*>("listNarrowHeading")->isVisible());
        // A tall window: every page is asked for until the last.
        ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 12 && !f.c->ledger()->state()->isBusy(); }, 8000));
        // Gives a surplus fourth request time to show up before the count is taken.
        spinFor(100);
        // 12 rows at 5 a page arrive as 5, 5 and 2, so exactly three requests are due.
        EXPECT_EQ(f.count("/api/agent/cash"), 3);
        EXPECT_EQ(f.c->ledger()->state()->page(), 3);
    }
    {
        CashScreenFixture f(QSize(420, 500));
        f.total = 60;
        CashLedgerScreen* page = f.ledger(QSize(420, 500));
        ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() >= 5 && !f.c->ledger()->state()->isBusy(); }, 8000));
        // Automatic filling may still be going on when the first five rows are in, so the row
        // count is read after a pause. Otherwise rows added by filling could be mistaken for the
        // effect of scrolling below.
        spinFor(300);
        const int loaded = page->model()->rowCount();
        EXPECT_LT(loaded, 60) << "a short window stops once it is filled";
        // Scrolling to the end asks for the next page.
        ListCardView* cards = page->scaffold()->cards();
        // Moving the bar to its end stands in for the user's scrolling; growth beyond the noted
        // count then shows that another page was appended.
        cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
        ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() > loaded && !f.c->ledger()->state()->isBusy(); }, 8000));
    }
}

// In the narrow layout the filters live in a modal sheet. A choice there goes to the server at
// once, with no apply step, and the sheet and the page behind it both reflect it.
TEST(CashLedgerScreen, NarrowFiltersOpenTheSheetWhoseControlsApplyAtOnce)
{
    CashScreenFixture f(QSize(420, 900));
    CashLedgerScreen* page = f.ledger(QSize(420, 900));
    QToolButton* filters = page->scaffold()->headerButton("filtersButton");
    ASSERT_TRUE(filters->isVisible());
    EXPECT_FALSE(page->findChild<QWidget*>("filtersDot")->isVisible());
    filters->click();
    ASSERT_TRUE(spinUntil([&] { return f.window.top() && f.window.top()->findChild<QComboBox*>("cashTypeFilter"); }));
    ModalHost* sheet = f.window.top();
    auto* clearAll = sheet->findChild<QPushButton*>("cashClearAllButton");
    EXPECT_FALSE(clearAll->isVisible());
    EXPECT_NE(sheet->findChild<QWidget*>("cashStartDate"), nullptr);
    f.server.clear();
    QComboBox* type = sheet->findChild<QComboBox*>("cashTypeFilter");
    // QComboBox sends activated for a user's choice and not for setCurrentIndex, so the signal is
    // emitted by hand. Index 0 is "All Types" and index 1 is credit.
    Q_EMIT type->activated(1);
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_EQ(f.server.lastRequest().queryValue("transaction_type"), QString("credit"));
    ASSERT_TRUE(spinUntil([&] { return clearAll->isVisible() && !f.c->ledger()->state()->isBusy(); }));
    EXPECT_TRUE(page->findChild<QWidget*>("filtersDot")->isVisible()) << "the page's Filters button marks them too";

    // "Clear all" empties every filter, loads page 1 and closes the sheet.
    QPointer<ModalHost> open(sheet);
    f.server.clear();
    clearAll->click();
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("transaction_type"));
    ASSERT_TRUE(spinUntil([&] { return open.isNull() && !f.c->ledger()->state()->isBusy(); }));
    EXPECT_FALSE(f.c->ledger()->hasFilters());
}

// An empty ledger and an empty filter result share one view; the button tells them apart by being
// visible while a filter is set.
TEST(CashLedgerScreen, EmptyStateOffersClearFiltersOnlyWhileFiltersAreSet)
{
    CashScreenFixture f;
    // Has to be set before ledger(), which makes the first load.
    f.total = 0;
    CashLedgerScreen* page = f.ledger(QSize(1280, 760));
    EXPECT_EQ(page->scaffold()->body(), ListPageScaffold::Body::Empty);
    EXPECT_EQ(page->findChild<QLabel*>("emptyStateTitle")->text(), QString("No cash transactions found"));
    auto* clear = page->findChild<QPushButton*>("emptyActionButton");
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isVisible());
    // The server ignores the filter and still reports 0 rows, so the view stays empty and the
    // filter state is what makes the button appear.
    runTask(f.c->setTransactionType("debit"));
    spinFor(20);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->text(), QString("Clear Filters"));
    f.server.clear();
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_TRUE(f.server.waitForRequests(1));
    ASSERT_TRUE(spinUntil([&] { return !f.c->ledger()->state()->isBusy(); }));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("transaction_type"));
    EXPECT_FALSE(f.c->ledger()->hasFilters());
    EXPECT_FALSE(clear->isVisible());
}

// A date range takes part in the query once both ends are known. Until then a single date still
// counts as a filter on screen, so the user can clear it, but no reload happens.
TEST(CashLedgerScreen, AStartDateAloneMarksFiltersAndSendsNothing)
{
    CashScreenFixture f;
    CashLedgerScreen* page = f.ledger(QSize(1280, 760));
    CashFilterControls* controls = page->filterBar()->controls();
    EXPECT_EQ(controls->startField()->firstDate(), QDate(2020, 1, 1));
    EXPECT_EQ(controls->startField()->lastDate(), QDate::currentDate().addDays(365));
    f.server.clear();
    Q_EMIT controls->startField()->dateEdited(QDate(2026, 1, 1));
    // Nothing signals that a request was not sent, so the test waits a moment to let a wrong one
    // arrive before counting.
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), 0);
    EXPECT_TRUE(f.c->ledger()->hasFilters());
    EXPECT_TRUE(page->filterBar()->clearButton()->isVisible());
    EXPECT_EQ(controls->startField()->date(), QDate(2026, 1, 1));

    // The second date completes the range, and one request carries both as year-month-day text,
    // including the start date that was held back.
    Q_EMIT controls->endField()->dateEdited(QDate(2026, 2, 1));
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_EQ(f.server.lastRequest().queryValue("start_date"), QString("2026-01-01"));
    EXPECT_EQ(f.server.lastRequest().queryValue("end_date"), QString("2026-02-01"));

    // The type drop-down: "All Types" sends no type.
    ASSERT_TRUE(spinUntil([&] { return !f.c->ledger()->state()->isBusy(); }));
    QComboBox* type = controls->typeBox();
    EXPECT_EQ(type->count(), 4);
    EXPECT_EQ(type->itemText(3), QString("Adjustment"));
    f.server.clear();
    Q_EMIT type->activated(2);
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_EQ(f.server.lastRequest().queryValue("transaction_type"), QString("debit"));
    ASSERT_TRUE(spinUntil([&] { return !f.c->ledger()->state()->isBusy(); }));
    f.server.clear();
    // Going back to index 0 must drop the transaction_type key altogether and not send it empty.
    Q_EMIT type->activated(0);
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("transaction_type"));
}

// Follows the tenant picker from opening through a debounced search to a choice that filters the
// ledger.
TEST(CashLedgerScreen, SearchDialogReloadsSendsOneSearchForABurstAndPicks)
{
    // The shortened delay is in place before any widget exists. The object returned by the
    // override is declared ahead of the fixture, so it is destroyed after it and lasts for the
    // whole life of the screen.
    Durations values = Durations::current();
    values.kit.pickListDebounce = std::chrono::milliseconds(120);
    auto shortened = Durations::overrideForTesting(values);
    CashScreenFixture f;
    CashLedgerScreen* page = f.ledger(QSize(1280, 760));
    CashFilterControls* controls = page->filterBar()->controls();
    EXPECT_EQ(controls->tenantField()->text(), QString("All Tenants"));
    f.server.clear();
    QTest::mouseClick(controls->tenantField()->button(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.window.top() && f.window.top()->findChild<SearchablePickList*>(); }));
    auto* list = f.window.top()->findChild<SearchablePickList*>();
    ASSERT_TRUE(spinUntil([&] { return !list->isLoading(); }));
    // Opening reloads the list (forced, no search); a row without a whole-number id is not offered.
    EXPECT_EQ(f.count("/api/agent/tenants"), 1);
    QStringList labels;
    for (int i = 0; i < list->list()->count(); ++i)
        labels << list->list()->item(i)->text();
    // The row with id "x" is missing, while id "2" sent as text is accepted. Brian has a first
    // name and no name field, so his label comes from first_name.
    EXPECT_EQ(labels, (QStringList{"All Tenants", "Grace Achieng", "Brian"}));
    EXPECT_EQ(list->width(), 420);
    f.server.clear();
    QTest::keyClicks(list->searchField(), "grace");
    ASSERT_TRUE(spinUntil([&] { return f.count("/api/agent/tenants") >= 1 && !list->isLoading(); }));
    // Waits well past the 120 ms delay, so that a second search left over from the five keystrokes
    // would have been sent and would break the count of one.
    spinFor(300);
    ASSERT_EQ(f.count("/api/agent/tenants"), 1);
    EXPECT_EQ(f.server.lastRequest().queryValue("search"), QString("grace"));

    f.server.clear();
    list->list()->setCurrentRow(1);
    // Emits the choice directly with a 64-bit id; the label in the item is what the tenant field
    // shows afterwards, and the id is what the query carries.
    Q_EMIT list->chosen(SearchablePickList::Item{"Grace Achieng", QVariant(qint64(1))});
    ASSERT_TRUE(spinUntil([&] { return f.count("/api/agent/cash") == 1; }));
    EXPECT_EQ(f.server.lastRequest().queryValue("tenant_id"), QString("1"));
    ASSERT_TRUE(spinUntil([&] { return !f.c->ledger()->state()->isBusy(); }));
    EXPECT_EQ(controls->tenantField()->text(), QString("Grace Achieng"));
}

// The export dialog names the active filters in words, so ids have to be matched against the pick
// lists already loaded, with the bare id as the fallback.
TEST(CashLedgerScreen, ExportDialogListsTheFiltersWithTheFieldLabels)
{
    CashScreenFixture f;
    CashLedgerScreen* page = f.ledger(QSize(1280, 760));
    // The task is started without being awaited, because the test has to inspect and close the
    // dialog while it is still open.
    fireAndForget(page->openExport(), "test");
    ASSERT_TRUE(spinUntil([&] { return f.window.content<ExportFormatChooser>() != nullptr; }));
    // Looks up the top window's labels on each call, so the same helper serves the second dialog
    // opened below.
    auto texts = [&] {
        QStringList out;
        for (QLabel* l : f.window.top()->findChildren<QLabel*>())
            out << l->text();
        return out;
    };
    EXPECT_TRUE(texts().contains("Export Cash Ledger"));
    EXPECT_TRUE(texts().contains("No filters applied (all transactions)"));
    EXPECT_EQ(f.window.content<ExportFormatChooser>()->formatBox()->count(), 3);
    f.window.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return f.window.top() == nullptr; }));

    // A text id "2" in the pick-list matches the selected 2; an unknown property reads by its id.
    runTask(f.c->setTenantId(2));
    // The fixture knows properties 4 and 5 only, so 9 cannot be resolved to a name.
    runTask(f.c->setPropertyId(9));
    ASSERT_TRUE(spinUntil([&] { return !f.c->ledger()->state()->isBusy(); }));
    fireAndForget(page->openExport(), "test");
    ASSERT_TRUE(spinUntil([&] { return f.window.content<ExportFormatChooser>() != nullptr; }));
    EXPECT_TRUE(texts().contains("Brian"));
    EXPECT_TRUE(texts().contains("ID: 9"));
    EXPECT_FALSE(texts().contains("ID: 2"));
    f.server.clear();
    // The button is found by its caption. Pressing it sends the format first offered, excel,
    // together with the filters that the dialog listed.
    QPushButton* now = nullptr;
    for (QPushButton* b : f.window.top()->findChildren<QPushButton*>())
        if (b->text() == "Download Now")
            now = b;
    ASSERT_NE(now, nullptr);
    QTest::mouseClick(now, Qt::LeftButton);
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_EQ(f.server.lastRequest().queryValue("format"), QString("excel"));
    EXPECT_EQ(f.server.lastRequest().queryValue("tenant_id"), QString("2"));
}

// Adds an open adjustment dialog on top of a loaded ledger. The helpers below read through the
// dialog pointer, so a test that closes the dialog and opens another must assign the new one
// first.
struct CashAdjustmentFixture : CashScreenFixture {
    CashLedgerScreen* page = nullptr;
    FormDialog* dialog = nullptr;
    explicit CashAdjustmentFixture(const char* balanceBody = R"({"data":{"data":[{"balance_after":"1000.00"}]}})")
    {
        // Copies the text into a QByteArray that the handler captures by value, since the handler
        // goes on answering after the constructor has returned.
        const QByteArray balance(balanceBody);
        // This route takes the ledger path away from the fallback so that two readers of the same
        // address can be told apart: the dialog's balance read asks for limit 1, and the page's
        // own loads fall through to the normal paged rows.
        server.on("GET", "/api/agent/cash", [this, balance](const RecordedRequest& r) {
            if (r.queryValue("limit") == "1")
                return FixtureResponse::json(200, balance);
            return cashScreenPage(r, total);
        });
        page = ledger(QSize(1280, 760));
        fireAndForget(page->openAdjustment(), "test");
        // ASSERT cannot be used in a constructor, so a dialog that fails to open leaves the
        // pointer null, and a test that wants to stop there has to check it.
        EXPECT_TRUE(spinUntil([this] { return window.content<FormDialog>() != nullptr; }));
        dialog = window.content<FormDialog>();
    }
    QString label(const char* name) const { return dialog->findChild<QLabel*>(name)->text(); }
    QComboBox* type() const { return dialog->findChild<QComboBox*>("cashAdjustmentType"); }
    QLineEdit* amount() const { return dialog->findChild<QLineEdit*>("cashAdjustmentAmount"); }
};

// At 700 wide the dialog fills the window and its two buttons move into the form; at 1280 they
// stay in a shared row outside the body layout. The test reads positions from that layout, where
// indexOf gives -1 for a widget it does not hold.
TEST(CashAdjustmentDialog, FullScreenStacksTheButtonsAboveTheProjectedBalance)
{
    struct Case {
        QSize window;
        bool stacked;
    };
    for (const Case& k : {Case{QSize(700, 800), true}, Case{QSize(1280, 800), false}}) {
        CashScreenFixture f(k.window);
        // No ledger page is opened here, so this lookup is what brings the controller into being;
        // its first loads must finish before the dialog is built on it.
        CashController& c = Registry::instance().find<CashController>();
        ASSERT_TRUE(spinUntil([&] { return !c.ledger()->state()->isBusy() && !c.isLoadingTenants() && !c.isLoadingProperties(); }));
        // Although the window is passed in as well, the unique_ptr deletes the dialog. It is
        // declared after the fixture and so goes first, while the window and controller are still
        // there.
        std::unique_ptr<FormDialog> dialog(CashAdjustmentDialog::make(&c, f.window.window.get()));
        EXPECT_EQ(dialog->isFullScreen(), k.stacked);
        QWidget* stack = dialog->findChild<QWidget*>("formButtonStack");
        QWidget* projected = dialog->findChild<QWidget*>("cashProjectedBalance");
        ASSERT_NE(projected, nullptr);
        if (!k.stacked) {
            EXPECT_EQ(stack, nullptr);
            EXPECT_FALSE(projected->isAncestorOf(dialog->submitButton()));
            EXPECT_EQ(dialog->submitButton()->parentWidget(), dialog->cancelButton()->parentWidget());
            EXPECT_EQ(dialog->body()->indexOf(dialog->submitButton()->parentWidget()), -1);
            continue;
        }
        ASSERT_NE(stack, nullptr);
        // "Add Adjustment" above "Cancel", 48 high, between the amount and the projected balance.
        EXPECT_EQ(stack->layout()->indexOf(dialog->submitButton()), 0);
        EXPECT_EQ(stack->layout()->indexOf(dialog->cancelButton()), 1);
        for (QWidget* b : {static_cast<QWidget*>(dialog->submitButton()), static_cast<QWidget*>(dialog->cancelButton())}) {
            EXPECT_EQ(b->minimumHeight(), 48);
            EXPECT_EQ(b->maximumHeight(), 48);
        }
        EXPECT_EQ(dialog->submitButton()->text(), QString("Add Adjustment"));
        // Fixes the order from top to bottom: last field, button stack, then the projected balance
        // directly after the stack.
        const int at = dialog->body()->indexOf(stack);
        EXPECT_EQ(dialog->body()->indexOf(projected), at + 1);
        ASSERT_EQ(dialog->fields().size(), 2);
        EXPECT_LT(dialog->body()->indexOf(dialog->fields().last()), at);
        // The stacked button still submits: the field checks run.
        dialog->submitButton()->click();
        EXPECT_EQ(dialog->findChild<QLabel*>("cashAdjustmentTypeError")->text(), QString("Required"));
    }
}

// The projection is recalculated on each change of type or amount: 1,000 + 100 = 1,100 as a
// credit, 1,000 - 100 = 900 once the type is switched, and 1,000 - 1,500 = -500, shown in red with
// the minus before the currency.
TEST(CashAdjustmentDialog, ReadsTheCurrentBalanceAndProjectsCreditAndDebit)
{
    CashAdjustmentFixture f;
    ASSERT_NE(f.dialog, nullptr);
    ASSERT_TRUE(spinUntil([&] { return f.label("cashCurrentBalanceValue") == "KSh 1,000.00"; }));
    EXPECT_EQ(f.label("cashProjectedBalanceValue"), QString("KSh 1,000.00"));
    // In this box index 0 is credit and index 1 is debit, unlike the filter box, which begins with
    // "All Types".
    f.type()->setCurrentIndex(0);
    QTest::keyClicks(f.amount(), "100");
    EXPECT_EQ(f.label("cashProjectedBalanceValue"), QString("KSh 1,100.00"));
    f.type()->setCurrentIndex(1);
    EXPECT_EQ(f.label("cashProjectedBalanceValue"), QString("KSh 900.00"));
    f.amount()->setText("1500");
    EXPECT_EQ(f.label("cashProjectedBalanceValue"), QString("-KSh 500.00"));
    EXPECT_TRUE(f.dialog->findChild<QLabel*>("cashProjectedBalanceValue")->styleSheet().contains(UiKit::css(Material::red)));
    // Text that is not a number adds nothing, so the projection falls back to the current balance
    // instead of showing an error.
    f.amount()->setText("abc");
    EXPECT_EQ(f.label("cashProjectedBalanceValue"), QString("KSh 1,000.00"));
}

// Covers the projection rule directly and then the dialog when the balance cannot be read: the
// amounts read "Unknown", but a failed read must not block recording an adjustment.
TEST(CashAdjustmentDialog, AnUnknownBalanceSaysSoAndSubmittingStaysPossible)
{
    CashAdjustmentFixture f(R"({"data":{"data":[{"balance_after":5}]}})");
    // The balance read is the newest unfiltered row, whatever the page shows.
    EXPECT_EQ(CashAdjustmentDialog::projected(std::nullopt, "credit", "5"), std::nullopt);
    // 300 - 500 gives -200: the projection may go below zero. With no type chosen, as in the next
    // check, the balance comes back unchanged.
    EXPECT_EQ(CashAdjustmentDialog::projected(Money::fromWhole(300), "debit", "500"), Money::fromWhole(-200));
    EXPECT_EQ(CashAdjustmentDialog::projected(Money::fromWhole(300), "", "500"), Money::fromWhole(300));
    // 10 cents plus "0.2" must be exactly 30 cents; in binary floating point 0.1 + 0.2 is not
    // equal to 0.3.
    EXPECT_EQ(CashAdjustmentDialog::projected(Money::fromCents(10), "credit", "0.2"), Money::fromCents(30));
    ASSERT_TRUE(spinUntil([&] { return f.label("cashCurrentBalanceValue") == "KSh 5.00"; }));
    f.window.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return f.window.top() == nullptr; }));

    // Takes over the route set by the fixture, so the balance read of the next dialog fails.
    f.server.on("GET", "/api/agent/cash", FixtureResponse::json(500, QByteArray(R"({"message":"down"})")));
    fireAndForget(f.page->openAdjustment(), "test");
    ASSERT_TRUE(spinUntil([&] { return f.window.content<FormDialog>() != nullptr; }));
    // The first dialog has been closed, so the pointer has to be moved to the new one before
    // label() is used again.
    f.dialog = f.window.content<FormDialog>();
    ASSERT_TRUE(spinUntil([&] { return f.label("cashCurrentBalanceValue") == "Unknown"; }));
    EXPECT_EQ(f.label("cashProjectedBalanceValue"), QString("Unknown"));
    EXPECT_TRUE(f.dialog->submitButton()->isEnabled());
}

// Two levels of checking: empty or unreadable input is marked beside the field, while a readable
// amount that is not above zero passes the field check and is turned down by a notice.
TEST(CashAdjustmentDialog, FieldAndNoticeTexts)
{
    CashAdjustmentFixture f;
    f.dialog->submit();
    EXPECT_EQ(f.label("cashAdjustmentTypeError"), QString("Required"));
    EXPECT_EQ(f.label("cashAdjustmentAmountError"), QString("Required"));
    f.amount()->setText("12x");
    f.dialog->submit();
    EXPECT_EQ(f.label("cashAdjustmentAmountError"), QString("Invalid number"));
    f.type()->setCurrentIndex(0);
    for (const char* text : {"0", "-5"}) {
        f.amount()->setText(text);
        f.dialog->submit();
        EXPECT_EQ(f.label("cashAdjustmentAmountError"), QString());
        SnackBar* notice = SnackBar::current(f.window.window.get());
        ASSERT_NE(notice, nullptr) << text;
        EXPECT_EQ(notice->text(), QString("Please enter a valid amount greater than 0"));
    }
    // Neither kind of refusal may reach the server.
    EXPECT_EQ(f.count("/api/agent/cash/adjustment"), 0);
}

// A dialog in the middle of a submit must stay open, so that its result still has somewhere to go,
// and a refusal by the server must leave the typed values ready to correct.
TEST(CashAdjustmentDialog, ClosingIsRefusedWhileSubmittingAndA422KeepsTheInput)
{
    CashAdjustmentFixture f;
    FixtureResponse refused = FixtureResponse::json(422, QByteArray(R"({"message":"Insufficient cash balance"})"));
    // Holds the answer back for 400 ms so that the busy state lasts long enough for the attempts
    // to close the dialog.
    refused.delayMs = 400;
    f.server.on("POST", "/api/agent/cash/adjustment", refused);
    f.type()->setCurrentIndex(1);
    f.amount()->setText("99999");
    f.dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.dialog->isBusy(); }));
    EXPECT_FALSE(f.dialog->cancelButton()->isEnabled());
    // Tries both a tap outside and Escape; finding the same dialog pointer afterwards shows it was
    // neither closed nor replaced.
    f.window.tapOutside();
    QTest::keyClick(f.window.top(), Qt::Key_Escape);
    spinFor(50);
    EXPECT_EQ(f.window.content<FormDialog>(), f.dialog);
    ASSERT_TRUE(spinUntil([&] { return !f.dialog->isBusy(); }, 8000));
    EXPECT_EQ(f.window.content<FormDialog>(), f.dialog);
    EXPECT_EQ(f.amount()->text(), QString("99999"));
    EXPECT_EQ(f.type()->currentIndex(), 1);
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Insufficient cash balance"});
    // The user types a positive amount and the debit type makes it negative when sent. That this
    // is the last request also shows that a refused adjustment does not reload the ledger.
    EXPECT_EQ(f.server.lastRequest().jsonBody().value("amount").toDouble(), -99999.0);
}

// After a success the dialog closes, the ledger reloads the page the user was on, and then the
// message appears. Waiting for the message therefore makes the other results ready to check.
TEST(CashAdjustmentDialog, SuccessClosesReloadsTheRowsShownThenReports)
{
    CashAdjustmentFixture f;
    // Moves away from page 1 so that a reload which jumped back to the start would be noticed in
    // the last check.
    f.c->ledger()->goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return f.c->ledger()->state()->page() == 2 && !f.c->ledger()->state()->isBusy(); }));
    f.server.on("POST", "/api/agent/cash/adjustment", FixtureResponse::json(201, QByteArray(R"({"success":true})")));
    f.type()->setCurrentIndex(0);
    f.amount()->setText("250");
    // Cleared just before submitting, so the first request recorded is the adjustment and the last
    // is the reload.
    f.server.clear();
    f.dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("success") == 1; }, 8000));
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Cash adjustment recorded successfully."});
    EXPECT_EQ(f.window.content<FormDialog>(), nullptr);
    EXPECT_EQ(f.server.requests().first().jsonBody().value("amount").toDouble(), 250.0);
    EXPECT_EQ(f.server.lastRequest().path, QString("/api/agent/cash"));
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), QString("2"));
}

// A details answer with the direction text, its colour and the names of the related blocks
// expected. The blocks must be listed in the order in which the test looks for them: tenant,
// property, unit, none.
struct CashDetailsCase {
    const char* name;
    const char* body;
    const char* direction;
    QColor color;
    QStringList blocks;
};

class CashDetailsLayoutTest : public ::testing::TestWithParam<CashDetailsCase> {};

TEST_P(CashDetailsLayoutTest, StylesAndRelatedEntities)
{
    CashScreenFixture f;
    f.server.on("GET", "/api/agent/cash/5", FixtureResponse::json(200, QByteArray(GetParam().body)));
    auto* page = new CashDetailsScreen("5", f.window.window.get());
    page->resize(1280, 760);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->shownState() == "details"; }));
    auto* pill = page->findChild<QLabel*>("cashDetailsDirection");
    EXPECT_EQ(pill->text(), QString(GetParam().direction));
    // The colour is read from a property on the label, which spares the test from parsing style
    // sheet text.
    EXPECT_EQ(pill->property("directionColor").value<QColor>(), GetParam().color);
    QStringList blocks;
    // Looks for all four names, so a block that should not be there fails the comparison just as a
    // missing one does.
    for (const char* name : {"cashTenantBlock", "cashPropertyBlock", "cashUnitBlock", "cashNoRelated"})
        if (page->findChild<QWidget*>(name))
            blocks << name;
    EXPECT_EQ(blocks, GetParam().blocks);
}

// The ids alone bring up the blocks, as these bodies hold no names. An adjustment or a missing
// type is worded and coloured as a debit here, although the ledger's badge has a separate
// "Adjustment" text.
INSTANTIATE_TEST_SUITE_P(
    All, CashDetailsLayoutTest,
    ::testing::Values(
        CashDetailsCase{"credit", R"({"data":{"id":5,"transaction_type":"credit","tenant_id":1,"property_id":2,"unit_id":3}})",
                        "Credit (Cash Received)", Material::green600,
                        {"cashTenantBlock", "cashPropertyBlock", "cashUnitBlock"}},
        CashDetailsCase{"debit", R"({"data":{"id":5,"transaction_type":"debit","property_id":2}})", "Debit (Cash Paid Out)",
                        Material::red600, {"cashPropertyBlock"}},
        CashDetailsCase{"adjustment", R"({"data":{"id":5,"transaction_type":"adjustment"}})", "Debit (Cash Paid Out)",
                        Material::red600, {"cashNoRelated"}},
        CashDetailsCase{"noType", R"({"data":{"id":5,"amount":3}})", "Debit (Cash Paid Out)", Material::red600, {"cashNoRelated"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the details page field by field, then both ways out of it: to the linked bill and back to
// the ledger.
TEST(CashDetailsScreen, ShowsValuesAsReceivedAndFollowsTheLinkedBill)
{
    CashScreenFixture f;
    // The body mixes numbers and numeric text, gives first names without last names, ids without
    // property or unit names, and a description with tags, so that one page shows the formatting
    // and the fallbacks together.
    f.server.on("GET", "/api/agent/cash/5", FixtureResponse::json(200, QByteArray(R"({"data":{
        "id":5,"transaction_type":"credit","amount":1500,"balance_after":"12500.50","created_at":"2026-03-04T15:07:00Z",
        "description":"<i>Rent</i>","reference_type":"bill","reference_id":42,"staff_first_name":"Amina",
        "tenant_id":1,"tenant_first_name":"Grace","tenant_phone":"254722334455","property_id":2,"unit_id":3,
        "bill_details":{"id":42,"bill_code":"BILL-1001","bill_type":"rent","amount":"18000.00","paid_amount":9000,"status":"partially_paid"}}})")));
    RouterDelegate router(QStringLiteral("/agent/financials/cash/5"));
    RouterDelegate::setRoot(&router);
    auto* page = new CashDetailsScreen("5", f.window.window.get());
    page->resize(1280, 760);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->shownState() == "details"; }));
    auto text = [page](const char* name) { return page->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("cashDetailsAmount"), QString("KSh 1,500.00"));
    EXPECT_EQ(text("cashDetailsDate"), QString("04/03/2026 15:07"));
    EXPECT_EQ(text("cashDetail_description"), QString("<i>Rent</i>"));
    // Plain text format keeps QLabel from reading the description as rich text, so the tags are
    // shown as typed.
    EXPECT_EQ(page->findChild<QLabel*>("cashDetail_description")->textFormat(), Qt::PlainText);
    EXPECT_EQ(text("cashDetail_reference_id"), QString("42"));
    EXPECT_EQ(text("cashDetail_balance_after"), QString("KSh 12,500.50"));
    EXPECT_EQ(text("cashDetail_recorded_by"), QString("Amina"));
    EXPECT_EQ(text("cashTenantBlockName"), QString("Grace"));
    EXPECT_EQ(text("cashTenantBlockExtra"), QString("254722334455"));
    EXPECT_EQ(text("cashPropertyBlockName"), QString("Unknown Property"));
    EXPECT_EQ(text("cashUnitBlockName"), QString("Unknown Unit"));
    EXPECT_EQ(text("cashBill_bill_code"), QString("BILL-1001"));
    EXPECT_EQ(text("cashBill_bill_type"), QString("Rent"));
    EXPECT_EQ(text("cashBill_amount"), QString("KSh 18,000.00"));
    EXPECT_EQ(text("cashBill_paid_amount"), QString("KSh 9,000.00"));
    EXPECT_EQ(text("cashBill_status"), QString("Partially Paid"));
    QTest::mouseClick(page->findChild<QPushButton*>("cashViewBillButton"), Qt::LeftButton);
    EXPECT_EQ(router.currentLocation(), QString("/agent/billing/bills/42"));

    // Back: the ledger is reloaded first, then shown.
    f.server.clear();
    // The screen was created by the test and not by the router, so it still exists after the move
    // to the bill and can be asked to go back.
    runTask(page->goBack());
    // A lower bound, since what matters is that the ledger was asked for again before the location
    // changed, not how often.
    EXPECT_GE(f.count("/api/agent/cash"), 1);
    EXPECT_EQ(router.currentLocation(), QString("/agent/financials/cash"));
    RouterDelegate::setRoot(nullptr);
}

// Covers the bare cases: a transaction without bill details, an id the server does not know, and
// an empty id.
TEST(CashDetailsScreen, NoBillPanelWithoutBillAndNotFoundAfterAFailedFetch)
{
    CashScreenFixture f;
    // A bill_type at the top level is not enough; without a bill_details object the panel is not
    // built.
    f.server.on("GET", "/api/agent/cash/5", FixtureResponse::json(200, QByteArray(R"({"data":{"id":5,"bill_type":"x"}})")));
    auto* a = new CashDetailsScreen("5", f.window.window.get());
    a->show();
    ASSERT_TRUE(spinUntil([&] { return a->shownState() == "details"; }));
    EXPECT_EQ(a->findChild<QWidget*>("cashBillPanel"), nullptr);
    delete a;

    // B fails after A was shown: A never shows on B's page.
    auto* b = new CashDetailsScreen("6", f.window.window.get());
    b->show();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(b->shownState(), QString("notFound"));
    EXPECT_EQ(b->findChild<QWidget*>("cashDetailsHeader"), nullptr);
    delete b;

    f.server.clear();
    auto* empty = new CashDetailsScreen("", f.window.window.get());
    empty->show();
    spinFor(50);
    EXPECT_EQ(empty->shownState(), QString("notFound"));
    // The count matches whole paths, and this is the address an empty id would produce, so zero
    // means that the screen settled on "notFound" without asking the server.
    EXPECT_EQ(f.count("/api/agent/cash/"), 0);
}

} // namespace
