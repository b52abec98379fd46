/*
 * Drives the billing screens, the filter sheet and the add-bill form against a local HTTP server
 * with canned answers. A fixture registers the services and the controller, a test shows a widget
 * in the fixture's window and acts on it, and the result is read from the widgets, the
 * controller's query or the requests the server recorded. Loads are asynchronous, so a test waits
 * for an expected request with spinUntil, and uses a short spinFor before checking that nothing
 * more was sent. The Registry is shared by the whole process, so each fixture fills it at the
 * start and empties it at the end.
 */
#include "app/feature_modules.h"
#include "app/page_factory.h"
#include "billing/controllers/billing_controller.h"
#include "billing/screens/add_bill_screen.h"
#include "billing/screens/billing_overview_tab.h"
#include "billing/screens/billing_screen.h"
#include "billing/screens/bills_filter_sheet.h"
#include "billing/screens/bills_list_tab.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/list_page_scaffold.h"
#include "properties/api/property_api_service.h"
#include "ui/ui_test_helpers.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/list/delayed_search_field.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Page, limit and totalPages are fixed, so the total passed in should fit one page of five rows.
QByteArray scrBills(const QJsonArray& rows, int total)
{
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"data", QJsonObject{{"data", rows},
                                                          {"pagination", QJsonObject{{"page", 1}, {"limit", 5},
                                                                                     {"total", total}, {"totalPages", 1}}}}}})
        .toJson();
}

// The destructor's body runs before the members are destroyed, so the registry is emptied while
// the server and the window still stand. The controller pointer is borrowed from the registry and
// is not deleted here.
struct BillingScreenFixture {
    FixtureHttpServer server;
    RecordingUiBridge bridge;
    DialogWindow window;
    BillingController* c = nullptr;
    explicit BillingScreenFixture(QSize size = QSize(1300, 800)) : window(size)
    {
        // Gives each path a successful answer in the shape its reader expects: an empty page of
        // bills, an overview with two figures, and an empty list for everything else. Tests that
        // need slow or different answers replace this handler or register a route of their own.
        server.setFallback([](const RecordedRequest& r) {
            if (r.path == "/api/agent/billing/bills")
                return FixtureResponse::json(200, scrBills({}, 0));
            if (r.path == "/api/agent/billing/overview")
                return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"bills":{"total_bills":3,"total_amount":1234567.8}}})"));
            return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})"));
        });
        // All four services get the fixture server's address and are registered before the
        // controller is looked up, so the requests it makes through them end up in the server's
        // record.
        Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<BillingController>();
        c = &Registry::instance().find<BillingController>();
    }
    ~BillingScreenFixture() { Registry::instance().reset(); }
    // Compares the whole path and ignores the method: "/bills/42" is not counted under "/bills",
    // but a GET and a POST to the same path are. Callers use size() to count requests and last()
    // for the newest.
    QList<RecordedRequest> to(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out.append(r);
        return out;
    }
    template <class W>
    W* show(W* w)
    {
        // Setting a parent hands the widget to the window, which then deletes it, and also hides
        // it, so show() has to come afterwards. The size is set by hand because no layout does it
        // here.
        w->setParent(window.window.get());
        w->resize(window.window->size());
        w->show();
        return w;
    }
};

template <class W>
W* scrIn(QWidget* root, const char* name)
{
    // Searches all levels below the root and gives null when nothing matches. Tests that use the
    // result straight away first wait until the widget exists.
    return root ? root->findChild<W*>(QLatin1String(name)) : nullptr;
}

// Stores bill filters as the filter controls do, without a load.
void scrStore(BillingController* c, const std::function<void(BillQuery&)>& change)
{
    // The change is made to a copy of the current query, so successive calls add up: a status
    // stored after a bill type leaves the type in place.
    BillQuery q = c->bills()->query();
    change(q);
    c->bills()->storeFilters(q);
}

TEST(BillingScreen, TabFromTheLocation)
{
    // Deeper paths keep their section's tab, so a single bill's page still marks tab 1. An empty
    // or unknown location falls back to tab 0.
    const QList<QPair<QString, int>> cases{{"/agent/billing", 0},
                                           {"", 0},
                                           {"/agent/billing/overview", 0},
                                           {"/agent/billing/bills", 1},
                                           {"/agent/billing/bills/42", 1},
                                           {"/agent/billing/payments", 2},
                                           {"/agent/billing/payments/more", 2},
                                           {"/agent/billing/automation", 3},
                                           {"/agent/elsewhere", 0}};
    for (const auto& [location, tab] : cases)
        EXPECT_EQ(BillingScreen::_indexForLocation(AppPages::match(location)), tab) << location.toStdString();
    // The table builds the page on its route's tab.
    BillingScreenFixture f;
    // The page finds its controller through the registry, so the fixture has to exist first. Being
    // declared after the fixture, the page is also destroyed before the registry is emptied. It
    // has no parent, hence the owning pointer.
    std::unique_ptr<QWidget> page(PageFactory::build(AppPages::match("/agent/billing/automation"),
                                                     PageFactory::contextFor("/agent/billing/automation")));
    ASSERT_NE(qobject_cast<BillingScreen*>(page.get()), nullptr);
    EXPECT_EQ(f.c->selectedTab(), 3);
}

TEST(BillingScreen, OpeningAsksOnceForTheLocationsSection)
{
    BillingScreenFixture f;
    auto* screen = f.show(new BillingScreen(1));
    ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() >= 1; }));
    // The wait above ends at the first request. This pause gives a second, unwanted one time to
    // arrive before the count is taken.
    spinFor(200);
    EXPECT_EQ(f.to("/api/agent/billing/bills").size(), 1);
    EXPECT_EQ(f.c->selectedTab(), 1);
    EXPECT_EQ(screen->content()->currentIndex(), 1);
}

// Wide from 1025 px with no upper bound: a large desktop keeps the header card and the chips.
TEST(BillingScreen, WideAndNarrowChrome)
{
    // 1024 and 1025 stand on either side of the limit. The sizes above 1920 guard against an upper
    // bound creeping in.
    for (int width : {1024, 1025, 1919, 1920, 2560, 3440}) {
        BillingScreenFixture f(QSize(width, 800));
        auto* screen = f.show(new BillingScreen(0));
        QCoreApplication::processEvents();
        const bool wide = width >= 1025;
        EXPECT_EQ(screen->isWide(), wide) << width;
        EXPECT_EQ(screen->headerCard() != nullptr, wide) << width;
        EXPECT_EQ(screen->filterRow() != nullptr, !wide) << width;
        ASSERT_TRUE(screen->tabs());
        // Both layouts offer the same tabs interface, and the object name tells which of the two
        // was built.
        EXPECT_EQ(screen->tabs()->objectName(), wide ? "billingChips" : "billingBottomBar");
        if (!wide) {
            EXPECT_EQ(screen->tabs()->height(), 68);
        }
        EXPECT_FALSE(screen->addBillButton()->isVisible()) << width;
        // Switching through the controller, without a click, shows that the screen follows the
        // controller's tab. The events must be processed before the button's visibility is read.
        f.c->selectTabOnly(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->addBillButton()->isVisible(), !wide) << width;
        f.c->selectTabOnly(3);
        QCoreApplication::processEvents();
        // The add button belongs to the bills tab of the narrow layout alone: tab 0 hid it, tab 1
        // showed it and tab 3 hides it again.
        EXPECT_FALSE(screen->addBillButton()->isVisible()) << width;
        if (!wide) {
            // The automation tab has no filter row, so the accessor gives null here although the
            // layout is narrow.
            EXPECT_EQ(screen->filterRow(), nullptr);
        }
        // Payments is the last item, after the automation one.
        f.c->selectTabOnly(2);
        // Tab numbers and item positions differ: the items stand in the order 0, 1, 3, 2, so tab 2
        // is marked at position 3. Code that maps a click or a mark must convert between the two.
        EXPECT_EQ(screen->tabs()->markedItem(), 3);
        EXPECT_EQ(screen->tabs()->items().at(3)->text(), "Payments");
    }
}

TEST(BillingScreen, TheBillsFilterDotShowsOnlyWhileAStatusIsChosen)
{
    // 800 px is below the 1025 limit, so the narrow layout with its filter row is built.
    BillingScreenFixture f(QSize(800, 800));
    auto* screen = f.show(new BillingScreen(1));
    QCoreApplication::processEvents();
    ASSERT_TRUE(screen->billsFilterDot());
    EXPECT_FALSE(screen->billsFilterDot()->isVisibleTo(screen));
    // A bill type is a filter too, but it does not light the dot. The status stored next does,
    // with the type still set.
    scrStore(f.c, [](BillQuery& q) { q.billType = "water"; });
    EXPECT_FALSE(screen->billsFilterDot()->isVisibleTo(screen));
    scrStore(f.c, [](BillQuery& q) { q.status = "paid"; });
    EXPECT_TRUE(screen->billsFilterDot()->isVisibleTo(screen));
}

TEST(BillingScreen, ThePaymentsSheetAppliesItsMethodOnlyOnApply)
{
    BillingScreenFixture f(QSize(800, 800));
    auto* screen = f.show(new BillingScreen(2));
    QWidget* window = f.window.window.get();
    // Waits for the answer as well as the request, so the first load is over before the sheet is
    // used and later requests can be counted from one.
    ASSERT_TRUE(spinUntil([&] { return f.to("/api/agent/billing/payments").size() == 1 && !f.c->payments()->state()->isLoading(); }));
    auto* filter = scrIn<QToolButton>(screen, "billingPaymentsFilter");
    auto* dot = scrIn<QWidget>(screen, "billingPaymentsFilterDot");
    ASSERT_TRUE(filter && dot);
    EXPECT_FALSE(dot->isVisibleTo(screen));
    // The sheet counts as open once its apply button can be found. That works only if an earlier
    // sheet is already gone, which is why its closing is awaited before the second call.
    auto open = [&] {
        filter->click();
        return spinUntil([&] { return scrIn<QPushButton>(window, "applyButton") != nullptr; });
    };
    ASSERT_TRUE(open());
    auto* method = scrIn<QComboBox>(window, "sheetPaymentMethodBox");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->itemText(0), "All Methods");
    // QComboBox sends activated only for a user's choice, so the test sends it by hand with the
    // index of the "bank" entry.
    Q_EMIT method->activated(method->findData("bank"));
    spinFor(50);
    // Still the one request from opening: the choice is held in the sheet until it is applied.
    EXPECT_EQ(f.to("/api/agent/billing/payments").size(), 1);
    scrIn<QPushButton>(window, "applyButton")->click();
    ASSERT_TRUE(spinUntil([&] { return f.to("/api/agent/billing/payments").size() == 2; }));
    EXPECT_EQ(f.to("/api/agent/billing/payments").last().queryValue("payment_method"), "bank");
    EXPECT_TRUE(dot->isVisibleTo(screen));
    ASSERT_TRUE(spinUntil([&] { return scrIn<QWidget>(window, "paymentFilterPanel") == nullptr; }));
    ASSERT_TRUE(open());
    scrIn<QPushButton>(window, "clearAllButton")->click();
    ASSERT_TRUE(spinUntil([&] { return f.to("/api/agent/billing/payments").size() == 3; }));
    // A cleared method is left out of the request altogether and is not sent as an empty value.
    EXPECT_FALSE(f.to("/api/agent/billing/payments").last().hasQueryKey("payment_method"));
    EXPECT_FALSE(dot->isVisibleTo(screen));
}

TEST(BillsListTab, TableCellsAndNarrowCards)
{
    // The first row fills every column that is checked. The second has little more than its id and
    // amounts, to bring out the texts shown for missing values.
    QJsonArray rows{QJsonObject{{"id", 1}, {"bill_code", "BILL-1"}, {"tenant_name", "Grace Achieng"},
                                {"bill_type", "garbage_collection"}, {"amount", 12500.4}, {"status", "paid"},
                                {"due_date", "2025-03-31"}, {"outstanding_balance", 250}},
                    QJsonObject{{"id", 2}, {"amount", 100}, {"outstanding_balance", 0}}};
    BillsModel model(BillsListTab::columns());
    QList<BillListItem> items;
    for (const auto& r : rows)
        items.append(BillListItem::fromJson(r.toObject()));
    model.setRows(items);
    // Reads through the model by reference, so the same helper serves after each later setRows
    // call.
    auto cell = [&](int row, int col, int role = Qt::DisplayRole) { return model.data(model.index(row, col), role); };
    EXPECT_EQ(model.columnCount(), 9);
    EXPECT_EQ(cell(0, 0).toString(), "BILL-1");
    EXPECT_EQ(cell(0, 3).toString(), "Garbage Collection");
    EXPECT_EQ(cell(0, 3, ColumnModelBase::CardTextRole).toString(), "Garbage Collection");
    EXPECT_EQ(cell(0, 4).toString(), "KSh 12,500.40");
    EXPECT_EQ(cell(0, 4, ColumnModelBase::CardTextRole).toString(), "KSh 12,500.40");
    EXPECT_EQ(cell(0, 5).toString(), "Paid");
    EXPECT_EQ(cell(0, 6).toString(), "31/03/2025");
    // The outstanding amount is red while something is owed (250) and green at zero.
    EXPECT_EQ(cell(0, 7, Qt::ForegroundRole).value<QColor>(), Material::red800);
    EXPECT_EQ(cell(1, 7, Qt::ForegroundRole).value<QColor>(), Material::green800);
    EXPECT_EQ(cell(1, 1).toString(), "N/A");
    // A missing value reads differently in the two layouts: a table cell has a column header above
    // it and says "N/A", while the card text has to name what is missing.
    EXPECT_EQ(cell(1, 1, ColumnModelBase::CardTextRole).toString(), "Unassigned tenant");
    EXPECT_EQ(cell(1, 2, ColumnModelBase::CardTextRole).toString(), "Unassigned property");
    EXPECT_EQ(cell(1, 6, ColumnModelBase::CardTextRole).toString(), "No due date");
    EXPECT_EQ(cell(1, 5).toString(), "N/A");

    // The status chip takes the dark shade of its status's family, as on the bill page.
    const QList<QPair<const char*, QColor>> families{{"paid", Material::green800},     {"partially_paid", Material::blue800},
                                                     {"partial", Material::blue800},   {"ISSUED", Material::orange800},
                                                     {"overdue", Material::red800},    {"voided", Material::grey800}};
    // "ISSUED" is in capitals on purpose: the colour must not depend on the letter case of the
    // status. Both "partial" and "partially_paid" belong to the blue family.
    for (const auto& [status, ink] : families) {
        model.setRows({BillListItem::fromJson(QJsonObject{{"status", status}})});
        EXPECT_EQ(cell(0, 5, Qt::ForegroundRole).value<QColor>(), ink) << status;
    }
    // A row without a status takes the same grey as a voided one.
    model.setRows({BillListItem::fromJson(QJsonObject{})});
    EXPECT_EQ(cell(0, 5, Qt::ForegroundRole).value<QColor>(), Material::grey800);

    BillingScreenFixture f(QSize(800, 800));
    // The rows are captured by value, so the handler keeps its own copy for as long as the server
    // may call it.
    f.server.setFallback([rows](const RecordedRequest&) { return FixtureResponse::json(200, scrBills({rows[0]}, 1)); });
    auto* tab = f.show(new BillsListTab(f.c));
    runTask(f.c->bills()->refresh());
    // The narrow layout shows the total from the pagination block. The wording has no singular
    // form, so one row reads "1 bills".
    EXPECT_EQ(tab->countLabel()->text(), "1 bills");

    // The filter bar stands on every wide window, a large desktop's too.
    for (const int width : {1280, 1920, 2560}) {
        BillingScreenFixture wide(QSize(width, 800));
        auto* wideTab = wide.show(new BillsListTab(wide.c));
        QCoreApplication::processEvents();
        EXPECT_TRUE(wideTab->filterBar()->isVisible()) << width;
        // The count label belongs to the narrow layout, so it is absent exactly where the filter
        // bar shows.
        EXPECT_FALSE(wideTab->countLabel()->isVisible()) << width;
    }
}

TEST(BillsListTab, ADateRangeReloadsOnceBothEndsAreSetAndClearingReloadsOnce)
{
    BillingScreenFixture f;
    auto* tab = f.show(new BillsListTab(f.c));
    // Both helpers look the field up on every call, so the test holds no pointer across a reload.
    auto start = [tab] { return scrIn<DateField>(tab->filterBar(), "billStartDateField"); };
    auto end = [tab] { return scrIn<DateField>(tab->filterBar(), "billEndDateField"); };
    // Later counts are relative to this one, so requests sent while the tab opened do not matter.
    const auto before = f.to("/api/agent/billing/bills").size();
    // Setting the date and sending dateEdited together stand in for a user's edit, since the test
    // does not type into the field.
    start()->setDate(QDate(2025, 1, 1));
    Q_EMIT start()->dateEdited(QDate(2025, 1, 1));
    spinFor(100);
    // With the start alone the range is not complete, so no load may begin yet.
    EXPECT_EQ(f.to("/api/agent/billing/bills").size(), before);
    end()->setDate(QDate(2025, 1, 31));
    Q_EMIT end()->dateEdited(QDate(2025, 1, 31));
    ASSERT_TRUE(spinUntil([&] { return f.to("/api/agent/billing/bills").size() == before + 1; }));
    EXPECT_EQ(f.to("/api/agent/billing/bills").last().queryValue("start_date"), "2025-01-01");
    EXPECT_EQ(f.to("/api/agent/billing/bills").last().queryValue("end_date"), "2025-01-31");
    // Lets the first load finish, so that the request after clearing is a load of its own.
    spinUntil([&] { return !f.c->bills()->state()->isLoading(); });
    end()->setDate(std::nullopt);
    Q_EMIT end()->dateEdited(std::nullopt);
    // Clearing one end removes both dates, which could easily cause two reloads, one for each
    // field. The pause after this wait gives a second one time to show up.
    ASSERT_TRUE(spinUntil([&] { return f.to("/api/agent/billing/bills").size() == before + 2; }));
    spinFor(150);
    EXPECT_EQ(f.to("/api/agent/billing/bills").size(), before + 2);
    const RecordedRequest last = f.to("/api/agent/billing/bills").last();
    EXPECT_FALSE(last.hasQueryKey("start_date"));
    EXPECT_FALSE(last.hasQueryKey("end_date"));
    EXPECT_FALSE(f.c->bills()->query().startDate);
    // Either end cleared empties both fields.
    EXPECT_FALSE(start()->date());
}

TEST(BillsListTab, AfterResetTheLastRequestHasNoFilterOrSearch)
{
    BillingScreenFixture f;
    // Each answer takes 150 ms, long enough for the reset to happen while the search is still
    // under way.
    f.server.setFallback([](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, scrBills({}, 0));
        r.delayMs = 150;
        return r;
    });
    auto* tab = f.show(new BillsListTab(f.c));
    scrStore(f.c, [](BillQuery& q) {
        q.status = "overdue";
        q.billType = "water";
        q.tenantId = "4";
    });
    // Not awaited, because the reset has to come in the middle of it. The next line makes sure the
    // request has really reached the server.
    fireAndForget(f.c->searchBills("kil"), "test");
    ASSERT_TRUE(f.server.waitForRequests(1));
    tab->reset();
    ASSERT_TRUE(spinUntil([&] { return !f.c->bills()->state()->isLoading(); }));
    // The loading flag may drop between two loads, so the test pauses and waits for it again
    // before taking the last request.
    spinFor(200);
    ASSERT_TRUE(spinUntil([&] { return !f.c->bills()->state()->isLoading(); }));
    const RecordedRequest last = f.to("/api/agent/billing/bills").last();
    // Comparing the whole query, not single keys, catches any filter that was left behind.
    EXPECT_EQ(last.query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    EXPECT_TRUE(tab->searchField()->text().isEmpty());
}

TEST(BillsListTab, ExportSummaryShowsAnUnknownTenantsId)
{
    BillingScreenFixture f;
    // The tenant is stored by id alone and no tenant list has been loaded, so there is no name to
    // show and the id stands in for it.
    scrStore(f.c, [](BillQuery& q) {
        q.tenantId = "77";
        q.status = "overdue";
    });
    const auto summary = BillsListTab::exportSummary(*f.c);
    // Guards the indexes below, which go up to 6. The order of the lines is part of what is
    // checked, and unset filters appear with a word such as "Any" or "None" and are not left out.
    ASSERT_GE(summary.size(), 7);
    EXPECT_EQ(summary[0], (QPair<QString, QString>{"Status", "overdue"}));
    EXPECT_EQ(summary[1], (QPair<QString, QString>{"Type", "All Types"}));
    EXPECT_EQ(summary[2], (QPair<QString, QString>{"Tenant", "77"}));
    EXPECT_EQ(summary[3], (QPair<QString, QString>{"Property", "All Properties"}));
    EXPECT_EQ(summary[4], (QPair<QString, QString>{"Start Date", "Any"}));
    EXPECT_EQ(summary[6], (QPair<QString, QString>{"Search", "None"}));
}

TEST(BillsFilterSheet, ChoicesWaitForApplyAndTheWideBarShowsWhatItApplied)
{
    BillingScreenFixture f;
    auto* tab = f.show(new BillsListTab(f.c));
    // A search is in place before the sheet opens, to show that both applying and clearing keep
    // it. The request count is taken after it for the same reason.
    runTask(f.c->searchBills("kil"));
    const auto before = f.to("/api/agent/billing/bills").size();
    QWidget* window = f.window.window.get();
    // Moving the index does not send activated, which QComboBox keeps for user choices, so the
    // helper does both. An unknown value would give index -1, which means no choice.
    auto pick = [](QComboBox* box, const char* value) {
        const int at = box->findData(QString(value));
        box->setCurrentIndex(at);
        Q_EMIT box->activated(at);
    };
    auto pickDay = [](DateField* field, std::optional<QDate> day) {
        field->setDate(day);
        Q_EMIT field->dateEdited(day);
    };
    // The opening task is started but not awaited, since the test has to act while the sheet is
    // open. The apply button's appearance is the sign to go on.
    auto open = [&] {
        fireAndForget(BillsFilterSheet::open(window, f.c), "test");
        return spinUntil([&] { return scrIn<QPushButton>(window, "applyButton") != nullptr; });
    };
    auto closed = [&] { return spinUntil([&] { return scrIn<QWidget>(window, "billFilterPanel") == nullptr; }); };
    // Choices stay in the sheet's draft: closing it any other way keeps nothing.
    ASSERT_TRUE(open());
    pick(scrIn<QComboBox>(window, "sheetBillStatusBox"), "paid");
    scrIn<QToolButton>(window, "sheetCloseButton")->click();
    ASSERT_TRUE(closed());
    EXPECT_FALSE(f.c->bills()->query().status);

    ASSERT_TRUE(open());
    // A newly opened sheet starts from the stored query, so the discarded "paid" is gone. With no
    // status the sheet's box has no choice (-1), whereas the wide bar's box stands on its first
    // entry (0).
    EXPECT_EQ(scrIn<QComboBox>(window, "sheetBillStatusBox")->currentIndex(), -1);
    pick(scrIn<QComboBox>(window, "sheetBillStatusBox"), "overdue");
    pick(scrIn<QComboBox>(window, "sheetBillTypeBox"), "water");
    // The sheet and the wide bar use the same object names for their date fields, so the search
    // has to start at the sheet. A search from the window could find the bar's field.
    QWidget* sheet = scrIn<QWidget>(window, "filterSheet");
    pickDay(scrIn<DateField>(sheet, "billStartDateField"), QDate(2025, 1, 1));
    pickDay(scrIn<DateField>(sheet, "billEndDateField"), QDate(2025, 1, 31));
    // Either end cleared clears both.
    pickDay(scrIn<DateField>(sheet, "billEndDateField"), std::nullopt);
    EXPECT_FALSE(scrIn<DateField>(sheet, "billStartDateField")->date());
    // Clearing the end took the start with it, so the start is set again. The draft now holds a
    // start without an end.
    pickDay(scrIn<DateField>(sheet, "billStartDateField"), QDate(2025, 1, 1));
    spinFor(100);
    // Neither the choices nor the dates have caused a request or touched the stored query so far.
    EXPECT_EQ(f.to("/api/agent/billing/bills").size(), before);
    EXPECT_FALSE(f.c->bills()->query().status);
    scrIn<QPushButton>(window, "applyButton")->click();
    ASSERT_TRUE(closed());
    ASSERT_TRUE(spinUntil([&] { return f.to("/api/agent/billing/bills").size() == before + 1; }));
    const RecordedRequest applied = f.to("/api/agent/billing/bills").last();
    EXPECT_EQ(applied.queryValue("status"), "overdue");
    EXPECT_EQ(applied.queryValue("bill_type"), "water");
    EXPECT_EQ(applied.queryValue("start_date"), "2025-01-01");
    // The sheet applies a range with one end open, while the wide bar waits for both dates before
    // it reloads.
    EXPECT_FALSE(applied.hasQueryKey("end_date"));
    EXPECT_EQ(applied.queryValue("search"), "kil");
    // The wide bar shows the same filters, drawn from the list.
    QWidget* bar = tab->filterBar();
    // The bar is redrawn from the stored query some time after the request, so the test waits for
    // it.
    ASSERT_TRUE(spinUntil([&] { return scrIn<QComboBox>(bar, "billStatusBox")->currentData().toString() == "overdue"; }));
    EXPECT_EQ(scrIn<QComboBox>(bar, "billTypeBox")->currentData().toString(), "water");
    EXPECT_EQ(scrIn<DateField>(bar, "billStartDateField")->date(), QDate(2025, 1, 1));
    EXPECT_FALSE(scrIn<DateField>(bar, "billEndDateField")->date());

    // "Clear All": the six filters go, the search stays, five a page.
    spinUntil([&] { return !f.c->bills()->state()->isLoading(); });
    ASSERT_TRUE(open());
    // This time the sheet opens on the applied status, which shows that it reads the stored query.
    EXPECT_EQ(scrIn<QComboBox>(window, "sheetBillStatusBox")->currentData().toString(), "overdue");
    scrIn<QPushButton>(window, "clearAllButton")->click();
    ASSERT_TRUE(closed());
    ASSERT_TRUE(spinUntil([&] { return f.to("/api/agent/billing/bills").size() == before + 2; }));
    EXPECT_EQ(f.to("/api/agent/billing/bills").last().query,
              (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"search", "kil"}}));
    ASSERT_TRUE(spinUntil([&] { return scrIn<QComboBox>(bar, "billStatusBox")->currentIndex() == 0; }));
    EXPECT_FALSE(scrIn<DateField>(bar, "billStartDateField")->date());
}

TEST(BillingOverviewTab, CardWidthsFormatsAndMonths)
{
    // At 1300 px four cards of 301 take 1204 and leave 96 px over. At 5000 px the width stops at
    // 420, although a quarter of the space would be 1250.
    EXPECT_DOUBLE_EQ(BillingOverviewTab::cardWidth(1300), 301);
    EXPECT_DOUBLE_EQ(BillingOverviewTab::cardWidth(250), 240);
    EXPECT_DOUBLE_EQ(BillingOverviewTab::cardWidth(5000), 420);
    EXPECT_EQ(BillingOverviewTab::columnsFor(800), 2);
    // Four columns on every wide window, a large desktop's too.
    for (const double wide : {1025.0, 1919.0, 1920.0, 2560.0, 3440.0})
        EXPECT_EQ(BillingOverviewTab::columnsFor(wide), 4) << wide;
    // Amounts are held in cents: 123456780 is 1,234,567.80, which rounds up to whole shillings and
    // is not cut off. A missing amount shows as zero.
    EXPECT_EQ(BillingOverviewTab::formatMoney(Money::fromCents(123456780)), "KSh 1,234,568");
    EXPECT_EQ(BillingOverviewTab::formatMoney(std::nullopt), "KSh 0");
    // Plain counts get no thousands separator, unlike amounts.
    EXPECT_EQ(BillingOverviewTab::formatCount(12345), "12345");
    const auto months = BillingOverviewTab::monthChoices(QDate(2025, 3, 14));
    // "All Time" plus twelve months, newest first and counting the current one: March 2025 back to
    // April 2024. Each month is given as its first day, and an invalid date stands for no month.
    ASSERT_EQ(months.size(), 13);
    EXPECT_EQ(months[0].first, "All Time");
    EXPECT_FALSE(months[0].second.isValid());
    EXPECT_EQ(months[1].first, "March 2025");
    EXPECT_EQ(months[1].second, QDate(2025, 3, 1));
    EXPECT_EQ(months[12].first, "April 2024");
}

TEST(BillingOverviewTab, SpinnerEmptyAndCards)
{
    BillingScreenFixture f;
    // The delay keeps the load open long enough for the spinner to be seen. The answer has a
    // payments part but no bills part, so the bill figures must fall back to zero.
    f.server.setFallback([](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"payments":{"total":4}}})"));
        r.delayMs = 150;
        return r;
    });
    auto* tab = f.show(new BillingOverviewTab(f.c));
    EXPECT_EQ(tab->body()->currentIndex(), 1); // "No billing data available"
    fireAndForget(f.c->fetchBillingOverview(), "test");
    // Read without letting events run: the loading state has to be set before the first wait for
    // the network. Page 0 is the spinner and page 2 the cards.
    EXPECT_EQ(tab->body()->currentIndex(), 0);
    ASSERT_TRUE(spinUntil([&] { return !f.c->isLoadingOverview(); }));
    EXPECT_EQ(tab->body()->currentIndex(), 2);
    ASSERT_EQ(tab->cards().size(), 8);
    // The same 301 px that cardWidth gives for the fixture's default width of 1300.
    EXPECT_EQ(tab->cards()[0]->width(), 301);
    auto figure = [&](int i) { return tab->cards()[i]->findChild<QLabel*>("overviewFigure")->text(); };
    EXPECT_EQ(figure(0), "0");
    EXPECT_EQ(figure(4), "KSh 0");
    // The last card shows the payments total, the one figure this answer contains.
    EXPECT_EQ(figure(7), "4");
    EXPECT_FALSE(tab->clearButton()->isVisible());
}

TEST(AddBillScreen, MessagesBodyAndTenantSwitch)
{
    BillingScreenFixture f;
    // The first tenant's answer is held back for 400 ms and names another property, so if it were
    // applied late it would show in the property box.
    f.server.on("GET", "/api/agent/tenants/1/properties-units", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(
            200, QByteArray(R"({"success":true,"data":[{"id":10,"property_name":"Old","units":[{"id":100,"unit_label":"A1","lease_id":5}]}]})"));
        r.delayMs = 400;
        return r;
    });
    // One unit has a label and a lease, the other has just a code and no lease. That covers both
    // the text shown for a unit and the lease sent with the bill.
    f.server.on("GET", "/api/agent/tenants/2/properties-units",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":20,"property_name":"Kilimani Heights",
                    "units":[{"id":200,"unit_label":"B2","lease_id":7},{"id":201,"unit_code":"B3"}]}]})")));
    f.server.on("POST", "/api/agent/billing/bills", FixtureResponse::json(201, QByteArray(R"({"success":true,"data":{"id":1}})")));
    AddBillScreen* form = AddBillScreen::open(f.window.window.get(), f.c, false);
    // A QPointer turns null when the dialog is deleted, which lets the test see it close without
    // touching freed memory.
    QPointer<FormDialog> dialog = form->dialog();
    ASSERT_TRUE(spinUntil([&] { return dialog && dialog->isVisible(); }));
    EXPECT_EQ(form->typeBox()->currentData().toString(), "water");
    EXPECT_EQ(form->dueDateField()->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    // The tenant field: its label over it, "Select Tenant" in it until one is chosen.
    auto* tenantLabel = dialog->findChild<QLabel*>("addBillTenantFieldLabel");
    ASSERT_TRUE(tenantLabel);
    EXPECT_EQ(tenantLabel->text(), "Tenant *");
    EXPECT_TRUE(tenantLabel->isVisibleTo(dialog));
    EXPECT_EQ(dialog->findChild<QPushButton*>("addBillTenant")->text(), "Select Tenant");

    // Submit without anything: the rules' messages, nothing sent.
    dialog->submit();
    // Gives a wrongly sent request time to arrive before the zero count is checked.
    spinFor(50);
    EXPECT_EQ(f.to("/api/agent/billing/bills").size(), 0);
    EXPECT_EQ(form->amountField()->message(), "Amount is required");
    auto* tenantError = dialog->findChild<QLabel*>("addBillTenantError");
    ASSERT_TRUE(tenantError);
    EXPECT_EQ(tenantError->text(), "Please select a tenant");

    // A second tenant chosen while the first one's units load: only the second applies.
    form->chooseTenant("1", "Slow Tenant");
    form->chooseTenant("2", "Grace Achieng");
    // Two entries for one property: the box has an extra first entry, so real properties start at
    // index 1. The unit box works the same way, which makes 3 for two units.
    ASSERT_TRUE(spinUntil([&] { return form->propertyBox()->count() == 2; }));
    // Longer than the slow tenant's 400 ms, so its answer has come in by now and must have been
    // ignored.
    spinFor(500);
    ASSERT_EQ(form->propertyBox()->count(), 2);
    EXPECT_EQ(form->propertyBox()->itemText(1), "Kilimani Heights");
    form->chooseProperty("20");
    EXPECT_EQ(form->unitBox()->count(), 3);
    EXPECT_EQ(form->unitBox()->itemText(2), "B3");
    form->chooseUnit("201");
    form->amountField()->setText("1500.5");
    auto body = form->body();
    ASSERT_TRUE(body);
    // A unit without a lease keeps the key in the body with a null value, and the key is not
    // dropped.
    EXPECT_TRUE(body->value("lease_id").isNull());
    EXPECT_TRUE(body->contains("lease_id"));
    form->chooseUnit("200");
    body = form->body();
    // Ids go out as texts although the server sent them as numbers, while the amount below goes
    // out as a number.
    EXPECT_EQ(body->value("tenant_id").toString(), "2");
    EXPECT_TRUE(body->value("tenant_id").isString());
    EXPECT_EQ(body->value("property_id").toString(), "20");
    EXPECT_EQ(body->value("unit_id").toString(), "200");
    EXPECT_EQ(body->value("lease_id").toString(), "7");
    EXPECT_TRUE(body->value("amount").isDouble());
    EXPECT_EQ(body->value("amount").toDouble(), 1500.5);
    EXPECT_EQ(body->value("status").toString(), "issued");
    // An empty description is left out of the body, unlike an absent lease.
    EXPECT_FALSE(body->contains("description"));

    // "inf" is no amount.
    form->amountField()->setText("inf");
    // Qt's number parsing reads "inf" as infinity, so a check that the text is a number would not
    // be enough to stop it.
    dialog->submit();
    spinFor(50);
    EXPECT_EQ(f.to("/api/agent/billing/bills").size(), 0);

    // "All Tenants" clears the tenant and what came with it.
    form->clearTenant();
    // Even the extra first entry goes, so an empty box means that no tenant is chosen. Without a
    // tenant there is no body to send either.
    EXPECT_EQ(form->propertyBox()->count(), 0);
    EXPECT_EQ(form->unitBox()->count(), 0);
    EXPECT_FALSE(form->body());

    form->chooseTenant("2", "Grace Achieng");
    ASSERT_TRUE(spinUntil([&] { return form->propertyBox()->count() == 2; }));
    form->chooseProperty("20");
    form->chooseUnit("200");
    form->amountField()->setText("2300");
    form->descriptionField()->setText("  Water for March ");
    dialog->submit();
    // At least one request and not exactly one, because the list may be loaded again from the same
    // path after the bill is created. The dialog must be gone as well, and the limit is longer to
    // leave time for both.
    ASSERT_TRUE(spinUntil([&] { return f.to("/api/agent/billing/bills").size() >= 1 && !dialog; }, 8000));
    // Picks the request by its method, since list loads share the path. If there were no POST, the
    // empty request would make the check below fail without a crash.
    const RecordedRequest posted = [&] {
        for (const auto& r : f.server.requests())
            if (r.method == "POST")
                return r;
        return RecordedRequest{};
    }();
    // The spaces around the typed description are trimmed before it is sent.
    EXPECT_EQ(posted.jsonBody().value("description").toString(), "Water for March");
    EXPECT_TRUE(spinUntil([&] { return f.bridge.messages("success").contains("Bill created successfully."); }));
}

TEST(AddBillScreen, TenantsLoadAtStartAndCreateBillWaitsForEveryLoad)
{
    BillingScreenFixture f;
    // The delay leaves time to look at the form while it loads. The second tenant has an id that
    // is not a number.
    f.server.on("GET", "/api/agent/tenants", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(
            200, QByteArray(R"({"success":true,"data":[{"id":2,"first_name":"Grace","last_name":"Achieng"},{"id":"x","name":"No Id"}]})"));
        r.delayMs = 300;
        return r;
    });
    f.server.on("GET", "/api/agent/tenants/2/properties-units", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(
            200, QByteArray(R"({"success":true,"data":[{"id":20,"property_name":"Kilimani Heights","units":[{"id":200}]}]})"));
        r.delayMs = 300;
        return r;
    });
    AddBillScreen* form = AddBillScreen::open(f.window.window.get(), f.c, false);
    QPointer<FormDialog> dialog = form->dialog();
    ASSERT_TRUE(spinUntil([&] { return dialog && dialog->isVisible(); }));
    auto* bar = dialog->findChild<QWidget*>("addBillLoading");
    ASSERT_TRUE(bar);
    // The light tenant list loads as the form opens.
    EXPECT_TRUE(form->isLoadingOptions());
    // While options load, the bar shows and both the submit button and the tenant field are
    // locked. All three go back when the load ends.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    EXPECT_FALSE(form->tenantField()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !form->isLoadingOptions(); }));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
    EXPECT_TRUE(form->tenantField()->isEnabled());
    // Both rows are kept in the form's list, but the pick list below offers one: the row whose id
    // is "x" can't be chosen.
    ASSERT_EQ(form->tenants().size(), 2);
    ASSERT_EQ(f.to("/api/agent/tenants").size(), 1);
    EXPECT_EQ(f.to("/api/agent/tenants").first().queryValue("dropdown"), "true");

    // The tenant dialog opens on those rows without asking again.
    form->tenantField()->button()->click();
    SearchablePickList* list = nullptr;
    // The assignment inside the condition keeps the list that ended the wait, so it is not looked
    // up a second time.
    ASSERT_TRUE(spinUntil([&] { return (list = f.window.content<SearchablePickList>()) != nullptr; }));
    ASSERT_EQ(list->items().size(), 1);
    EXPECT_EQ(list->items().first().label, "Grace Achieng");
    EXPECT_EQ(f.to("/api/agent/tenants").size(), 1);
    // Closes the pick list without a choice, and the form must be the top content again before the
    // test goes on.
    f.window.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return f.window.content<FormDialog>() == dialog; }));

    // While the chosen tenant's leases load, "Create Bill" waits and the bar shows.
    form->chooseTenant("2", "Grace Achieng");
    // Checked straight after the call, so the loading state has to be set at once and not when the
    // request is sent or answered.
    EXPECT_TRUE(form->isLoadingLeases());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !form->isLoadingLeases(); }));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(dialog->submitButton()->isEnabled());

    // A click on the due-date text opens the picker.
    QTest::mouseClick(form->dueDateField()->lineEdit(), Qt::LeftButton);
    // Any content other than the form on top counts as the opened picker.
    ASSERT_TRUE(spinUntil([&] { return f.window.top() && f.window.top()->content() != dialog; }));
    f.window.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return f.window.content<FormDialog>() == dialog; }));
    // Leaving the picker without a choice keeps the date that was there.
    EXPECT_EQ(form->dueDateField()->text(), QDate::currentDate().toString("yyyy-MM-dd"));
}

TEST(AddBillScreen, ATenantListThatFailsLeavesTheFormUsable)
{
    BillingScreenFixture f;
    f.server.on("GET", "/api/agent/tenants", FixtureResponse::json(500, QByteArray(R"({"message":"down"})")));
    AddBillScreen* form = AddBillScreen::open(f.window.window.get(), f.c, false);
    QPointer<FormDialog> dialog = form->dialog();
    // The wait covers the end of the load too, since the form is judged after the failure and not
    // during it.
    ASSERT_TRUE(spinUntil([&] { return dialog && dialog->isVisible() && !form->isLoadingOptions(); }));
    EXPECT_TRUE(form->tenants().isEmpty());
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
    EXPECT_TRUE(form->tenantField()->isEnabled());
    spinFor(30);
    // The failure stays silent: the user gets no error message and finds an empty tenant list in a
    // form that still works.
    EXPECT_EQ(f.bridge.count("error"), 0);
}

TEST(AddBillScreen, BelowDesktopWidthItIsAPageWithATopBar)
{
    // 400 and 800 are pages, one on each side of the 600 px title limit, and 1300 is a dialog.
    for (const int width : {400, 800, 1300}) {
        SCOPED_TRACE(width);
        BillingScreenFixture f(QSize(width, 800));
        // The form does not measure the window itself. The caller decides between page and dialog
        // and passes it in.
        AddBillScreen* form = AddBillScreen::open(f.window.window.get(), f.c, width <= 1024);
        QPointer<FormDialog> dialog = form->dialog();
        ASSERT_TRUE(spinUntil([&] { return dialog && dialog->isVisible(); }));
        const bool page = width <= 1024;
        EXPECT_EQ(dialog->isPage(), page);
        auto* back = dialog->findChild<QToolButton*>("backButton");
        // Page and dialog each have their own way out, a back button or a close button, and never
        // both.
        EXPECT_EQ(back != nullptr, page);
        EXPECT_EQ(dialog->findChild<QToolButton*>("closeButton") != nullptr, !page);
        auto* title = dialog->findChild<QLabel*>("formTitle");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), "Add Manual Bill");
        if (!page)
            continue;
        // The title is smaller below 600 px, so 400 gives 16 and 800 gives 20.
        EXPECT_EQ(title->font().pixelSize(), width < 600 ? 16 : 20);
        EXPECT_EQ(dialog->width(), width);
        QCoreApplication::processEvents();
        // Cancel and "Create Bill" share the bottom row.
        EXPECT_LE(std::abs(dialog->cancelButton()->width() - dialog->submitButton()->width()), 2);
        back->click();
        // Going back may delete the page or just hide it, and both count as closed. Nothing may be
        // posted on the way out.
        EXPECT_TRUE(spinUntil([&] { return !dialog || !dialog->isVisible(); }));
        EXPECT_EQ(f.to("/api/agent/billing/bills").size(), 0);
    }
}

} // namespace
