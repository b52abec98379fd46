/*
 * Drives the landlord settlements screen, its filters, its dialogs and its export as live widgets
 * against a fixture server, and checks both what is shown and which requests went out. A typical
 * test builds the fixture, sets the server's answers, puts a screen or a dialog into a PageWindow,
 * and spins the event loop until the model or controller has settled. The widgets and the tests
 * share the controller got from LandlordSettlementsController::registered(), so a test can change
 * a filter there and read the effect off the widgets. Loops that build several windows reset the
 * Registry at the end of a pass, because that controller would otherwise carry over.
 */
#include "foundation/async.h"
#include "foundation/downloads/download_names.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "ui/forms/bank_account_pickers.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/screens/landlord_settlements_screen.h"
#include "settlements/screens/settlement_dialogs.h"
#include "settlements/screens/settlement_filter_bar.h"
#include "settlements/screens/settlements_tab.h"
#include "support/money_limit_cases.h"
#include "settlements/settlement_fixture.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using SettleScreenQ = QList<QPair<QString, QString>>;

// Text that does not parse gives an empty object and no error, so a typing slip in an expected
// body shows up as a comparison against {}.
QJsonObject settleJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// The open layer's content of type T, or the first T inside it.
template <class T>
T* settleShown(const PageWindow& w)
{
    // Null means that no dialog is open or that the top one holds no T. Tests rely on this both
    // ways: they wait for non-null after opening a dialog and for null after closing it.
    ModalHost* h = ModalHost::topDialog(w.window.get());
    if (!h)
        return nullptr;
    // The content itself has to be tried first, since findChild looks at descendants and would
    // miss a T that is the content.
    if (auto* t = qobject_cast<T*>(h->content()))
        return t;
    return h->findChild<T*>();
}

// Returns as soon as the screen is in the window, before the list has been answered. Callers must
// spin until the model has its rows before they read cells or count requests.
SettlementsTab* settleOpen(PageWindow& w, int tab = 0)
{
    auto* screen = w.put(new LandlordSettlementsScreen(tab));
    return screen->settlementsTab();
}

// Which forms show at each width: the bar's wide form from 600, the table from 600, the app bar below 1025.
TEST(LandlordSettlementsScreen, FormsAcrossTheBreakpointsInBothLanguages)
{
    // The widths sit on both sides of each limit: 599 and 600 for the wide bar and the table, 1024
    // and 1025 for the app bar. One pixel of drift in either limit fails a row here.
    const struct {
        int width;
        bool wideBar;
        bool appBar;
    } widths[] = {{599, false, true}, {600, true, true}, {1024, true, true}, {1025, true, false}};
    for (const char* locale : {"en_US", "sw_KE"}) {
        Translations::setCurrentLocale(QString(locale));
        for (const auto& w : widths) {
            // Fixture and window are built anew for each width, so the form seen is the one chosen
            // at opening and not the result of a resize.
            SettleFixture f;
            PageWindow window("/agent/financials/landlord-settlements", w.width, 900, true);
            auto* screen = window.put(new LandlordSettlementsScreen(0));
            SettlementsTab* tab = screen->settlementsTab();
            ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 5; })) << w.width;
            EXPECT_EQ(tab->filterBar()->isWide(), w.wideBar) << w.width;
            EXPECT_EQ(tab->list()->isWide(), w.wideBar) << w.width;
            EXPECT_EQ(screen->appBar()->isVisible(), w.appBar) << w.width;
            // The filters button stands in for the wide form, so it has to show exactly where the
            // wide bar does not; the pager goes the other way and appears with the table.
            EXPECT_EQ(tab->filterBar()->filtersButton()->isVisible(), !w.wideBar) << w.width;
            EXPECT_EQ(tab->list()->pager()->isVisible(), w.wideBar) << w.width;
            EXPECT_EQ(screen->title()->text(), QString(QString(locale) == "en_US" ? "Landlord Settlements" : "Malipo ya Wamiliki"));
            // Clears the registered controller so that the next pass loads its own list. Without
            // it the next screen could start from rows that are already there, and the wait for
            // five rows would prove nothing.
            Registry::instance().reset();
        }
        SettleFixture f;
        PageWindow window("/agent/financials/landlord-settlements/downloads", 800, 900, true);
        auto* downloads = window.put(new LandlordSettlementDownloadsScreen());
        // The downloads route shows the same pair of tabs with the second one selected, hence
        // index 1 although no tab was passed in.
        EXPECT_EQ(downloads->selectedIndex(), 1);
        EXPECT_EQ(downloads->title()->text(), QString(QString(locale) == "en_US" ? "Settlement Downloads" : "Vipakuliwa vya Malipo"));
        Registry::instance().reset();
    }
    // The locale is global to the process, and the tests below compare English text, so it has to
    // be put back after the Swahili pass.
    Translations::setCurrentLocale(QString("en_US"));
}

TEST(LandlordSettlementsScreen, InitialTabIsClampedAndTheDrawerPushesOnlyAnotherRoute)
{
    SettleFixture f;
    PageWindow window("/agent/financials/landlord-settlements", 800);
    // An index outside the two tabs is pulled to the nearest one: 5 becomes 1 here, and -3 becomes
    // 0 below.
    EXPECT_EQ((new LandlordSettlementsScreen(5))->selectedIndex(), 1);
    auto* screen = window.put(new LandlordSettlementsScreen(-3));
    EXPECT_EQ(screen->selectedIndex(), 0);
    screen->menuButton()->click();
    SlideUpPanel* drawer = nullptr;
    // Waiting for isOpen() as well as for the panel lets the slide-in finish before a button
    // inside it is clicked.
    ASSERT_TRUE(spinUntil([&] { return (drawer = settleShown<SlideUpPanel>(window)) && drawer->isOpen(); }));
    // Tab 0 is already current, so the click should just close the drawer. The history check below
    // proves it: a second push of the same route would leave two entries.
    drawer->findChild<QPushButton*>("settlementsTab0")->click();
    ASSERT_TRUE(spinUntil([&] { return !settleShown<SlideUpPanel>(window); }));
    EXPECT_EQ(window.router.history(), QStringList({"/agent/financials/landlord-settlements"}));
    screen->chooseTab(1);
    EXPECT_EQ(window.router.currentLocation(), QString("/agent/financials/landlord-settlements/downloads"));
}

TEST(LandlordSettlementsScreen, TableCellsChipsCardsAndActions)
{
    SettleFixture f;
    // Set before the screen is built, so that the first load already gets these rows. Row 0 mixes
    // a text amount, an unreadable amount and a number; rows 1 to 4 vary the status, row 5 has
    // nothing but an id, and row 6 has an id that is not a number.
    f.server.on("GET", kListPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[
        {"id":1,"status":"draft","property_name":"Kilimani Heights","unit_label":"property_units_unit_label_l_12_b",
         "period_start":"2026-03-01T00:00:00.000Z","period_end":"2026-03-31","landlord_name":"Kamau Holdings Ltd",
         "total_collected":"1500","total_commission":"abc","net_payable":1380.5},
        {"id":2,"status":"Pending"},
        {"id":3,"status":"APPROVED"},
        {"id":4,"status":"paid"},
        {"id":5,"status":"on_hold"},
        {"id":6},
        {"id":"abc","status":"pending"}],"pagination":{"page":1,"total":7,"totalPages":2}}})")));
    PageWindow window("/agent/financials/landlord-settlements", 1280);
    SettlementsTab* tab = settleOpen(window);
    SettlementModel* m = tab->model();
    ASSERT_TRUE(spinUntil([&] { return m->rowCount() == 7; }));
    // Reads through data() with a role, the same way the views do, so formatting and colours are
    // tested along with the values.
    auto cell = [m](int row, int column, int role = Qt::DisplayRole) { return m->data(m->index(row, column), role); };
    // The headers as the tables hold them.
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, QStringList({"Property", "Unit", "Period", "Landlord", "Collected", "Commission", "Net Payable", "Status", "Actions"}));
    EXPECT_EQ(cell(0, 0).toString(), QString("Kilimani Heights"));
    EXPECT_EQ(cell(0, 1).toString(), QString("Unit 12"));
    // The start comes as a full timestamp and the end as a bare date, yet both must read as
    // day/month/year. The cell's main text is the start and its sub text is the end.
    EXPECT_EQ(cell(0, 2).toString(), QString("01/03/2026"));
    EXPECT_EQ(cell(0, 2, ColumnModelBase::SubTextRole).toString(), QString("31/03/2026"));
    EXPECT_EQ(cell(0, 4).toString(), QString("KSh 1,500.00"));
    // The commission "abc" cannot be read as an amount and counts as zero; it neither blanks the
    // cell nor stops the row from loading.
    EXPECT_EQ(cell(0, 5).toString(), QString("KSh 0.00"));
    EXPECT_EQ(cell(0, 5, Qt::ForegroundRole).value<QColor>(), Material::red600);
    EXPECT_EQ(cell(0, 6).toString(), QString("KSh 1,380.50"));
    EXPECT_EQ(cell(0, 6, Qt::ForegroundRole).value<QColor>(), Material::green600);
    // Row 5 carries no fields besides its id: missing text shows as a dash, while a missing amount
    // shows as KSh 0.00.
    EXPECT_EQ(cell(5, 0).toString(), QString("-"));
    EXPECT_EQ(cell(5, 4).toString(), QString("KSh 0.00"));
    EXPECT_EQ(cell(5, 7).toString(), QString("-"));
    EXPECT_EQ(cell(0, 8).toString(), QString("⋮"));
    EXPECT_EQ(cell(0, 8, Qt::ToolTipRole).toString(), QString("Actions"));
    // The visible mark says nothing to a screen reader, so the accessible text names the
    // settlement by its id.
    EXPECT_EQ(cell(0, 8, Qt::AccessibleTextRole).toString(), QString("Actions for settlement #1"));
    // The actions column is as wide as its mark and heading, no wider.
    const QAbstractItemView* view = tab->list()->table();
    // The larger of the content hint and the heading hint is the width needed; the extra 1 allows
    // for a pixel of rounding.
    EXPECT_LE(tab->list()->table()->columnWidth(8),
              std::max(view->sizeHintForColumn(8), tab->list()->table()->horizontalHeader()->sectionSizeHint(8)) + 1);

    // Chips show the status as received on the tint of its lower-cased form; cards carry the bar.
    const struct {
        int row;
        const char* text;
        QColor chip;
        QColor bar;
        // Whether each row action is enabled. Draft and pending may be approved, and approved
        // alone may be paid out. Row 6 is pending like row 1 but has the id "abc", so neither
        // action can be addressed to it and both stay off.
        bool approve;
        bool payout;
    } rows[] = {{0, "Draft", Material::grey800, Material::grey500, true, false},
                {1, "Pending", Material::orange800, Material::orange, true, false},
                {2, "Approved", Material::blue800, Material::blue, false, true},
                {3, "Paid", Material::green800, Material::green, false, false},
                {4, "On Hold", Material::grey600, Material::grey500, false, false},
                {5, "-", Material::grey600, Material::grey500, false, false},
                {6, "Pending", Material::orange800, Material::orange, false, false}};
    auto* cards = qobject_cast<AccentCardDelegate*>(tab->list()->cards()->itemDelegate());
    ASSERT_NE(cards, nullptr);
    // Table and cards are checked from the same expectations, row by row, so the two forms of the
    // list cannot drift apart in wording or in what a row allows.
    for (const auto& r : rows) {
        EXPECT_EQ(cell(r.row, 7).toString(), QString(r.text)) << r.row;
        EXPECT_EQ(cell(r.row, 7, Qt::ForegroundRole).value<QColor>(), r.chip) << r.row;
        EXPECT_EQ(cards->card(r.row).accent, r.bar) << r.row;
        EXPECT_EQ(cards->card(r.row).badge, QString(r.text)) << r.row;
        const QList<RowAction> actions = m->rowActions(r.row);
        // Both actions are listed for every row here and differ just in being enabled. The
        // assertion also guards the at(0) and at(1) below, which need two entries.
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions.at(0).text, QString("Approve"));
        EXPECT_EQ(actions.at(0).enabled, r.approve) << r.row;
        EXPECT_EQ(actions.at(1).text, QString("Process Payout"));
        EXPECT_EQ(actions.at(1).enabled, r.payout) << r.row;
    }
    const AccentCard first = cards->card(0);
    // On a card the period is one line joined with "to", where the table splits it into text and
    // sub text.
    EXPECT_EQ(first.rows.at(0), qMakePair(QString("Period"), QString("01/03/2026 to 31/03/2026")));
    EXPECT_EQ(first.rows.at(2), qMakePair(QString("Unit"), QString("Unit 12")));
    EXPECT_EQ(first.rows.at(5).second, QString("KSh 1,380.50"));
    // rowColours runs parallel to rows, so index 5 is the colour of the net payable line checked
    // just above. Adding a card line before it shifts both.
    EXPECT_EQ(first.rowColours.at(5), Material::green600);
    // A processed settlement is green on the cards.
    EXPECT_EQ(SettlementLook::barColour("Processed"), Material::green);

    // The pager pages through the controller.
    f.server.on("GET", kListPath, [](const RecordedRequest& r) { return settleListPage(r, 12, 0); });
    UnifiedTablePagination* pager = tab->list()->pager();
    ASSERT_TRUE(pager->isVisible());
    const int before = int(f.listRequests().size());
    auto* next = pager->findChild<QPushButton*>("nextPage");
    ASSERT_NE(next, nullptr);
    next->click();
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) == before + 1; }));
    // The whole query is compared, order included. With no filter set, page and limit must be the
    // only keys sent.
    EXPECT_EQ(f.listRequests().last().query, (SettleScreenQ{{"page", "2"}, {"limit", "5"}}));
}

TEST(LandlordSettlementsScreen, EmptyListWordsItAndNarrowCardsLoadMore)
{
    SettleFixture f;
    // The count has to be changed before the screen opens, because the first load already uses it.
    f.total = 0;
    PageWindow window("/agent/financials/landlord-settlements", 1280);
    SettlementsTab* tab = settleOpen(window);
    ASSERT_TRUE(spinUntil([&] { return tab->list()->body() == ListPageScaffold::Body::Empty; }));
    EXPECT_EQ(tab->list()->emptyPanel()->findChild<PlainLabel*>("emptyStateTitle")->text(), QString("No settlements found"));
    EXPECT_EQ(tab->filterBar()->countText()->text(), QString("0 settlements"));

    f.total = 12;
    PageWindow narrow("/agent/financials/landlord-settlements", 420);
    // Done before the second screen is built, so that it starts its own load with the new total of
    // 12 and does not show the empty list of the first window.
    Registry::instance().reset();
    SettlementsTab* cards = settleOpen(narrow);
    LandlordSettlementsController* c = &LandlordSettlementsController::registered();
    // The wait covers the busy flag as well as the rows, so that the signal below reaches a
    // settled list and not one still loading.
    ASSERT_TRUE(spinUntil([&] { return cards->model()->rowCount() == 5 && !c->list()->state()->isBusy(); }));
    // Stands in for scrolling to the bottom. The cards append where the table swaps pages: 5 rows
    // become 10, and the request behind it asks for page 2.
    Q_EMIT cards->list()->cards()->nearEnd();
    ASSERT_TRUE(spinUntil([&] { return cards->model()->rowCount() == 10; }));
    EXPECT_EQ(f.listRequests().last().queryValue("page"), QString("2"));
}

// The landlord dialog: a full reload before it opens, one trimmed search per pause, the
// choice held open until the list has reloaded, and the chosen name kept afterwards.
TEST(SettlementFilters, LandlordDialogReloadsSearchesAndWaitsForTheList)
{
    SettleFixture f;
    PageWindow window("/agent/financials/landlord-settlements", 1280);
    SettlementsTab* tab = settleOpen(window);
    LandlordSettlementsController* c = &LandlordSettlementsController::registered();
    // The landlords must have finished loading too, or their first request could arrive after the
    // count below is taken and pass for the dialog's reload.
    ASSERT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && !c->isLoadingLandlords() && tab->model()->rowCount() == 5; }));
    const int before = int(f.requestsTo("/api/agent/landlords").size());
    SettlementFilterControls* controls = tab->filterBar()->controls();
    controls->landlordField()->button()->click();
    SearchablePickList* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = settleShown<SearchablePickList>(window)) != nullptr; }));
    EXPECT_EQ(int(f.requestsTo("/api/agent/landlords").size()), before + 1);
    // The key has to be missing altogether, since the reload on opening asks for the full list.
    EXPECT_FALSE(f.requestsTo("/api/agent/landlords").last().hasQueryKey("search"));
    EXPECT_EQ(picker->width(), 420);
    EXPECT_EQ(picker->list()->item(0)->text(), QString("All Landlords"));
    // Three landlords from the server plus the "All Landlords" entry, which sits first and clears
    // the choice.
    EXPECT_EQ(picker->list()->count(), 4);

    // Typed in two bursts with a space at either end. The field holds " ka ", and one request for
    // "ka" must come of it.
    QTest::keyClicks(picker->searchField(), " k");
    QTest::keyClicks(picker->searchField(), "a ");
    ASSERT_TRUE(spinUntil([&] { return int(f.requestsTo("/api/agent/landlords").size()) == before + 2 && !picker->isLoading(); }, 3000));
    // Keeps the event loop running after the answer, so that a second, late search would still be
    // counted by the next line.
    spinFor(450);
    EXPECT_EQ(int(f.requestsTo("/api/agent/landlords").size()), before + 2);
    EXPECT_EQ(f.requestsTo("/api/agent/landlords").last().queryValue("search"), QString("ka"));

    // The choice: the dialog stays until the list has its answer.
    f.listDelay = 300;
    // "Third" is listed only without a search: type the search away first.
    picker->searchField()->clear();
    // QLineEdit sends textEdited for edits by the user and not for clear(), so the signal has to
    // be sent by hand to start the search without text.
    Q_EMIT picker->searchField()->textEdited(QString());
    ASSERT_TRUE(spinUntil([&] { return picker->items().size() == 3 && !picker->isLoading(); }, 3000));
    // Picked by value and not by position, so the test does not depend on the order in which the
    // landlords are listed.
    std::optional<SearchablePickList::Item> third;
    for (const auto& item : picker->items())
        if (item.value == QVariant(qint64(3)))
            third = item;
    ASSERT_TRUE(third.has_value());
    Q_EMIT picker->chosen(*third);
    spinFor(100);
    // Still open about 100 ms after the choice, because the list answer takes 300 ms. A dialog
    // that closed at once would fail here.
    EXPECT_NE(settleShown<SearchablePickList>(window), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !settleShown<SearchablePickList>(window); }, 3000));
    EXPECT_EQ(c->selectedLandlordId(), 3);
    EXPECT_EQ(f.listRequests().last().queryValue("landlord_id"), QString("3"));
    EXPECT_EQ(controls->landlordField()->text(), QString("Third"));
    // A narrowing search leaves the chosen landlord out of the pick-list: its name stays.
    runTask(c->fetchLandlordsForDropdown(true, "zz"));
    EXPECT_EQ(controls->landlordField()->text(), QString("Third"));
}

TEST(SettlementFilters, PropertyUnitStatusAndDates)
{
    SettleFixture f;
    PageWindow window("/agent/financials/landlord-settlements", 1280);
    SettlementsTab* tab = settleOpen(window);
    LandlordSettlementsController* c = &LandlordSettlementsController::registered();
    ASSERT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && tab->model()->rowCount() == 5; }));
    SettlementFilterControls* controls = tab->filterBar()->controls();
    // Units belong to a property, so the box stays off until one is chosen. Choosing property 4
    // fills it with "All Units" and that property's single unit.
    EXPECT_FALSE(controls->unitBox()->isEnabled());
    runTask(c->onPropertyChanged(4));
    EXPECT_TRUE(controls->unitBox()->isEnabled());
    EXPECT_EQ(controls->unitBox()->count(), 2);
    EXPECT_EQ(controls->unitBox()->itemText(0), QString("All Units"));
    EXPECT_EQ(controls->unitBox()->itemText(1), QString("U4"));
    // The status list and a status it does not offer.
    QStringList statuses;
    for (int i = 0; i < controls->statusBox()->count(); ++i)
        statuses << controls->statusBox()->itemText(i);
    EXPECT_EQ(statuses, QStringList({"All Statuses", "Draft", "Pending", "Approved", "Paid"}));
    // Stored straight into the controller, because the status box has no entry for "processed".
    // The box must then show no selection at all (-1) and not fall back to "All Statuses", which
    // would hide an active filter.
    SettlementFilters processed = c->filters();
    processed.status = QString("processed");
    c->storeFilters(processed);
    EXPECT_EQ(controls->statusBox()->currentIndex(), -1);

    // A landlord choice empties the property and the unit.
    runTask(c->onLandlordChanged(1));
    EXPECT_FALSE(controls->unitBox()->isEnabled());
    EXPECT_EQ(controls->propertyField()->text(), QString("All Properties"));

    // One date waits, both load, a clear empties both with one request.
    int before = int(f.listRequests().size());
    // A start date without an end is kept and shown on its button but sends nothing. The short
    // spin gives a wrong request time to appear before the count is compared.
    Q_EMIT controls->startField()->dateEdited(QDate(2026, 4, 1));
    spinFor(50);
    EXPECT_EQ(int(f.listRequests().size()), before);
    EXPECT_EQ(controls->startField()->button()->text(), QString("2026-04-01"));
    EXPECT_EQ(controls->endField()->button()->text(), QString("Select date"));
    EXPECT_EQ(controls->startField()->clearButton()->accessibleName(), QString("Clear start date"));
    EXPECT_EQ(controls->endField()->clearButton()->accessibleName(), QString("Clear end date"));
    // The end date completes the range, and the two dates together cost one request, not one each.
    Q_EMIT controls->endField()->dateEdited(QDate(2026, 4, 30));
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) == before + 1; }));
    before = int(f.listRequests().size());
    // Clearing the end clears the start as well. Both go in a single reload; the spin after the
    // wait would expose a second one.
    controls->endField()->clearButton()->click();
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) == before + 1 && !c->list()->state()->isBusy(); }));
    spinFor(50);
    EXPECT_EQ(int(f.listRequests().size()), before + 1);
    EXPECT_FALSE(c->dateFrom().has_value());
    EXPECT_FALSE(c->dateTo().has_value());
    EXPECT_EQ(controls->startField()->button()->text(), QString("Select date"));
}

TEST(SettlementFilters, NarrowSheetClearAllOnlyWithFiltersAndAccessibleNames)
{
    SettleFixture f;
    PageWindow window("/agent/financials/landlord-settlements", 420);
    SettlementsTab* tab = settleOpen(window);
    LandlordSettlementsController* c = &LandlordSettlementsController::registered();
    ASSERT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && tab->model()->rowCount() == 5; }));
    SettlementFilterBar* bar = tab->filterBar();
    EXPECT_EQ(bar->filtersButton()->accessibleName(), QString("Filters"));
    EXPECT_EQ(bar->downloadButton()->accessibleName(), QString("Download"));
    EXPECT_EQ(bar->aggregateButton()->accessibleName(), QString("Aggregate"));
    EXPECT_FALSE(bar->filtersDot()->isVisible());
    bar->filtersButton()->click();
    SlideUpPanel* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = settleShown<SlideUpPanel>(window)) && sheet->isOpen(); }));
    auto* clearAll = sheet->findChild<QPushButton*>("settlementClearAllButton");
    // Nothing is filtered yet, so there is nothing to clear. The status set below while the sheet
    // is open must enable the button at once, which shows that the sheet follows the controller
    // and not its state at opening.
    EXPECT_FALSE(clearAll->isEnabled());
    runTask(c->setStatus(QString("paid")));
    EXPECT_TRUE(clearAll->isEnabled());
    EXPECT_TRUE(bar->filtersDot()->isVisible());
    clearAll->click();
    // One click has three effects to wait for: the sheet closes, the filters are gone and the list
    // has reloaded.
    ASSERT_TRUE(spinUntil([&] { return !settleShown<SlideUpPanel>(window) && !c->hasFiltersApplied() && !c->list()->state()->isBusy(); }));
    EXPECT_FALSE(bar->filtersDot()->isVisible());
}

// ---- the dialogs

TEST(SettlementDialogs, ApproveSendsTrimmedNotesOncePerPressAndKeepsThemOnFailure)
{
    SettleFixture f;
    PageWindow window("/agent/financials/landlord-settlements", 1280);
    // No settlements screen is put up here. Fetching the registered controller is enough to get
    // the list loaded, and the dialog is opened on it directly.
    LandlordSettlementsController* c = &LandlordSettlementsController::registered();
    ASSERT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && !c->settlements().isEmpty(); }));
    // The refusal is held back 150 ms so that the first request is still under way when submit()
    // is called a second time.
    f.server.on("PATCH", "/api/agent/landlord-settlements/4/approve", [](const RecordedRequest&) {
        FixtureResponse a = FixtureResponse::json(409, QByteArray(R"({"success":false,"message":"Settlement is already approved"})"));
        a.delayMs = 150;
        return a;
    });
    // Not awaited, because the test has to go on and work the dialog while it is open.
    fireAndForget(SettlementApproveDialog::open(window.window.get(), c, 4), "test");
    FormDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = settleShown<FormDialog>(window)) != nullptr; }));
    EXPECT_EQ(dialog->findChild<PlainLabel*>("approveQuestion")->text(), QString("Approve settlement #4?"));
    auto* notes = dialog->findChild<QPlainTextEdit*>();
    ASSERT_NE(notes, nullptr);
    notes->setPlainText("   ");
    dialog->submit();
    // The second press comes while the dialog is busy and must be ignored, so exactly one PATCH is
    // recorded further down.
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("error").size() == 1 && !dialog->isBusy(); }));
    QList<RecordedRequest> approvals = f.requestsTo("/api/agent/landlord-settlements/4/approve");
    ASSERT_EQ(approvals.size(), 1);
    // Notes of blanks only are trimmed to nothing, and the notes key is then left out instead of
    // being sent as an empty text.
    EXPECT_EQ(approvals.first().jsonBody(), QJsonObject());
    // The same dialog object is still on top after the refusal, and the field keeps the text as
    // typed, blanks included. Trimming applies to what is sent, not to what the user sees.
    EXPECT_EQ(settleShown<FormDialog>(window), dialog);
    EXPECT_EQ(notes->toPlainText(), QString("   "));
    // The approval goes through: the dialog closes and the success dialog follows.
    f.server.on("PATCH", "/api/agent/landlord-settlements/4/approve", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    notes->setPlainText(" looks right ");
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("success").contains("Settlement approved successfully."); }));
    EXPECT_EQ(settleShown<FormDialog>(window), nullptr);
    approvals = f.requestsTo("/api/agent/landlord-settlements/4/approve");
    EXPECT_EQ(approvals.last().jsonBody(), settleJson(R"({"notes":"looks right"})"));
}

// Opens the payout dialog for one settlement row and keeps pointers to the dialog and its form.
// The base class is constructed first, so its server is ready before the window and the controller
// are made. Both pointers stay null if the dialog does not appear, so the tests that loop over
// cases assert form before using it.
struct SettlePayoutFixture : SettleScreenFixture {
    PageWindow window;
    LandlordSettlementsController* c;
    FormDialog* dialog = nullptr;
    SettlementPayoutForm* form = nullptr;
    explicit SettlePayoutFixture(const char* row, int width = 1280)
        : window("/agent/financials/landlord-settlements", width), c(&LandlordSettlementsController::registered())
    {
        // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
        // constructor does not allow. A failure is recorded and construction carries on.
        EXPECT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && !c->settlements().isEmpty(); }));
        fireAndForget(SettlementPayoutForm::open(window.window.get(), c, settleJson(row)), "test");
        EXPECT_TRUE(spinUntil([&] { return (dialog = settleShown<FormDialog>(window)) != nullptr; }));
        form = dialog ? dialog->findChild<SettlementPayoutForm*>() : nullptr;
    }
    // Waits until the bank is listed and the box is enabled, then selects it. QComboBox sends
    // activated for a choice by the user and not for setCurrentIndex, so it is emitted by hand. A
    // failed wait leaves this helper, not the test that called it.
    void chooseBank(qint64 bank)
    {
        QComboBox* banks = form->pickers()->banks();
        ASSERT_TRUE(spinUntil([&] { return banks->findData(QVariant::fromValue<qint64>(bank)) >= 0 && banks->isEnabled(); }));
        banks->setCurrentIndex(banks->findData(QVariant::fromValue<qint64>(bank)));
        Q_EMIT banks->activated(banks->currentIndex());
    }
    // Needs a bank chosen first, since the accounts are loaded per bank. The wait covers that
    // load, and activated is again emitted by hand.
    void chooseAccount(qint64 account)
    {
        QComboBox* accounts = form->pickers()->accounts();
        ASSERT_TRUE(spinUntil([&] { return accounts->findData(QVariant::fromValue<qint64>(account)) >= 0 && accounts->isEnabled(); }));
        accounts->setCurrentIndex(accounts->findData(QVariant::fromValue<qint64>(account)));
        Q_EMIT accounts->activated(accounts->currentIndex());
    }
};

TEST(SettlementDialogs, PayoutChecksInTheirOrder)
{
    const struct {
        const char* name;
        const char* row;
        const char* method;
        // The HTTP status with which the cash balance is answered; 500 makes the balance unknown.
        int cashStatus;
        // The first check that refuses, or an empty text when none does. "badId" has no bank
        // chosen either, yet the id is reported, which fixes the order. With 5,000.00 in cash,
        // "cashShort" fails by one cent at 5000.01 and "cashCovers" passes at exactly 5000.
        const char* failed;
    } cases[] = {
        {"badId", R"({"id":"abc","net_payable":10})", "bank", 200, "Invalid settlement id"},
        {"noMethod", R"({"id":5,"net_payable":10})", "", 200, "Please select a settlement method."},
        {"noBank", R"({"id":5,"net_payable":10})", "bank", 200, "Please select a bank."},
        {"cashShort", R"({"id":5,"net_payable":"5000.01"})", "cash", 200, "The settlement amount exceeds the available cash balance."},
        {"cashUnknown", R"({"id":5,"net_payable":10})", "cash", 500, "The cash balance could not be loaded. Choose Cash again to retry."},
        {"cashCovers", R"({"id":5,"net_payable":"5000"})", "cash", 200, ""},
        {"nothingPayable", R"({"id":5})", "cash", 200, ""},
    };
    for (const auto& k : cases) {
        SettlePayoutFixture f(k.row);
        // Setting this after the dialog has opened is still in time, because the balance is read
        // when cash is chosen.
        f.cashStatus = k.cashStatus;
        ASSERT_NE(f.form, nullptr) << k.name;
        // The empty method stands for a form that was never touched, so the chooser is left alone.
        if (QString(k.method) != "")
            f.form->chooseMethod(k.method);
        if (QString(k.method) == "cash") {
            ASSERT_TRUE(spinUntil([&] { return !f.form->cashLoading(); })) << k.name;
        }
        EXPECT_EQ(f.form->failedCheck(), QString(k.failed)) << k.name;
        Registry::instance().reset();
    }
}

// The payout's two limits (the cash box, the bank account) against the shared
// cases: a source holding exactly the net payable covers it, one cent less does not.
TEST(SettlementDialogs, PayoutLimitsTakeTheExactAmount)
{
    for (const MoneyLimitCases::Case& k : MoneyLimitCases::cases()) {
        const std::string name = k.name.toStdString();
        // The source holds what is left of the case's total, and the typed amount becomes the net
        // payable. For example, 100.00 less 40.00 paid leaves 60.00, which covers a payable of
        // 60.00 but not 60.01.
        const Money held = k.total - k.paid;
        const QJsonObject row{{"id", 5}, {"net_payable", k.typed.plain()}};
        // The byte array behind constData() is a temporary that lives until the end of this
        // statement, and the row is parsed inside the constructor, so the pointer is valid for as
        // long as it is read.
        SettlePayoutFixture f(QJsonDocument(row).toJson(QJsonDocument::Compact).constData());
        ASSERT_NE(f.form, nullptr) << name;
        // The cash balance is taken from balance_after of an entry in a list nested under data
        // twice. The same held amount goes into the account below, so one case tests both limits.
        f.cashBody = QJsonDocument(QJsonObject{{"success", true},
                                               {"data", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"balance_after", held.toJson()}}}}}}})
                         .toJson(QJsonDocument::Compact);
        f.server.on("GET", "/api/agent/banking/banks/1/accounts",
                    FixtureResponse::json(200, QJsonObject{{"success", true},
                                                           {"data", QJsonArray{QJsonObject{{"id", 11}, {"account_name", "Ops"},
                                                                                           {"current_balance", held.toJson()}}}}}));
        f.form->chooseMethod("cash");
        ASSERT_TRUE(spinUntil([&] { return !f.form->cashLoading(); })) << name;
        EXPECT_EQ(f.form->failedCheck(),
                  k.allowed ? QString() : QStringLiteral("The settlement amount exceeds the available cash balance."))
            << name;
        // The same form moves on from cash to bank, so the verdict on the account must not be
        // affected by the cash result before it.
        f.form->chooseMethod("bank");
        f.chooseBank(1);
        f.chooseAccount(11);
        EXPECT_EQ(f.form->verdictLine()->text(), k.allowed ? QStringLiteral("This account has enough funds to process the settlement.")
                                                           : QStringLiteral("This account does not have enough funds for the settlement."))
            << name;
        Registry::instance().reset();
    }
}

TEST(SettlementDialogs, PayoutWaitsForTheCashBalanceAndShowsIt)
{
    SettlePayoutFixture f(R"({"id":5,"net_payable":6000})");
    // Long enough to catch the form while it is loading, with the spinner showing and the submit
    // button off.
    f.cashDelay = 300;
    f.form->chooseMethod("cash");
    EXPECT_TRUE(f.form->cashSpinner()->isVisible());
    EXPECT_FALSE(f.dialog->submitButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !f.form->cashLoading(); }, 3000));
    // The button comes back although 5,000.00 does not cover 6,000. A shortfall is explained on
    // the cash line and refused on submit, not by a disabled button.
    EXPECT_TRUE(f.dialog->submitButton()->isEnabled());
    EXPECT_EQ(f.form->cashValue()->text(), QString("KSh 5,000.00"));
    EXPECT_EQ(f.form->cashLine()->text(), QString("Available cash is not enough for this settlement."));
    // Refused before any request.
    const int before = int(f.server.requestCount());
    f.dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("error").size() == 1; }));
    EXPECT_EQ(f.bridge.messages("error").first(), QString("The settlement amount exceeds the available cash balance."));
    // Gives a request that should not exist the time to reach the server before the count is
    // compared.
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), before);
    // An unknown balance never counts as zero: it refuses and says so.
    f.cashDelay = 0;
    f.cashStatus = 500;
    // Choosing cash a second time reads the balance again, which is the retry the message offers.
    // The box with the earlier 5,000.00 must disappear so that no stale figure is left on show.
    f.form->chooseMethod("cash");
    ASSERT_TRUE(spinUntil([&] { return !f.form->cashLoading(); }));
    EXPECT_FALSE(f.form->cashBox()->isVisible());
    EXPECT_EQ(f.form->cashLine()->text(), QString("The cash balance could not be loaded. Choose Cash again to retry."));
}

TEST(SettlementDialogs, PayoutByBankWithTheBalanceLine)
{
    SettlePayoutFixture f(R"({"id":5,"net_payable":1000})");
    f.form->chooseMethod("bank");
    QComboBox* banks = f.form->pickers()->banks();
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 2; }));
    EXPECT_EQ(banks->itemText(0), QString("KCB Bank Kenya"));
    EXPECT_EQ(banks->itemText(1), QString("Bank"));
    f.chooseBank(1);
    f.chooseAccount(11);
    EXPECT_EQ(f.form->pickers()->accounts()->itemText(0), QString("Makao Homes Operations - 11001"));
    // The label is always name, dash, number, so an account without a number ends after the dash.
    EXPECT_EQ(f.form->pickers()->accounts()->itemText(1), QString("Petty - "));
    EXPECT_EQ(f.form->balanceLine()->text(), QString("Account balance: KSh 684,750.50"));
    EXPECT_EQ(f.form->verdictLine()->text(), QString("This account has enough funds to process the settlement."));
    f.chooseAccount(12);
    // The payable is 1,000: the first account covers it with 684,750.50, and this one falls short
    // with 120.00. Both lines must follow the change of account.
    EXPECT_EQ(f.form->balanceLine()->text(), QString("Account balance: KSh 120.00"));
    EXPECT_EQ(f.form->verdictLine()->text(), QString("This account does not have enough funds for the settlement."));
    // Switching the method clears bank and account; the banks stay loaded.
    const int bankReads = int(f.requestsTo("/api/agent/banking/banks").size());
    f.form->chooseMethod("cash");
    f.form->chooseMethod("bank");
    EXPECT_FALSE(f.form->pickers()->bank().has_value());
    EXPECT_FALSE(f.form->pickers()->account().has_value());
    EXPECT_EQ(int(f.requestsTo("/api/agent/banking/banks").size()), bankReads);
    // The accounts of a bank chosen before are dropped when they arrive late.
    f.accountDelay["1"] = 300;
    f.chooseBank(1);
    f.chooseBank(2);
    ASSERT_TRUE(spinUntil([&] { return f.form->pickers()->accounts()->findData(QVariant::fromValue<qint64>(21)) >= 0; }));
    // Waits past the 300 ms so that the answer for bank 1 has arrived. Its account 11 must not
    // appear among those of bank 2.
    spinFor(400);
    EXPECT_LT(f.form->pickers()->accounts()->findData(QVariant::fromValue<qint64>(11)), 0);
    f.chooseAccount(21);
    f.server.on("POST", "/api/agent/landlord-settlements/5/mark-paid", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    f.dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("success").contains("Settlement payout processed successfully."); }));
    // The body names the method and the account only; the bank is a step in the form and is not
    // sent.
    EXPECT_EQ(f.requestsTo("/api/agent/landlord-settlements/5/mark-paid").last().jsonBody(),
              settleJson(R"({"payment_method":"bank","bank_account_id":21})"));
}

TEST(SettlementDialogs, AccountBalancePrecedence)
{
    // current_balance comes before available_balance, which comes before balance; 10 wins over 99
    // and 5 and gives 1000 cents. Being present decides, not being readable: "abc" as
    // current_balance gives 0 and does not fall through to the balance of 5.
    const struct {
        const char* account;
        qint64 cents;
    } cases[] = {{R"({"current_balance":10,"available_balance":99,"balance":5})", 1000},
                 {R"({"available_balance":"99.5","balance":5})", 9950},
                 {R"({"balance":"5"})", 500},
                 {R"({"current_balance":"abc","balance":5})", 0},
                 {R"({})", 0}};
    for (const auto& k : cases)
        EXPECT_EQ(SettlementPayoutForm::accountBalanceOf(settleJson(k.account)).cents(), k.cents) << k.account;
    // No account chosen at all reads as zero, the same as an account without any balance field.
    EXPECT_EQ(SettlementPayoutForm::accountBalanceOf(std::nullopt), Money());
}

TEST(SettlementDialogs, PayoutFillsThePhoneWindow)
{
    // 599 is the last width below the 600 limit of the wide layout, so the dialog must fill the
    // window; at 1280 it is an ordinary dialog with a width limit.
    SettlePayoutFixture f(R"({"id":5,"net_payable":10})", 599);
    EXPECT_TRUE(f.dialog->isFullScreen());
    SettlePayoutFixture wide(R"({"id":5,"net_payable":10})", 1280);
    EXPECT_FALSE(wide.dialog->isFullScreen());
    EXPECT_LE(wide.dialog->width(), 520);
}

// ---- the export

TEST(SettlementExport, SummaryAndRequest)
{
    SettleFixture f;
    PageWindow window("/agent/financials/landlord-settlements", 1280);
    SettlementsTab* tab = settleOpen(window);
    LandlordSettlementsController* c = &LandlordSettlementsController::registered();
    ASSERT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && !c->isLoadingLandlords() && tab->model()->rowCount() == 5; }));
    runTask(c->onLandlordChanged(1));
    runTask(c->setStartDate("2026-05-01"));
    tab->filterBar()->downloadButton()->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = settleShown<ExportFormatChooser>(window)) != nullptr; }));
    EXPECT_EQ(chooser->width(), 400);
    EXPECT_EQ(chooser->chosen().value, QString("excel"));
    // The labels are collected and searched by text, so the summary may be laid out differently
    // without breaking the test. A failure prints the texts that were found.
    QStringList labels;
    for (PlainLabel* l : chooser->findChildren<PlainLabel*>())
        labels << l->text();
    for (const char* text : {"Export Settlements", "Landlord", "First", "Property", "All properties", "Unit", "All units", "Status",
                             "All statuses", "Date Range", "All dates"})
        EXPECT_TRUE(labels.contains(QString(text))) << text << " in " << labels.join("|").toStdString();
    // A JSON error answer: its message is what the user must see, in contrast to the HTML answer
    // in the next test.
    f.server.on("GET", "/api/agent/landlord-settlements/export",
                FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"No settlements to export"})")));
    // Index 2 is CSV. The chooser started on excel, so format=csv in the query proves that the
    // change of selection was used.
    chooser->formatBox()->setCurrentIndex(2);
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("error").size() == 1 && !c->isExporting(); }));
    EXPECT_EQ(f.bridge.shown.last().title, QString("Error"));
    EXPECT_EQ(f.bridge.messages("error").first(), QString("No settlements to export"));
    const RecordedRequest r = f.requestsTo("/api/agent/landlord-settlements/export").last();
    // Filters that are not set leave no key behind: there is no property, unit or status here. A
    // start date without an end date is sent on its own.
    EXPECT_EQ(r.query, (SettleScreenQ{{"download", "true"}, {"format", "csv"}, {"landlord_id", "1"}, {"date_from", "2026-05-01"}}));
}

TEST(SettlementExport, FailuresNamesAndTheBusyButton)
{
    SettleFixture f;
    PageWindow window("/agent/financials/landlord-settlements", 1280);
    SettlementsTab* tab = settleOpen(window);
    LandlordSettlementsController* c = &LandlordSettlementsController::registered();
    ASSERT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && tab->model()->rowCount() == 5; }));
    const ExportFormat csv = ExportFormats::standard().at(2);

    // The body is a web page and holds no message to show, so the user gets a general text with
    // the status code and never the markup.
    f.server.on("GET", "/api/agent/landlord-settlements/export", FixtureResponse::text(500, "<html>down</html>", "text/html"));
    runTask(c->downloadSettlements(csv));
    EXPECT_EQ(f.bridge.messages("error").last(), QString("Failed to download file (500)"));
    EXPECT_EQ(f.bridge.shown.last().title, QString("Error"));

    // A cancelled save: nothing saved, no success; the button is off while it runs.
    FixtureResponse slow = FixtureResponse::text(200, "a,b\r\n1,2\r\n", "text/csv");
    slow.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"settlements.csv\"")));
    // The delay keeps the export running long enough to see the button switched off.
    slow.delayMs = 200;
    f.server.on("GET", "/api/agent/landlord-settlements/export", slow);
    // Starts as true so that the false expected later can only have come from the download's
    // result.
    bool saved = true;
    // Everything is passed as a parameter and nothing is captured. A coroutine copies its
    // parameters into its frame, whereas captures live in the lambda object, which is gone after
    // this statement. The pointer to saved is good because the variable belongs to the test.
    fireAndForget([](LandlordSettlementsController* c, ExportFormat format, bool* saved) -> QCoro::Task<void> {
        *saved = co_await c->downloadSettlements(format);
    }(c, csv, &saved), "test");
    ASSERT_TRUE(spinUntil([&] { return c->isExporting(); }));
    EXPECT_FALSE(tab->filterBar()->downloadButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !c->isExporting(); }, 3000));
    EXPECT_FALSE(saved);
    EXPECT_TRUE(tab->filterBar()->downloadButton()->isEnabled());
    // The header names settlements.csv, but the name offered for saving goes on with a dash after
    // "settlements", so just the start is compared.
    EXPECT_TRUE(f.bridge.messages("save").last().startsWith("settlements-")) << f.bridge.messages("save").last().toStdString();
    EXPECT_TRUE(f.bridge.messages("success").isEmpty());
}

TEST(SettlementExport, FileNames)
{
    const ExportSpec spec = LandlordSettlementsController::exportSpec();
    const struct {
        // A filename* wins over a plain filename, and the keyword's case does not matter.
        // Directory parts are cut at either slash, so reports/2026/june.xlsx gives june.xlsx, and
        // control characters are dropped. When nothing usable is left, as with "folder/", bytes
        // that are not valid UTF-8 or a character set that is not supported, the name is the
        // default one with the format's extension.
        const char* header;
        const char* format;
        const char* name;
    } cases[] = {
        {"attachment; filename=\"plain.csv\"; filename*=UTF-8''star%20name.csv", "csv", "star name.csv"},
        {"attachment; FILENAME=report.pdf", "pdf", "report.pdf"},
        {"attachment; filename=\"reports/2026/june.xlsx\"", "excel", "june.xlsx"},
        {"attachment; filename=\"..\\\\evil.csv\"", "csv", "evil.csv"},
        {"attachment; filename=\"folder/\"", "csv", "agent_landlord_settlements.csv"},
        {"attachment; filename=\"bad\x01name.csv\"", "csv", "badname.csv"},
        {"attachment; filename*=ISO-8859-1''caf%E9.csv", "csv", "café.csv"},
        {"attachment; filename*=UTF-8''broken%E2%28.csv", "csv", "agent_landlord_settlements.csv"},
        {"attachment; filename*=KOI8-R''x.csv", "csv", "agent_landlord_settlements.csv"},
        {"attachment", "excel", "agent_landlord_settlements.xlsx"},
        {"", "pdf", "agent_landlord_settlements.pdf"},
    };
    for (const auto& k : cases) {
        HttpResponse response;
        response.statusCode = 200;
        // Written in lower case here and in mixed case in the test above, so the header has to be
        // found under both spellings.
        response.headers.append(qMakePair(QByteArray("content-disposition"), QByteArray(k.header)));
        ExportFormat format;
        // Looks the format up by its value, because the fallback names take their extension from
        // it: excel gives .xlsx.
        for (const ExportFormat& f : ExportFormats::standard())
            if (f.value == QLatin1String(k.format))
                format = f;
        // The expected name is read as UTF-8 because of the accented letter, which arrives in the
        // header as the single Latin-1 byte %E9.
        EXPECT_EQ(ExportFlow::fileName(response, spec, format, 1700000000000), QString::fromUtf8(k.name)) << k.header;
    }
}

} // namespace
