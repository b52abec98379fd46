/*
 * Drives the commissions screen in a test window against a canned HTTP server and checks its table
 * cells, layouts, paging, filters and export dialog. A test builds a CommissionFixture first,
 * because that points the HTTP layer at its own server, then a PageWindow, and then mostly calls
 * commissionOpen, which returns once the start-up loads are over. From there it clicks a widget or
 * emits its signal, spins the event loop until a condition holds, and compares widget texts with
 * the requests the server recorded. Tests that build a second screen reset the Registry in
 * between, so that the new screen does not pick up the earlier controller and its filters.
 */
#include "expenses/commission_fixture.h"
#include "expenses/controllers/agent_commissions_controller.h"
#include "expenses/screens/agent_commission_filters.h"
#include "expenses/screens/agent_commissions_screen.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using CommissionScreenQ = QList<QPair<QString, QString>>;

// Finds a T in the topmost dialog of the window, first as the dialog's content itself, then
// anywhere below that content. Null means either that no dialog is open or that the top one holds
// no T, so the tests poll this both for a dialog to appear and for it to go away.
template <class T>
T* commissionShown(const PageWindow& w)
{
    ModalHost* h = ModalHost::topDialog(w.window.get());
    if (!h)
        return nullptr;
    if (auto* t = qobject_cast<T*>(h->content()))
        return t;
    return h->findChild<T*>();
}

// Puts a new screen in the window and waits for its first loads. An idle list is not enough on its
// own, since the list is also idle before its first load begins; the recorded request rules that
// moment out. The check is an EXPECT because a fatal gtest assertion cannot be used in a function
// that returns a value, so after a timeout the screen is still returned.
AgentCommissionsScreen* commissionOpen(PageWindow& w, CommissionFixture& f)
{
    auto* screen = w.put(new AgentCommissionsScreen());
    AgentCommissionsController* c = screen->controller();
    EXPECT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && !c->isLoadingProperties() && !f.listRequests().isEmpty(); }));
    return screen;
}

TEST(AgentCommissionsScreen, CellsChipsAndCards)
{
    CommissionFixture f;
    // Registered before the screen opens, so that the first load already gets these rows instead
    // of the fixture's generated ones. Each row drops or distorts something: an amount sent as
    // text, a date without a time, an amount that is no number, a type in capitals, a padded unit
    // label, and missing, dashed or empty fields.
    f.server.on("GET", kCommissionsPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[
        {"id":1,"created_at":"2025-03-07T10:15:00Z","entry_type":"Credit","property_name":"Kilimani Heights",
         "unit_label":"property_units_unit_label_l_12_b","amount":"1250.5","balance_after":-250.5,"description":"Rent <b>March</b>",
         "reference_type":"tenant_payment"},
        {"id":2,"created_at":"2025-03-07","entry_type":"adjustment","unit_label":"property_units_unit_label_7","amount":"abc"},
        {"id":3,"entry_type":"refund","unit_label":"property_units_unit_label_x"},
        {"id":4,"entry_type":"DEBIT","unit_label":"  A-3 "},
        {"id":5,"unit_label":"-"},
        {"id":6,"unit_label":""}],"pagination":{"page":1,"total":6,"totalPages":1}}})")));
    PageWindow window("/agent/financials/agent-commissions", 1280);
    AgentCommissionsScreen* screen = commissionOpen(window, f);
    CommissionModel* m = screen->model();
    ASSERT_TRUE(spinUntil([&] { return m->rowCount() == 6; }));
    auto cell = [m](int row, int column, int role = Qt::DisplayRole) { return m->data(m->index(row, column), role); };
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, QStringList({"Property", "Unit", "Date", "Type", "Amount", "Balance After", "Description"}));
    // Expected texts and colours by row. The unit label keeps only the number from its long form,
    // so "property_units_unit_label_l_12_b" reads "Unit 12", while the one ending in "x" has no
    // number and reads plain "Unit"; a label of another form is just trimmed. The amount "abc" and
    // missing amounts both read KSh 0.00. Only the credit has a green amount; the others are red,
    // even where the type is unknown or missing and its chip is grey.
    const struct {
        int row;
        const char* date;
        const char* type;
        const char* unit;
        const char* amount;
        const char* balance;
        QColor chip;
        QColor amountColour;
    } rows[] = {
        {0, "07/03/2025", "Credit", "Unit 12", "KSh 1,250.50", "-KSh 250.50", Material::green600, Material::green600},
        {1, "07/03/2025", "Adjustment", "Unit 7", "KSh 0.00", "KSh 0.00", Material::orange800, Material::red600},
        {2, "-", "Refund", "Unit", "KSh 0.00", "KSh 0.00", Material::grey600, Material::red600},
        {3, "-", "Debit", "A-3", "KSh 0.00", "KSh 0.00", Material::red600, Material::red600},
        {4, "-", "-", "-", "KSh 0.00", "KSh 0.00", Material::grey600, Material::red600},
        {5, "-", "-", "-", "KSh 0.00", "KSh 0.00", Material::grey600, Material::red600},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(cell(r.row, 1).toString(), QString(r.unit)) << r.row;
        EXPECT_EQ(cell(r.row, 2).toString(), QString(r.date)) << r.row;
        EXPECT_EQ(cell(r.row, 3).toString(), QString(r.type)) << r.row;
        EXPECT_EQ(cell(r.row, 3, Qt::ForegroundRole).value<QColor>(), r.chip) << r.row;
        EXPECT_EQ(cell(r.row, 4).toString(), QString(r.amount)) << r.row;
        EXPECT_EQ(cell(r.row, 4, Qt::ForegroundRole).value<QColor>(), r.amountColour) << r.row;
        EXPECT_EQ(cell(r.row, 5).toString(), QString(r.balance)) << r.row;
    }
    // Texts stay plain.
    EXPECT_EQ(cell(0, 6).toString(), QString("Rent <b>March</b>"));
    EXPECT_EQ(cell(0, 0).toString(), QString("Kilimani Heights"));
    // Row 4 was sent without a property name, and a dash stands in for it.
    EXPECT_EQ(cell(4, 0).toString(), QString("-"));
    EXPECT_EQ(screen->filterBar()->countText()->text(), QString("6 commissions"));
    // The kit's one rule: the columns fill the table, each as wide as its heading and content.
    ListTableView* table = screen->list()->table();
    // The columns have no width until the view has been laid out, so the sums below would be
    // meaningless before this.
    ASSERT_TRUE(spinUntil([&] { return table->columnWidth(0) > 0; }));
    // QTableView redeclares sizeHintForColumn as protected, while QAbstractItemView has it public,
    // so the call has to go through a pointer to the base class.
    const QAbstractItemView* view = table;
    int widths = 0;
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        widths += table->columnWidth(c);
        EXPECT_GE(table->columnWidth(c), std::min(view->sizeHintForColumn(c), table->horizontalHeader()->sectionSizeHint(c))) << c;
    }
    // Equality rules out both an empty strip at the right and columns that run past the viewport.
    EXPECT_EQ(widths, table->viewport()->width());
    // One page: the pager draws nothing.
    EXPECT_EQ(screen->list()->pager()->height(), 0);
}

// The wide layout from 1025 px, the narrow one with its app bar below.
TEST(AgentCommissionsScreen, LayoutsEitherSideOfTheDesktopWidth)
{
    for (int width : {1024, 1025}) {
        CommissionFixture f;
        PageWindow window("/agent/financials/agent-commissions", width, 900, true);
        AgentCommissionsScreen* screen = commissionOpen(window, f);
        // The fixture has 12 entries and the screen asks for 5 at a time. The wide table stays at
        // 5 rows, but the narrow list may already have fetched further pages when its end is in
        // view, hence "at least 5".
        ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() >= 5 && !screen->controller()->list()->state()->isBusy(); })) << width;
        const bool wide = width >= 1025;
        EXPECT_EQ(screen->filterBar()->isWide(), wide) << width;
        EXPECT_EQ(screen->list()->isWide(), wide) << width;
        EXPECT_EQ(screen->appBar()->isVisible(), !wide) << width;
        EXPECT_EQ(screen->filterBar()->filtersButton()->isVisible(), !wide) << width;
        EXPECT_EQ(screen->list()->pager()->isVisible(), wide) << width;
        EXPECT_EQ(screen->filterBar()->downloadButton()->isVisible(), true) << width;
        // Drops the controller of this width, so that the next round starts with a new one that
        // talks to the next fixture's server.
        Registry::instance().reset();
    }
}

TEST(AgentCommissionsScreen, LoadingEmptyAndCounts)
{
    CommissionFixture f;
    // Long enough for the loop to catch the list while it is still busy; with an immediate answer
    // the loading state could pass unseen.
    f.listDelay = 300;
    // Answers without rows and without a total, so the count text has to reach "0 commissions"
    // from an answer that states no number. The delay is read on each request, not when the route
    // is set.
    f.server.on("GET", kCommissionsPath, [&f](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[],"pagination":{"page":1}}})"));
        r.delayMs = f.listDelay;
        return r;
    });
    PageWindow window("/agent/financials/agent-commissions", 1280);
    // Put in place directly, because commissionOpen would wait until the load is over and the busy
    // state could no longer be seen.
    auto* screen = window.put(new AgentCommissionsScreen());
    ASSERT_TRUE(spinUntil([&] { return screen->controller()->list()->state()->isBusy(); }));
    // During the first load the list also has no rows, but it must not claim yet that there are no
    // commissions.
    EXPECT_NE(screen->list()->body(), ListPageScaffold::Body::Empty);
    ASSERT_TRUE(spinUntil([&] { return screen->list()->body() == ListPageScaffold::Body::Empty; }));
    EXPECT_EQ(screen->list()->emptyPanel()->findChild<PlainLabel*>("emptyStateTitle")->text(), QString("No commissions found"));
    EXPECT_EQ(screen->filterBar()->countText()->text(), QString("0 commissions"));
}

// The narrow list appends the next page once at its end and asks nothing on the last page;
// without a page count it never loads more.
TEST(AgentCommissionsScreen, NarrowCardsLoadMoreUntilTheLastPage)
{
    CommissionFixture f;
    // With 5 rows a page, 7 entries make two pages: rows 1 to 5, then rows 6 and 7.
    f.total = 7;
    PageWindow window("/agent/financials/agent-commissions", 420);
    AgentCommissionsScreen* screen = commissionOpen(window, f);
    AgentCommissionsController* c = screen->controller();
    // Five cards leave the end of the list in view: the next page follows at once.
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 7 && !c->list()->state()->isBusy(); }));
    ASSERT_EQ(f.listRequests().size(), 2);
    EXPECT_EQ(f.listRequests().last().queryValue("page"), QString("2"));
    // Both pages are loaded by now, so reaching the end again, even twice in a row, must send
    // nothing. The short spin gives an unwanted request time to arrive at the server before the
    // count is compared.
    Q_EMIT screen->list()->cards()->nearEnd();
    Q_EMIT screen->list()->cards()->nearEnd();
    spinFor(100);
    EXPECT_EQ(f.listRequests().size(), 2);
    // The ids in order show that page 2 was appended once, with no row repeated or lost.
    EXPECT_EQ(rowIds(c->commissions()), QStringList({"1", "2", "3", "4", "5", "6", "7"}));

    Registry::instance().reset();
    // The total of 40 suggests seven more pages, but "totalPages" is left out, and the list goes
    // by the page count. The route gives the same five rows whatever page is asked for, so a
    // further load would show up as an extra request.
    f.server.on("GET", kCommissionsPath, FixtureResponse::json(200, QByteArray(
        R"({"success":true,"data":{"data":[{"id":1},{"id":2},{"id":3},{"id":4},{"id":5}],"pagination":{"page":1,"total":40}}})")));
    PageWindow again("/agent/financials/agent-commissions", 420);
    auto* unpaged = commissionOpen(again, f);
    // The fixture is shared with the first half, so its request list is already filled and that
    // part of the wait in commissionOpen is met at once. Waiting for the five rows makes sure that
    // the second screen has its own answer before the baseline is taken.
    ASSERT_TRUE(spinUntil([&] { return unpaged->model()->rowCount() == 5; }));
    const int before = int(f.listRequests().size());
    Q_EMIT unpaged->list()->cards()->nearEnd();
    spinFor(100);
    EXPECT_EQ(int(f.listRequests().size()), before);
}

// ---- the filters

TEST(CommissionFilters, HalfARangeWaitsAndClearingEmptiesBoth)
{
    CommissionFixture f;
    PageWindow window("/agent/financials/agent-commissions", 1280);
    AgentCommissionsScreen* screen = commissionOpen(window, f);
    AgentCommissionsController* c = screen->controller();
    CommissionFilterBar* bar = screen->filterBar();
    EXPECT_TRUE(bar->filtersDot()->isHidden());
    // The start-up has already asked for the list, so the checks below count from here and not
    // from zero.
    const int before = int(f.listRequests().size());
    CommissionFilterControls* controls = bar->controls();
    // The signal is emitted directly, as if the user had edited the field. A start date alone
    // lights the dot on the filters button but sends no request; the end date then completes the
    // range and causes exactly one.
    Q_EMIT controls->startField()->dateEdited(QDate(2025, 3, 1));
    spinFor(50);
    EXPECT_EQ(int(f.listRequests().size()), before);
    EXPECT_FALSE(bar->filtersDot()->isHidden());
    Q_EMIT controls->endField()->dateEdited(QDate(2025, 3, 31));
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) == before + 1 && !c->list()->state()->isBusy(); }));
    // The whole query is compared, so an extra key, a missing one or another order fails the test
    // as well as a wrong value.
    EXPECT_EQ(f.listRequests().last().query,
              (CommissionScreenQ{{"page", "1"}, {"limit", "5"}, {"date_from", "2025-03-01"}, {"date_to", "2025-03-31"}}));
    // Emptying one end drops the other too. Had the start date stayed, the range would be half
    // open again and the list would go on showing the old filter; instead one request goes out
    // without dates.
    Q_EMIT controls->endField()->dateEdited(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) == before + 2 && !c->list()->state()->isBusy(); }));
    EXPECT_EQ(f.listRequests().last().query, (CommissionScreenQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_FALSE(controls->startField()->date().has_value());
    EXPECT_TRUE(bar->filtersDot()->isHidden());
}

// The entry-type and reference-type pick-lists are labelled, in the wide row and in the sheet.
TEST(CommissionFilters, ThePickListsShowTheirLabels)
{
    for (const int width : {1280, 420}) {
        SCOPED_TRACE(width);
        // Each width with a controller of its own.
        Registry::instance().reset();
        CommissionFixture f;
        PageWindow window("/agent/financials/agent-commissions", width);
        AgentCommissionsScreen* screen = commissionOpen(window, f);
        QWidget* holder = screen;
        // Only the 420 px round comes in here: the pick-lists are then in the sheet and not in the
        // bar, so the search below has to start from the sheet.
        if (width < 1024) {
            screen->filterBar()->filtersButton()->click();
            SlideUpPanel* sheet = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (sheet = commissionShown<SlideUpPanel>(window)) && sheet->isOpen(); }));
            holder = sheet;
        }
        for (const auto& [name, label] : {std::pair{"commissionEntryTypeFilter", "Entry Type"},
                                          std::pair{"commissionReferenceTypeFilter", "Reference Type"}}) {
            auto* box = holder->findChild<QComboBox*>(name);
            ASSERT_NE(box, nullptr) << name;
            // Visibility is asked relative to the holder, so the answer does not depend on whether
            // the window itself is on screen.
            EXPECT_TRUE(box->isVisibleTo(holder)) << name;
            EXPECT_EQ(box->accessibleName(), label);
            QStringList shown;
            // Only direct children of the box's parent count, which keeps labels nested deeper out
            // of the list. Exactly one visible label with the expected text must remain, so a
            // doubled label fails as well as a missing one.
            for (auto* l : box->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                if (l->isVisibleTo(holder))
                    shown << l->text();
            EXPECT_EQ(shown, QStringList{label}) << name;
        }
    }
}

TEST(CommissionFilters, SheetClearAllAndTheUnitList)
{
    CommissionFixture f;
    // Five entries fit on one page, (5 + 5 - 1) / 5 = 1, so the narrow list asks for no second
    // page and the last recorded request is the one the filter caused.
    f.total = 5;
    PageWindow window("/agent/financials/agent-commissions", 420);
    AgentCommissionsScreen* screen = commissionOpen(window, f);
    AgentCommissionsController* c = screen->controller();
    screen->filterBar()->filtersButton()->click();
    SlideUpPanel* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = commissionShown<SlideUpPanel>(window)) && sheet->isOpen(); }));
    auto* clearAll = sheet->findChild<QPushButton*>("commissionClearAllButton");
    ASSERT_NE(clearAll, nullptr);
    // Nothing is filtered yet, so there is nothing to clear. The unit list below is disabled as
    // well, as units belong to a property and none is chosen.
    EXPECT_FALSE(clearAll->isEnabled());
    auto* unit = sheet->findChild<QComboBox*>("commissionUnitFilter");
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(unit->isEnabled());
    auto* entry = sheet->findChild<QComboBox*>("commissionEntryTypeFilter");
    // Property, unit, dates, entry type, reference type: top to bottom, as in the wide row.
    {
        // Gives the top edge of a control in the sheet's coordinates, or -1 if it is not there. As
        // the first value must be at least 0 and each next one larger, the chain also proves that
        // all four controls were found.
        auto top = [&](const char* name) {
            QWidget* w = sheet->findChild<QWidget*>(QLatin1String(name));
            return w ? w->mapTo(sheet, QPoint()).y() : -1;
        };
        const int u = top("commissionUnitFilter"), d = top("commissionStartDate"), e = top("commissionEntryTypeFilter"),
                  r = top("commissionReferenceTypeFilter");
        EXPECT_GE(u, 0);
        EXPECT_LT(u, d);
        EXPECT_LT(d, e);
        EXPECT_LT(e, r);
    }
    QStringList entries;
    for (int i = 0; i < entry->count(); ++i)
        entries << entry->itemText(i);
    EXPECT_EQ(entries, QStringList({"All Types", "Credit", "Debit", "Adjustment"}));
    // QComboBox emits "activated" for a choice by the user but not for setCurrentIndex, so the
    // signal is sent by hand. Index 1 is "Credit", which goes to the server in lower case.
    Q_EMIT entry->activated(1);
    ASSERT_TRUE(spinUntil([&] { return c->hasFiltersApplied() && !c->list()->state()->isBusy(); }));
    EXPECT_EQ(f.listRequests().last().queryValue("entry_type"), QString("credit"));
    // The units show as sent, "Unit" for one without a name.
    f.server.on("GET", "/api/agent/properties/12/units",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1201}, {"unit_label", "property_units_unit_label_7"}},
                                                                                                QJsonObject{{"id", 1202}}}}}}}));
    runTask(c->onPropertyChanged(12));
    EXPECT_TRUE(unit->isEnabled());
    // One entry comes before the units, so unit 1201 is at index 1 and the nameless 1202 at index
    // 2.
    ASSERT_EQ(unit->count(), 3);
    EXPECT_EQ(unit->itemData(1, Qt::ToolTipRole).toString(), PlainLabel::plainToolTip("property_units_unit_label_7"));
    EXPECT_EQ(unit->itemText(2), QString("Unit"));
    EXPECT_TRUE(clearAll->isEnabled());
    clearAll->click();
    // Clearing both closes the sheet and reloads the list, and the checks below need the two to be
    // finished.
    ASSERT_TRUE(spinUntil([&] { return !commissionShown<SlideUpPanel>(window) && !c->list()->state()->isBusy(); }));
    EXPECT_FALSE(c->hasFiltersApplied());
    EXPECT_EQ(f.listRequests().last().query, (CommissionScreenQ{{"page", "1"}, {"limit", "5"}}));
}

// The property dialog: a forced reload before it opens, one search for a burst of keys,
// ids that are not whole numbers left out, closed once page 1 came back.
TEST(CommissionFilters, PropertyDialogReloadsSearchesAndWaitsForTheLedger)
{
    CommissionFixture f;
    PageWindow window("/agent/financials/agent-commissions", 1280);
    AgentCommissionsScreen* screen = commissionOpen(window, f);
    AgentCommissionsController* c = screen->controller();
    const QString path = "/api/agent/properties";
    // The property list was loaded at start-up already. Opening the dialog must add exactly one
    // request to that, even though the names are known.
    const int before = int(f.requestsTo(path).size());
    CommissionFilterControls* controls = screen->filterBar()->controls();
    controls->propertyField()->button()->click();
    SearchablePickList* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = commissionShown<SearchablePickList>(window)) != nullptr && !picker->isLoading(); }));
    EXPECT_EQ(int(f.requestsTo(path).size()), before + 1);
    EXPECT_EQ(picker->list()->item(0)->text(), QString("All Properties"));
    QStringList names;
    for (const auto& item : picker->items())
        names << item.label;
    EXPECT_FALSE(names.contains("Not a number")) << names.join("|").toStdString();
    // An empty search is answered with three properties, of which the one with id "abc" is
    // dropped. The "All Properties" row is in the list widget but is not counted among the items.
    EXPECT_EQ(picker->items().size(), 2);

    // Seven key presses must lead to one search. The characters +, & and = have a meaning of their
    // own in a query string, so the text only comes back whole if it is encoded properly.
    QTest::keyClicks(picker->searchField(), "a+b&c=d");
    ASSERT_TRUE(spinUntil([&] { return int(f.requestsTo(path).size()) == before + 2 && !picker->isLoading(); }, 3000));
    // Waits on after the answer, so that a second, late search for the same burst would still be
    // counted.
    spinFor(450);
    EXPECT_EQ(int(f.requestsTo(path).size()), before + 2);
    EXPECT_EQ(f.requestsTo(path).last().queryValue("search"), QString("a+b&c=d"));

    // Holds the ledger's answer back so that the dialog can be seen waiting for it: 100 ms after
    // the choice the dialog must still be open, and it closes after the answer at 300 ms.
    f.listDelay = 300;
    std::optional<SearchablePickList::Item> first;
    for (const auto& item : picker->items())
        if (item.value == QVariant(qint64(1)))
            first = item;
    ASSERT_TRUE(first.has_value());
    Q_EMIT picker->chosen(*first);
    spinFor(100);
    EXPECT_NE(commissionShown<SearchablePickList>(window), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !commissionShown<SearchablePickList>(window); }, 3000));
    EXPECT_EQ(f.listRequests().last().queryValue("property_id"), QString("1"));
    // The fixture numbers the rows of property 1 from 1000 * 1 + 1, so id 1001 proves that the
    // filtered rows are the ones held.
    EXPECT_EQ(rowIds(c->commissions()).first(), QString("1001"));
    // The fixture puts the search text into the name, so the field shows the item as it was named
    // in the search and not as in the start-up list.
    EXPECT_EQ(controls->propertyField()->text(), QString("First a+b&c=d"));
}

TEST(CommissionFilters, ButtonsAreNamed)
{
    CommissionFixture f;
    PageWindow window("/agent/financials/agent-commissions", 1280);
    AgentCommissionsScreen* screen = commissionOpen(window, f);
    CommissionFilterBar* bar = screen->filterBar();
    EXPECT_EQ(bar->clearButton()->accessibleName(), QString("This button is for clearing filters"));
    EXPECT_EQ(bar->clearButton()->toolTip(), QString("This button is for clearing filters"));
    EXPECT_EQ(bar->refreshButton()->accessibleName(), QString("Refresh"));
    EXPECT_EQ(bar->downloadButton()->accessibleName(), QString("Download"));
}

// ---- the export dialog

TEST(CommissionExport, ChooserFormsSummaryAndCancel)
{
    for (int width : {1024, 1025}) {
        CommissionFixture f;
        PageWindow window("/agent/financials/agent-commissions", width, 900, true);
        AgentCommissionsScreen* screen = commissionOpen(window, f);
        AgentCommissionsController* c = screen->controller();
        // Two filters are set before the dialog opens, so that its summary shows both chosen
        // values and, for the rest, the "All ..." texts. Property 12 is the one the fixture calls
        // "Kilimani Heights".
        runTask(c->setEntryType(QString("credit")));
        runTask(c->onPropertyChanged(12));
        screen->filterBar()->downloadButton()->click();
        ExportFormatChooser* chooser = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (chooser = commissionShown<ExportFormatChooser>(window)) != nullptr; }));
        // Below 1025 px the chooser fills the window and has a close button of its own; from 1025
        // px it does neither.
        EXPECT_EQ(chooser->isFullWindow(), width < 1025) << width;
        EXPECT_EQ(chooser->findChild<QToolButton*>("exportChooserClose") != nullptr, width < 1025) << width;
        EXPECT_EQ(chooser->chosen().value, QString("excel"));
        QStringList formats;
        for (int i = 0; i < chooser->formatBox()->count(); ++i)
            formats << chooser->formatBox()->itemText(i);
        EXPECT_EQ(formats, QStringList({"Excel (.xlsx)", "PDF Document", "CSV File"}));
        QStringList labels;
        // Gathers the label texts from the whole dialog, so the check below is about presence and
        // not about order or place.
        for (PlainLabel* l : chooser->findChildren<PlainLabel*>())
            labels << l->text();
        for (const char* text : {"Download Commissions", "You are about to download with these filters:", "Select download format:",
                                 "credit", "All references", "Kilimani Heights", "All units", "All dates"})
            EXPECT_TRUE(labels.contains(QString(text))) << text << " in " << labels.join("|").toStdString();
        const int before = int(f.requestsTo(kCommissionsPath + "/export").size());
        auto* cancel = chooser->findChild<QPushButton*>("cancelExportButton");
        EXPECT_EQ(cancel->text(), QString("Cancel"));
        cancel->click();
        ASSERT_TRUE(spinUntil([&] { return !commissionShown<ExportFormatChooser>(window); }));
        // The dialog is gone, but a request started by mistake could still be on its way, so the
        // loop runs a little longer before the count is compared.
        spinFor(50);
        EXPECT_EQ(int(f.requestsTo(kCommissionsPath + "/export").size()), before);
        EXPECT_FALSE(c->isExporting());
        Registry::instance().reset();
    }
}

} // namespace
