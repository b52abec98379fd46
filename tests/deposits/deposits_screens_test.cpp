/*
 * Drives the deposit ledger, the refund request list and the single refund request page against a
 * fixture HTTP server, and checks what is shown, what is sent and how often. Desk supplies the
 * server, shortened timers and registered services; a test then puts a screen into a PageWindow,
 * spins the event loop until a condition holds, and reads widgets or the requests the server
 * recorded. Desk has to exist before the screens, because the services it registers carry its
 * server's address. Filters live longer than a page, so several tests delete a screen and build it
 * again to see what was kept. Text, amount and file name rules are checked as plain tables,
 * without a server.
 */
#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposit_refund_requests_controller.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "deposits/deposits_timings.h"
#include "deposits/screens/agent_refund_request_details_screen.h"
#include "deposits/screens/deposit_refund_requests_screen.h"
#include "deposits/screens/deposits_ledger_screen.h"
#include "deposits/screens/deposits_section_nav.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/export_flow.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "services/tenants/vacate_dialog_opener.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/form_field.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Text that isn't valid JSON, or whose top level isn't an object, gives an empty object rather
// than an error, so a typing slip in a fixture shows up as missing values.
QJsonObject parsed(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Answers like a paged endpoint by reading page and limit from the request itself. With total 12,
// page 2 and limit 10 it returns rows 11 and 12. Odd rows owe 500 and even rows owe nothing.
FixtureResponse ledgerPage(const RecordedRequest& r, int total, int delayMs = 0)
{
    // A missing or unreadable parameter converts to 0 and is raised to 1, which keeps the row
    // arithmetic below from starting at zero or a negative number.
    const int page = qMax(1, r.queryValue("page").toInt());
    const int limit = qMax(1, r.queryValue("limit").toInt());
    QJsonArray rows;
    // The upper bound is cut at total, so the last page may be short, and a page past the end has
    // no rows while the pagination block still reports the full total.
    for (int i = (page - 1) * limit + 1; i <= qMin(total, page * limit); ++i)
        rows.append(QJsonObject{{"id", i}, {"first_name", "Ann"}, {"last_name", QString("Row%1").arg(i)}, {"required_amount", 1000},
                                {"paid_amount", 500}, {"unpaid_balance", i % 2 ? 500 : 0}, {"created_at", "2024-03-05"}});
    FixtureResponse a = FixtureResponse::json(
        200, QJsonObject{{"success", true},
                         {"data", QJsonObject{{"data", rows}, {"pagination", QJsonObject{{"total", total}, {"limit", limit}, {"page", page}}}}}});
    a.delayMs = delayMs;
    return a;
}

// The deposits and tenant services on one fixture server, with short timers.
struct Desk {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    // Optional because the override can only be made in the constructor body, once the copied
    // durations have been edited. Being a member, it is held for as long as the Desk.
    std::optional<Durations::TestOverride> timings;
    // The ledger handler reads this when a request arrives, not when it is registered, so a test
    // may change it after construction and the next load answers with the new total.
    int ledgerTotal = 12;
    Desk()
    {
        Durations d = Durations::current();
        // The waits in the tests are measured against these 40 ms pauses: a spin of 120 ms covers
        // one three times over, and the 50 ms spin on the refund list still outlasts it. Raising a
        // pause here means raising those spins too, or the checks that nothing more was sent stop
        // proving anything.
        d.kit.quickListSearchDebounce = std::chrono::milliseconds(40);
        d.of<DepositsTimings>().tenantSearchDelay = std::chrono::milliseconds(40);
        d.of<DepositsTimings>().drawerActionWait = std::chrono::milliseconds(1);
        timings.emplace(Durations::overrideForTesting(d));
        Registry& r = Registry::instance();
        // The registry is shared by the whole process while the address belongs to this Desk's
        // server, so each Desk registers services of its own.
        r.put(new DepositsLedgerApiService(HttpHelper(server.baseUrl())));
        r.put(new LookupsApiService(HttpHelper(server.baseUrl())));
        r.put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        r.lazyPut<TenantController>();
        // Captures this, so the Desk has to stay where it was built for as long as the server can
        // be asked.
        server.on("GET", "/api/agent/deposits", [this](const RecordedRequest& q) { return ledgerPage(q, ledgerTotal); });
        // The ids cover the forms the tenant filter must sort out: a number, a number as text, a
        // fraction and no id at all. The last row has a whole id but no name, to exercise the
        // fallback label.
        server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, parsed(R"({"success":true,"data":[
            {"id":34,"name":"Grace Achieng"},{"id":"35","name":"Text Id"},{"id":3.5,"name":"Half"},{"name":"No Id"},{"id":36}]})")));
        server.on("GET", "/api/agent/deposits/refund-requests", FixtureResponse::json(200, parsed(R"({"success":true,"items":[
            {"id":7,"first_name":"Ann","last_name":"Otieno","property_name":"Westlands Court","unit_label":"C7",
             "requested_amount":"5000","status":"Pending","created_at":"2026-12-14T10:00:00Z"}],"total":1})")));
    }
    // Compares the path exactly and ignores the query and the method. A GET and a PATCH on the
    // same path therefore both count, which the review test uses to show that nothing was sent.
    int count(const QString& path) const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.path == path;
        return n;
    }
    // Keeps the order in which the server lists its requests, and the tests take the last entry as
    // the newest. Calling last() needs a non-empty list, so they wait for a request first.
    QList<RecordedRequest> to(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
};

// Builds the ledger page and waits for its first load. Waiting for "not busy" alone could succeed
// before the load has begun, hence the demand for rows as well; with a ledgerTotal of 0 this would
// time out, so the empty-state test builds its page itself. EXPECT is used because ASSERT cannot
// appear in a function that returns a value: after a timeout the failure is recorded and the page
// is still returned.
DepositsLedgerScreen* openLedger(PageWindow& w)
{
    auto* page = w.put(new DepositsLedgerScreen());
    EXPECT_TRUE(spinUntil([&] { return !page->controller()->ledger()->state()->isBusy() && !page->controller()->ledger()->rows().isEmpty(); }));
    return page;
}
} // namespace

// ---- the ledger page ----

TEST(DepositsLedgerPage, LayoutsFollowTheWidthClasses)
{
    Desk desk;
    struct Case {
        int width;
        bool bar, table, filterBar, filtersButton;
    };
    // Each pair sits on both sides of a breakpoint. From 599 to 600 the table and the filter bar
    // appear while the section bar stays; from 1024 to 1025 the section bar and the filters button
    // go. At 600 and 1024 the filter bar and the filters button are therefore both present.
    const Case cases[] = {{599, true, false, false, true}, {600, true, true, true, true}, {1024, true, true, true, true},
                          {1025, false, true, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        PageWindow w("/agent/financials/deposits-ledger", k.width, 900, true);
        DepositsLedgerScreen* page = openLedger(w);
        // Gives the event loop a moment to finish laying out before visibility is read.
        spinFor(30);
        EXPECT_EQ(page->sectionBar()->isVisible(), k.bar);
        EXPECT_EQ(page->scaffold()->isWide(), k.table);
        EXPECT_EQ(page->findChild<QWidget*>("ledgerFilterBar")->isVisible(), k.filterBar);
        QToolButton* filters = page->scaffold()->headerButton("filtersButton");
        // Fatal, since the next line dereferences the pointer.
        ASSERT_NE(filters, nullptr);
        EXPECT_EQ(filters->isVisible(), k.filtersButton);
        EXPECT_EQ(page->totalLabel()->text(), "12 total deposits");
        // Guards against a child whose minimum width would push the page beyond the window.
        EXPECT_LE(page->width(), k.width);
    }
}

TEST(DepositsSectionBar, TheDrawerOpensAnotherSectionAndTheCurrentOneOnlyCloses)
{
    PageWindow w("/agent/financials/deposit-transactions", 800, 900, true);
    auto* made = new DepositsSectionBar(DepositsSectionBar::Transactions);
    // Not yet in a page: it must not show as a window of its own.
    EXPECT_FALSE(made->isVisible());
    auto* bar = w.put(made);
    ASSERT_TRUE(spinUntil([&] { return bar->isVisible(); }));
    // Opens the drawer and returns it, or null when it does not appear in time, so callers assert
    // on the result before using it.
    auto openDrawer = [&]() -> QWidget* {
        bar->menuButton()->click();
        QWidget* drawer = nullptr;
        spinUntil([&] { return (drawer = w.window->findChild<QWidget*>("depositsDrawer")) != nullptr; });
        return drawer;
    };
    QWidget* drawer = openDrawer();
    ASSERT_NE(drawer, nullptr);
    QStringList labels;
    for (int i = 0; i < 3; ++i)
        labels << drawer->findChild<QPushButton*>(QString("depositsSection%1").arg(i))->text();
    // The position in this list is the number in the button's object name: Transactions is 1,
    // which is why depositsSection1 is the checked one.
    EXPECT_EQ(labels, (QStringList{"Deposits", "Transactions", "Refund Requests"}));
    EXPECT_TRUE(drawer->findChild<QPushButton*>("depositsSection1")->isChecked());
    // The current section: the drawer goes, the location stays.
    drawer->findChild<QPushButton*>("depositsSection1")->click();
    // Looks for the drawer to be gone from the window's children, not just hidden. The old pointer
    // must not be used after this, so the drawer is looked up afresh when it is opened again.
    ASSERT_TRUE(spinUntil([&] { return w.window->findChild<QWidget*>("depositsDrawer") == nullptr; }));
    EXPECT_EQ(w.router.currentLocation(), QString("/agent/financials/deposit-transactions"));
    drawer = openDrawer();
    ASSERT_NE(drawer, nullptr);
    drawer->findChild<QPushButton*>("depositsSection2")->click();
    EXPECT_TRUE(spinUntil([&] { return w.router.currentLocation() == QString("/agent/financials/deposit-refund-requests"); }));
}

TEST(DepositsLedgerPage, MoneyNamesDaysAndEdgesAsATable)
{
    struct Case {
        const char* row;
        const char* key;
        QString money;
    };
    // An amount may come as a number or as numeric text with spaces around it. Text with a
    // thousands separator is not read as a number, so "1,500" gives 0.00 and not 1,500.00, and
    // null gives 0.00 as well. A missing or blank currency falls back to KSh.
    const Case cases[] = {
        {R"({"required_amount":"1500"})", "required_amount", "KSh 1,500.00"},
        {R"({"required_amount":2500.5,"currency":"USD"})", "required_amount", "USD 2,500.50"},
        {R"({"required_amount":"1,500"})", "required_amount", "KSh 0.00"},
        {R"({"required_amount":" 12.5 ","currency":"   "})", "required_amount", "KSh 12.50"},
        {R"({"required_amount":null})", "required_amount", "KSh 0.00"},
        {R"({"paid_amount":100000})", "paid_amount", "KSh 100,000.00"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(DepositsText::ledgerMoney(parsed(k.row), k.key), k.money) << k.row;
    // The two names are joined with a space even when the last one is missing, which leaves the
    // trailing space. The name on the refund request page drops blank parts instead.
    EXPECT_EQ(DepositsText::ledgerTenant(parsed(R"({"first_name":"Ann"})")), "Ann ");
    EXPECT_EQ(DepositsText::ledgerTenant(parsed(R"({"first_name":"Ann","last_name":"Otieno"})")), "Ann Otieno");
    // Day and month are written without leading zeros. Only the year-first form is read here: a
    // value already in day/month/year order counts as no date.
    EXPECT_EQ(DepositsText::shortDay(QJsonValue("2024-03-05")), "5/3/2024");
    EXPECT_EQ(DepositsText::shortDay(QJsonValue("31/12/2024")), "N/A");
    EXPECT_EQ(DepositsText::shortDay(QJsonValue()), "N/A");
    // Any balance above zero, even 0.01, turns the edge orange. A missing or non-numeric balance
    // is taken as nothing owed and stays green.
    for (const auto& [row, colour] : {std::pair{R"({"unpaid_balance":0})", Material::green}, std::pair{R"({})", Material::green},
                                      std::pair{R"({"unpaid_balance":"x"})", Material::green},
                                      std::pair{R"({"unpaid_balance":0.01})", Material::orange}})
        EXPECT_EQ(DepositsText::ledgerEdge(parsed(row)), colour) << row;

    // The table's cells and captions.
    ColumnTableModel<QJsonObject> model(DepositsLedgerScreen::columns());
    // A null lease code and fields left out altogether must both read as "N/A". The balance is
    // given as text to show that the table cell uses the same amount reading as above.
    model.setRows({parsed(R"({"first_name":"Ann","lease_code":null,"total_tenant_balance":"900"})")});
    EXPECT_EQ(model.columnCount(), 9);
    // The caption of column 6 differs from the key behind it: the cell is filled from
    // total_tenant_balance, as the 900 further down shows.
    EXPECT_EQ(model.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), "TOTAL TENANT DEPOSIT");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "TENANT");
    EXPECT_EQ(model.headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(), "DEPOSITED AT");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "N/A");
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "N/A");
    EXPECT_EQ(model.data(model.index(0, 6), Qt::DisplayRole).toString(), "KSh 900.00");
    EXPECT_EQ(model.data(model.index(0, 6), Qt::ForegroundRole).value<QColor>(), Material::blue);
    EXPECT_EQ(model.data(model.index(0, 8), Qt::DisplayRole).toString(), "N/A");
}

TEST(DepositsLedgerPage, EmptyAndLoadingStatesAndRowsLeadNowhere)
{
    Desk desk;
    desk.ledgerTotal = 0;
    PageWindow w("/agent/financials/deposits-ledger", 1280, 900, true);
    auto* page = w.put(new DepositsLedgerScreen());
    // hasAnswer() rules out the moment before the first load, when the state is not busy either
    // and the list is just as empty.
    ASSERT_TRUE(spinUntil([&] { return page->controller()->ledger()->state()->hasAnswer() && !page->controller()->ledger()->state()->isBusy(); }));
    spinFor(30);
    EXPECT_TRUE(page->scaffold()->emptyPanel()->isVisible());
    EXPECT_TRUE(page->scaffold()->emptyPanel()->findChildren<QLabel*>().size() > 0);
    EXPECT_EQ(page->totalLabel()->text(), "0 total deposits");

    // A slow load over rows keeps them, with the loading row.
    desk.ledgerTotal = 3;
    // Takes the place of the handler Desk installed. The 300 ms delay keeps the load busy long
    // enough for the page to be inspected in that state.
    desk.server.on("GET", "/api/agent/deposits", [](const RecordedRequest& q) { return ledgerPage(q, 3, 300); });
    fireAndForget(page->controller()->fetchDeposits(), "test");
    // Waiting for busy first and idle second matters: asking for idle straight away could succeed
    // before the load has started. This first load only brings in the three rows; the second one
    // is the load over existing rows that is being checked.
    ASSERT_TRUE(spinUntil([&] { return page->controller()->ledger()->state()->isBusy(); }));
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->ledger()->state()->isBusy(); }));
    fireAndForget(page->controller()->fetchDeposits(), "test");
    ASSERT_TRUE(spinUntil([&] { return page->controller()->ledger()->state()->isBusy(); }));
    EXPECT_EQ(page->model()->rowCount(), 3);
    EXPECT_TRUE(page->scaffold()->table()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->ledger()->state()->isBusy(); }));

    // A row leads nowhere: no actions, no navigation.
    EXPECT_EQ(page->model()->actionsColumn(), -1);
    // Asks for a row action although the table offers none, to show that the page has nothing
    // connected that would navigate.
    page->model()->requestRowAction(0, "view");
    spinFor(20);
    EXPECT_EQ(w.router.currentLocation(), "/agent/financials/deposits-ledger");
}

TEST(DepositsLedgerPage, TheTenantsNameStaysWithTheFilterAcrossAReEntry)
{
    Desk desk;
    PageWindow w("/agent/financials/deposits-ledger", 1280, 900, true);
    DepositsLedgerScreen* page = openLedger(w);
    ASSERT_TRUE(spinUntil([&] { return !page->filterBar()->tenant()->isLoading(); }));
    // Emitted directly in place of going through the dialog; the id and the name travel together
    // because the ledger request only carries the id.
    Q_EMIT page->filterBar()->tenant()->picked(QString("34"), "Grace Achieng");
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->ledger()->state()->isBusy() && desk.to("/api/agent/deposits").last().queryValue("tenant_id") == "34"; }));
    EXPECT_EQ(desk.to("/api/agent/deposits").last().queryValue("page"), "1");
    delete page;
    auto* again = w.put(new DepositsLedgerScreen());
    // Read straight after construction without spinning, so the name has to come from state that
    // outlived the deleted page and not from a new tenant load.
    EXPECT_EQ(again->filterBar()->tenant()->text(), "Grace Achieng");
    ASSERT_TRUE(spinUntil([&] { return !again->controller()->ledger()->state()->isBusy(); }));
    EXPECT_EQ(desk.to("/api/agent/deposits").last().queryValue("tenant_id"), "34") << "the re-entered page loads with it";
    // Entry 1 of the summary is the tenant line, after the search line.
    EXPECT_EQ(DepositsText::ledgerSummary(*again->controller())[1].second, "Grace Achieng");
}

// ---- filters ----

TEST(DepositsLedgerFilters, TheSearchWaitsForThePauseAndResetCancelsIt)
{
    Desk desk;
    PageWindow w("/agent/financials/deposits-ledger", 1280, 900, true);
    DepositsLedgerScreen* page = openLedger(w);
    // Counts are compared with this baseline, as opening the page has already made requests.
    const int before = desk.count("/api/agent/deposits");
    // The two bursts fall within one pause, so they have to end in a single request carrying the
    // whole text. The trailing space is sent too: this field does not trim.
    QTest::keyClicks(page->filterBar()->search(), "Gra");
    QTest::keyClicks(page->filterBar()->search(), "ce ");
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/deposits") == before + 1 && !page->controller()->ledger()->state()->isBusy(); }));
    EXPECT_EQ(desk.to("/api/agent/deposits").last().queryValue("search"), "Grace ") << "as typed";
    EXPECT_EQ(desk.to("/api/agent/deposits").last().queryValue("page"), "1");
    // The same text once more asks nothing.
    page->filterBar()->search()->setText("Grace");
    // The text changes and changes back before the pause ends. What counts is the text when the
    // timer fires, and that equals the last search, so no request follows.
    page->filterBar()->search()->setText("Grace ");
    spinFor(120);
    EXPECT_EQ(desk.count("/api/agent/deposits"), before + 1);

    // Reset: one load of page 1 without filters; a search still waiting is dropped.
    QTest::keyClicks(page->filterBar()->search(), "x");
    // Confirms that a search really is waiting; without it the reset below would have nothing to
    // cancel and the test would pass for the wrong reason.
    ASSERT_TRUE(page->filterBar()->search()->isPending());
    page->findChild<QPushButton*>("ledgerReset")->click();
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/deposits") == before + 2 && !page->controller()->ledger()->state()->isBusy(); }));
    // Waits well past the pause, because a search that had not been cancelled would only now send
    // its request.
    spinFor(120);
    EXPECT_EQ(desk.count("/api/agent/deposits"), before + 2);
    EXPECT_FALSE(desk.to("/api/agent/deposits").last().hasQueryKey("search"));
    EXPECT_TRUE(page->filterBar()->search()->text().isEmpty());
    EXPECT_FALSE(page->controller()->hasActiveFilters());
}

TEST(DepositsLedgerFilters, TheTenantDialogSearchesAfterEachPauseAndListsOnlyIntegerIds)
{
    Desk desk;
    PageWindow w("/agent/financials/deposits-ledger", 1280, 900, true);
    DepositsLedgerScreen* page = openLedger(w);
    // The page loads the tenants once by itself, without a search text, and the dialog later opens
    // on those same rows.
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/tenants") == 1 && !page->filterBar()->tenant()->isLoading(); }));
    EXPECT_FALSE(desk.to("/api/agent/tenants").first().hasQueryKey("search"));
    page->filterBar()->tenant()->button()->click();
    SearchablePickList* picker = nullptr;
    // The dialog appears through the event loop, so the lookup is repeated until the list is there
    // and filled. The pointer is set inside the condition and is valid only because the wait is
    // asserted.
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(w.window.get());
        return h && (picker = h->findChild<SearchablePickList*>()) && picker->list()->count() > 0;
    }));
    EXPECT_EQ(desk.count("/api/agent/tenants"), 1) << "the dialog opens on the rows held";
    QStringList labels;
    for (int i = 0; i < picker->list()->count(); ++i)
        labels << picker->list()->item(i)->text();
    // "All Tenants" comes first as the entry for no filter. The row with id 3.5 and the row
    // without an id are left out, the text id "35" is accepted, and the nameless row 36 is listed
    // as "Tenant".
    EXPECT_EQ(labels, (QStringList{"All Tenants", "Grace Achieng", "Text Id", "Tenant"}));
    QTest::keyClicks(picker->searchField(), "  Gr");
    // Both bursts make one search, and here the text is trimmed before sending: "  Grace " goes
    // out as "Grace", unlike the ledger's own search field.
    QTest::keyClicks(picker->searchField(), "ace ");
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/tenants") == 2 && !picker->isLoading(); }));
    EXPECT_EQ(desk.to("/api/agent/tenants").last().queryValue("search"), "Grace");
    picker->searchField()->selectAll();
    QTest::keyClicks(picker->searchField(), "   ");
    // Text of spaces only trims to nothing, so the request leaves the search key out altogether
    // instead of sending it empty.
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/tenants") == 3 && !picker->isLoading(); }));
    EXPECT_FALSE(desk.to("/api/agent/tenants").last().hasQueryKey("search"));
    // A row with numeric text chooses that number.
    for (const auto& item : picker->items())
        if (item.label == "Text Id")
            Q_EMIT picker->chosen(item);
    ASSERT_TRUE(spinUntil([&] { return page->controller()->selectedTenantId() == QString("35") && !page->controller()->ledger()->state()->isBusy(); }));
    EXPECT_EQ(page->filterBar()->tenant()->text(), "Text Id");
}

TEST(DepositsLedgerFilters, ATenantSearchTypedDuringALoadIsSearchedAfterIt)
{
    Desk desk;
    // The 150 ms answer keeps the first load running while the next two texts are requested.
    desk.server.on("GET", "/api/agent/tenants", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, parsed(R"({"success":true,"data":[]})"));
        r.delayMs = 150;
        return r;
    });
    TenantController& t = TenantController::registered();
    fireAndForget(t.fetchTenantsForDropdowns(QString("a")), "test");
    // The first request must have reached the server before more text follows, otherwise the later
    // calls would not fall into a running load.
    ASSERT_TRUE(desk.server.waitForRequests(1));
    fireAndForget(t.fetchTenantsForDropdowns(QString("ab")), "test");
    fireAndForget(t.fetchTenantsForDropdowns(QString("abc")), "test");
    EXPECT_TRUE(t.isLoadingDropdownTenants());
    // Of the texts that arrive during a load only the latest is kept: "a" is sent, "ab" is
    // overtaken, and "abc" goes out when the first answer is in. That makes two requests, not
    // three.
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/tenants") == 2 && !t.isLoadingDropdownTenants(); }));
    // Longer than the fixture's 150 ms delay, so a third request made after the second answer
    // would be seen.
    spinFor(200);
    ASSERT_EQ(desk.count("/api/agent/tenants"), 2);
    EXPECT_EQ(desk.to("/api/agent/tenants").last().queryValue("search"), "abc");
}

TEST(DepositsLedgerFilters, DatesReadDayMonthYearAndClearingAppliesAtOnce)
{
    Desk desk;
    PageWindow w("/agent/financials/deposits-ledger", 1280, 900, true);
    DepositsLedgerScreen* page = openLedger(w);
    DateField* start = page->filterBar()->startDate();
    EXPECT_EQ(start->button()->text(), "Date");
    // The choice runs from the start of 2020 up to today, so a future day cannot be picked as the
    // start.
    EXPECT_EQ(start->firstDate(), QDate(2020, 1, 1));
    EXPECT_EQ(start->lastDate(), QDate::currentDate());
    // Stands in for a choice in the date picker.
    Q_EMIT start->dateEdited(QDate(2024, 3, 5));
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->ledger()->state()->isBusy() && page->controller()->startDate(); }));
    EXPECT_EQ(start->button()->text(), "5/3/2024");
    EXPECT_TRUE(start->clearButton()->isVisible());
    EXPECT_EQ(start->clearButton()->accessibleName(), "Clear Start Date");
    // The wire format is year-month-day, while the button shows the same day as 5/3/2024.
    EXPECT_EQ(desk.to("/api/agent/deposits").last().queryValue("start_date"), "2024-03-05");
    const int before = desk.count("/api/agent/deposits");
    start->clearButton()->click();
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/deposits") == before + 1 && !page->controller()->ledger()->state()->isBusy(); }));
    EXPECT_FALSE(desk.to("/api/agent/deposits").last().hasQueryKey("start_date"));
    EXPECT_EQ(desk.to("/api/agent/deposits").last().queryValue("page"), "1");
    // The lease entry clears that filter and asks for page 1.
    page->controller()->setLeaseFilter(QString("9"));
    // The signal a user's choice sends; setting the index in code does not emit it. Entry 0 is the
    // one that removes the lease filter, which was set on the controller just before so that there
    // is something to remove.
    Q_EMIT page->filterBar()->lease()->activated(0);
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/deposits") == before + 2 && !page->controller()->ledger()->state()->isBusy(); }));
    EXPECT_FALSE(page->controller()->selectedLeaseId());
}

TEST(DepositsLedgerFilters, TheExportSummaryAsATable)
{
    Desk desk;
    Registry::instance().lazyPut<DepositsLedgerController>();
    // No page is built here: the lookup makes the controller that lazyPut only announced, and the
    // summary is read from its filters alone.
    DepositsLedgerController& c = Registry::instance().find<DepositsLedgerController>();
    auto summary = [&] {
        QStringList out;
        for (const auto& [label, value] : DepositsText::ledgerSummary(c))
            out << label + "=" + value;
        return out;
    };
    EXPECT_EQ(summary(), (QStringList{"Search=No search applied", "Tenant=All tenants", "Lease=All leases", "Date Range=All dates"}));
    c.setEndDate(QDate(2024, 12, 31));
    // A search of spaces counts as no search in the summary. With only an end date set, the open
    // side of the range reads "Any".
    runTask(c.search("   "));
    EXPECT_EQ(summary(), (QStringList{"Search=No search applied", "Tenant=All tenants", "Lease=All leases", "Date Range=Any to 31/12/2024"}));
    c.setStartDate(QDate(2024, 3, 5));
    // An id without a name gives the general word "Tenant" in the summary, not the id. The lease
    // has no name either, but its id is shown.
    c.setTenantFilter(QString("34"), std::nullopt);
    c.setLeaseFilter(QString("7"));
    // runTask runs the loop until the search has finished, so the summary is read from a settled
    // controller. The summary trims the text even though the request itself sends it as typed.
    runTask(c.search(" Ann "));
    EXPECT_EQ(summary(), (QStringList{"Search=Ann", "Tenant=Tenant", "Lease=7", "Date Range=5/3/2024 to 31/12/2024"}));
}

TEST(DepositsLedgerDownload, FileNamesFromTheHeaderElseTheFixedStem)
{
    const ExportSpec spec = DepositsLedgerScreen::exportSpec();
    const ExportFormat csv{"CSV File (.csv)", "csv", "csv"};
    struct Case {
        QByteArray header;
        QString name;
    };
    // The extended filename* form wins over the plain one, wherever it stands, and matching
    // ignores case. Folders, leading dots and control characters are removed from the name. In
    // "broken%E2%28" the byte E2 opens a multi-byte UTF-8 character that 28 cannot continue, so
    // decoding fails and the fixed stem is used with the format's extension. A name from the
    // header keeps its own extension, even xlsx when CSV was chosen.
    const Case cases[] = {
        {"attachment; filename*=UTF-8''deposits%20ledger.xlsx", "deposits ledger.xlsx"},
        {"attachment; filename=\"Ledger March.pdf\"", "Ledger March.pdf"},
        {"ATTACHMENT; FILENAME*=utf-8''Upper.csv", "Upper.csv"},
        {"attachment; filename=\"plain.csv\"; filename*=UTF-8''extended.csv", "extended.csv"},
        {"attachment; filename=\"../../etc/reports/ledger.csv\"", "ledger.csv"},
        {"attachment; filename=\"..hidden.csv\"", "hidden.csv"},
        {QByteArray("attachment; filename=\"bad\x01name.csv\""), "badname.csv"},
        {"attachment; filename*=UTF-8''broken%E2%28.csv", "deposits_ledger.csv"},
        {"attachment", "deposits_ledger.csv"},
        {"", "deposits_ledger.csv"},
    };
    for (const Case& k : cases) {
        HttpResponse response;
        response.statusCode = 200;
        // The empty case leaves the header out entirely, so it covers an answer without any
        // content-disposition rather than one with an empty value.
        if (!k.header.isEmpty())
            response.headers.append({"content-disposition", k.header});
        EXPECT_EQ(ExportFlow::fileName(response, spec, csv, 1234), k.name) << k.header.constData();
    }
}

TEST(DepositsLedgerDownload, FailuresCancelledSavesAndASecondPress)
{
    Desk desk;
    PageWindow w("/agent/financials/deposits-ledger", 1280, 900, true);
    DepositsLedgerScreen* page = openLedger(w);
    DepositsLedgerController* c = page->controller();
    const ExportFormat csv{"CSV File (.csv)", "csv", "csv"};
    const ExportSpec spec = DepositsLedgerScreen::exportSpec();
    // Runs a whole export to its end and returns its result, which is false for a failed download,
    // a cancelled save or a press while another export is running.
    auto run = [&] {
        ExportFlow::Fetch fetch = [c] { return c->downloadDepositsLedger("csv"); };
        return runTask(c->exportFlow()->runFetched(spec, csv, fetch));
    };
    struct Case {
        FixtureResponse answer;
        QString shown, title;
    };
    // A message in a JSON body is shown as it is. When the body is not JSON, a fixed text with the
    // status code takes its place, so the HTML never reaches the user.
    const Case cases[] = {
        {FixtureResponse::json(500, parsed(R"({"message":"Ledger export is down"})")), "Ledger export is down", "Error"},
        {FixtureResponse::json(500, QByteArray("<html>oops</html>")), "Failed to download file (500)", "Error"},
    };
    for (const Case& k : cases) {
        // The export asks the same path as the ledger list, so replacing this route changes what
        // the download receives.
        desk.server.on("GET", "/api/agent/deposits", k.answer);
        EXPECT_FALSE(run());
        ASSERT_FALSE(desk.ui.shown.isEmpty());
        EXPECT_EQ(desk.ui.shown.last().message, k.shown);
        EXPECT_EQ(desk.ui.shown.last().title, k.title);
    }
    // A refused connection is a download failure of its own.
    desk.server.on("GET", "/api/agent/deposits", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QByteArray("Tenant\r\n"));
        r.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"x.csv\"")));
        // Keeps the first export busy for 200 ms, which is the window in which the second press is
        // made.
        r.delayMs = 200;
        return r;
    });
    // A cancelled save shows no success; a second press meanwhile sends nothing.
    desk.ui.saveFolder.reset();
    const int before = desk.count("/api/agent/deposits");
    // Starts as true so that finding false at the end proves the export finished and reported
    // failure, and did not just leave the variable untouched.
    bool first = true;
    // Everything the coroutine needs is passed as a parameter. Parameters are copied into the
    // coroutine's frame, while captures would belong to the temporary lambda, which is gone once
    // this statement ends and the task is still suspended. The variable behind out has to live
    // until the export is over, which the wait for idle below ensures.
    fireAndForget([](ExportFlow* flow, ExportSpec s, ExportFormat f, DepositsLedgerController* ctl, bool* out) -> QCoro::Task<void> {
        ExportFlow::Fetch fetch = [ctl] { return ctl->downloadDepositsLedger("csv"); };
        *out = co_await flow->runFetched(s, f, fetch);
    }(c->exportFlow(), spec, csv, c, &first), "test");
    ASSERT_TRUE(spinUntil([&] { return c->exportFlow()->isBusy(); }));
    EXPECT_FALSE(page->filterBar()->download()->isEnabled());
    // Comes back false while the first export is still running, and the request count below shows
    // that it never reached the server.
    EXPECT_FALSE(run());
    ASSERT_TRUE(spinUntil([&] { return !c->exportFlow()->isBusy(); }));
    EXPECT_EQ(desk.count("/api/agent/deposits"), before + 1);
    EXPECT_FALSE(first);
    EXPECT_EQ(desk.ui.count("success"), 0);
    EXPECT_TRUE(page->filterBar()->download()->isEnabled());
    // One save was asked for, so the first export did get as far as saving before it was
    // cancelled.
    EXPECT_EQ(desk.ui.messages("save").size(), 1);
}

// ---- the refund requests list ----

TEST(RefundRequestsPage, ChipsAndCellsAsOneTable)
{
    struct Case {
        const char* row;
        QString status, requested, approved, place, day;
        QColor fill, text, stripe;
    };
    // The status is matched without regard to case and shown with capitals, so "on hold" becomes
    // "On Hold"; one that is not known keeps its text but gets the grey colours. Amounts are shown
    // as they arrive, without currency or grouping, and "0.00" when missing. The place drops the
    // dash when there is no unit. The timestamp is in UTC and shown in local time, so the expected
    // day is computed the same way and holds in any time zone.
    const Case cases[] = {
        {R"({"status":"Pending","requested_amount":"5000","property_name":"Westlands","unit_label":"C7","created_at":"2026-12-04T10:00:00Z"})",
         "Pending", "5000", "0.00", "Westlands - C7", QDateTime(QDate(2026, 12, 4), QTime(10, 0), Qt::UTC).toLocalTime().toString("dd/MM/yyyy"),
         Material::orange100, Material::orange800, Material::orange},
        {R"({"status":"APPROVED","requested_amount":2500.5,"approved_amount":2000,"property_name":"Ruaka"})", "Approved", "2500.5",
         "2000", "Ruaka", "N/A", Material::green100, Material::green800, Material::green},
        {R"({"status":"rejected","created_at":"soon"})", "Rejected", "0.00", "0.00", "N/A", "N/A", Material::red100, Material::red800,
         Material::red},
        {R"({"status":"paid"})", "Paid", "0.00", "0.00", "N/A", "N/A", Material::blue100, Material::blue800, Material::blue},
        {R"({"status":"on hold"})", "On Hold", "0.00", "0.00", "N/A", "N/A", Material::grey100, Material::grey800, Material::grey500},
        {R"({})", "N/A", "0.00", "0.00", "N/A", "N/A", Material::grey100, Material::grey800, Material::grey500},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        const QJsonObject r = parsed(k.row);
        EXPECT_EQ(DepositsText::statusText(r), k.status);
        EXPECT_EQ(DepositsText::requestAmount(r.value("requested_amount")), k.requested);
        EXPECT_EQ(DepositsText::requestAmount(r.value("approved_amount")), k.approved);
        EXPECT_EQ(DepositsText::requestPlace(r), k.place);
        EXPECT_EQ(DepositsText::requestDay(r.value("created_at")), k.day);
        const DepositsText::StatusColours c = DepositsText::statusColours(r.value("status").toString());
        EXPECT_EQ(c.fill, k.fill);
        EXPECT_EQ(c.text, k.text);
        EXPECT_EQ(c.stripe, k.stripe);
    }
    ColumnTableModel<QJsonObject> model(DepositRefundRequestsScreen::columns());
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "PROPERTY / UNIT");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "REQUESTED");
}

TEST(RefundRequestsPage, RowsOpenTheirRequestAndReEntryFetchesTheShownPage)
{
    Desk desk;
    PageWindow w("/agent/financials/deposit-refund-requests", 1280, 900, true);
    auto* page = w.put(new DepositRefundRequestsScreen());
    // The row count is part of the condition because the list is also "not loading" before its
    // first load begins.
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 1 && !page->controller()->list()->state()->isLoading(); }));
    EXPECT_EQ(page->totalLabel()->text(), "1 total requests");
    const QList<RowAction> actions = page->model()->rowActions(0);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().accessibleName, "View details for Ann Otieno");
    page->model()->requestRowAction(0, "view");
    // The 7 at the end is the id of the fixture row. Only the router moves; the page object stays
    // and is used further down.
    EXPECT_EQ(w.router.currentLocation(), "/agent/financials/deposit-refund-requests/7");
    // A typed search goes with the status chosen next.
    QTest::keyClicks(page->searchField(), "Ann");
    // Longer than the 40 ms pause, to show that typing alone sends nothing on this page. The text
    // waits until another filter is chosen and goes along with it.
    spinFor(50);
    EXPECT_EQ(desk.count("/api/agent/deposits/refund-requests"), 1);
    const int pending = page->statusBox()->findText("Pending");
    Q_EMIT page->statusBox()->activated(pending);
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/deposits/refund-requests") == 2 && !page->controller()->list()->state()->isLoading(); }));
    // The box shows "Pending" while the request carries the lower-case value.
    EXPECT_EQ(desk.server.lastRequest().queryValue("status"), "pending");
    EXPECT_EQ(desk.server.lastRequest().queryValue("search"), "Ann");
    delete page;
    auto* again = w.put(new DepositRefundRequestsScreen());
    // A new page fetches again instead of showing the rows held, and it does so with the filters
    // kept from the deleted one.
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/deposits/refund-requests") == 3 && !again->controller()->list()->state()->isLoading(); }));
    EXPECT_EQ(desk.server.lastRequest().queryValue("status"), "pending") << "the kept filters";
    EXPECT_EQ(again->searchField()->text(), "Ann");
    EXPECT_EQ(again->statusBox()->currentText(), "Pending");
    again->resetButton()->click();
    // Clearing both filters costs one request, not one for each field.
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/deposits/refund-requests") == 4 && !again->controller()->list()->state()->isLoading(); }));
    EXPECT_FALSE(desk.server.lastRequest().hasQueryKey("status"));
    EXPECT_FALSE(desk.server.lastRequest().hasQueryKey("search"));
    EXPECT_TRUE(again->searchField()->text().isEmpty());
}

// ---- one refund request ----

namespace {
// Wraps one request in the success and data envelope; the delay lets a test decide which of two
// answers arrives first.
FixtureResponse requestAnswer(const char* json, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", parsed(json)}});
    r.delayMs = delayMs;
    return r;
}
// Pending, with no approved amount, and with its ids partly numbers and partly text. The tests
// read the prefilled amount, the header line and the lease card from it, so a change here reaches
// several expectations.
const char* kPending = R"({"id":12,"status":"pending","requested_amount":"12500","tenant_id":34,"tenant":{"full_name":"Grace Achieng"},
    "lease":{"id":"55","property_id":"3","unit_id":9,"property_name":"Westlands Court","unit_label":"C7"}})";
} // namespace

TEST(RefundRequestPage, ActionsFollowTheStatusInAnyCase)
{
    // At most one action per status: review while pending, process once approved. Any other status
    // in the table, the empty one included, offers none.
    for (const auto& [status, actions] : {std::pair{"pending", QStringList{"review"}}, std::pair{"Pending", QStringList{"review"}},
                                          std::pair{"PENDING", QStringList{"review"}}, std::pair{"approved", QStringList{"process"}},
                                          std::pair{"Approved", QStringList{"process"}}, std::pair{"rejected", QStringList{}},
                                          std::pair{"paid", QStringList{}}, std::pair{"", QStringList{}}})
        EXPECT_EQ(AgentRefundRequestDetailsScreen::actionsFor(status), actions) << status;
}

TEST(RefundRequestPage, TheReviewSendsItsBodyOnceAndRefusesInvalidAmounts)
{
    Desk desk;
    desk.server.on("GET", "/api/agent/deposits/refund-requests/12", requestAnswer(kPending));
    // Slow on purpose, so the dialog can be caught busy with its buttons disabled.
    desk.server.on("PATCH", "/api/agent/deposits/refund-requests/12", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, parsed(R"({"success":true})"));
        r.delayMs = 150;
        return r;
    });
    PageWindow w("/agent/financials/deposit-refund-requests/12", 1280, 900, true);
    auto* page = w.put(new AgentRefundRequestDetailsScreen("12"));
    ASSERT_TRUE(spinUntil([&] { return page->request().has_value(); }));
    DepositsLedgerController* c = &DepositsLedgerController::registered();

    // Invalid amounts: one dialog each, nothing sent.
    for (const char* amount : {"abc", "0", "-5", "nan", "inf", "1e999", "", "0.0"}) {
        SCOPED_TRACE(amount);
        // Each amount gets a dialog of its own, closed again at the end of the round, so no text
        // or error carries over.
        auto* dialog = new RefundReviewDialog(c, *page->request(), w.window.get());
        fireAndForget([](FormDialog* d, QWidget* ctx) -> QCoro::Task<void> { co_await FormDialog::open(d, ctx); }(dialog, w.window.get()),
                      "test");
        // Typed as the agent types it: the field takes any text, the check answers it.
        dialog->amountField()->setText("");
        QTest::keyClicks(dialog->amountField()->lineEdit(), amount);
        // Confirms that the field did not filter the keys; otherwise the error below might be
        // about a different text than the one in the table.
        EXPECT_EQ(dialog->amountField()->text(), QString(amount));
        const int errors = desk.ui.count("error");
        dialog->approveButton()->click();
        spinFor(20);
        EXPECT_EQ(desk.ui.count("error"), errors + 1);
        EXPECT_EQ(desk.ui.shown.last().message, "Please enter a valid approved amount.");
        EXPECT_EQ(desk.ui.shown.last().title, "Invalid Amount");
        dialog->cancel();
        spinFor(20);
    }
    // Reads and reviews share this path, so a single PATCH from any of the rounds would have
    // raised the count above the page's own GET.
    EXPECT_EQ(desk.count("/api/agent/deposits/refund-requests/12"), 1) << "only the page's own read";

    // Approve: 12500 goes as "12500.0" with the trimmed notes, once for two presses.
    std::optional<QString> decision;
    // The decision stays empty until the dialog ends, which makes it usable as the end signal
    // further down. As with the export, the arguments are parameters and not captures, because the
    // coroutine outlives the lambda.
    fireAndForget([](DepositsLedgerController* ctl, QJsonObject r, QWidget* ctx, std::optional<QString>* out) -> QCoro::Task<void> {
        *out = co_await RefundReviewDialog::ask(ctl, r, ctx);
    }(c, *page->request(), w.window.get(), &decision), "test");
    RefundReviewDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = w.top<RefundReviewDialog>()) != nullptr; }));
    EXPECT_EQ(dialog->amountField()->text(), "12500");
    EXPECT_EQ(dialog->findChild<PlainLabel*>("reviewRequestedLine")->text(), "Requested Amount: KSh 12500");
    dialog->notesField()->setText("  Repainting  ");
    dialog->approveButton()->click();
    // The second press comes before the event loop has run, so the dialog must already refuse it
    // by itself; checking one PATCH at the end proves that it did.
    dialog->approveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return dialog->isBusy(); }));
    EXPECT_FALSE(dialog->approveButton()->isEnabled());
    EXPECT_FALSE(dialog->rejectButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return decision.has_value(); }));
    EXPECT_EQ(*decision, "approved");
    // Filtered by method, since the page's own read is recorded under the same path.
    const QList<RecordedRequest> patches = [&] {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : desk.server.requests())
            if (r.method == "PATCH")
                out << r;
        return out;
    }();
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(patches.first().jsonBody(), (QJsonObject{{"status", "approved"}, {"approved_amount", "12500.0"}, {"decision_notes", "Repainting"}}));

    // Reject with empty notes; a refusal keeps the dialog and what was typed.
    desk.server.on("PATCH", "/api/agent/deposits/refund-requests/12", FixtureResponse::json(409, parsed(R"({"message":"Not pending"})")));
    auto* again = new RefundReviewDialog(c, *page->request(), w.window.get());
    // Turns null if the dialog is destroyed, so its survival can be checked without touching a
    // deleted object.
    QPointer<RefundReviewDialog> guard(again);
    fireAndForget([](FormDialog* d, QWidget* ctx) -> QCoro::Task<void> { co_await FormDialog::open(d, ctx); }(again, w.window.get()), "test");
    again->amountField()->setText("abc");
    // Rejecting doesn't look at the amount: "abc" raises no error here, and the body sent has no
    // approved_amount. The empty notes are sent as an empty string, not left out.
    again->rejectButton()->click();
    ASSERT_TRUE(spinUntil([&] { return desk.ui.messages("error").contains("An error occurred while reviewing refund request: Not pending"); }));
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(again->amountField()->text(), "abc");
    EXPECT_TRUE(again->rejectButton()->isEnabled());
    EXPECT_EQ(desk.server.lastRequest().jsonBody(), (QJsonObject{{"status", "rejected"}, {"decision_notes", ""}}));
    again->cancel();
}

TEST(RefundRequestPage, RequestEightsPageNeverShowsRequestSeven)
{
    Desk desk;
    // Request 7 answers after 300 ms and request 8 after 100 ms, so the older request's answer
    // arrives once the page already shows 8.
    desk.server.on("GET", "/api/agent/deposits/refund-requests/7", requestAnswer(R"({"id":7,"status":"pending"})", 300));
    desk.server.on("GET", "/api/agent/deposits/refund-requests/8", requestAnswer(R"({"id":8,"status":"approved"})", 100));
    DepositsLedgerController& c = DepositsLedgerController::registered();
    fireAndForget(c.fetchRefundRequestDetails("7"), "test");
    ASSERT_TRUE(desk.server.waitForRequests(2));
    PageWindow w("/agent/financials/deposit-refund-requests/8", 1280, 900, true);
    auto* page = w.put(new AgentRefundRequestDetailsScreen("8"));
    bool sawSeven = false;
    // Looks at each rebuild, so request 7 is caught even if it were shown for a moment and then
    // replaced; checking the final state alone would miss that.
    QObject::connect(page, &AgentRefundRequestDetailsScreen::contentRebuilt, page, [&] {
        if (page->request() && page->request()->value("id").toInt() == 7)
            sawSeven = true;
    });
    ASSERT_TRUE(spinUntil([&] { return page->request().has_value(); }));
    // Outlasts the 300 ms delay, so the late answer for 7 has had time to come in before the
    // checks.
    spinFor(400);
    EXPECT_FALSE(sawSeven);
    ASSERT_TRUE(page->request());
    EXPECT_EQ(page->request()->value("id").toInt(), 8);
}

TEST(RefundRequestPage, ThePayoutInputsAndNoDialogWithoutATenant)
{
    struct Case {
        const char* json;
        VacateInput expected;
    };
    // The complete case: property, unit and lease come from the nested lease object, and ids given
    // as text, such as "55" and "3", become numbers.
    VacateInput full;
    full.tenantId = "34";
    full.tenantName = "Grace Achieng";
    full.propertyId = 3;
    full.propertyName = "Westlands Court";
    full.unitId = 9;
    full.unitLabel = "C7";
    full.leaseId = 55;
    full.refundRequestId = "12";
    full.approvedAmount = "10000";
    full.lockAllocation = true;
    // No tenant object, no lease object and no name: the lease id is taken from the top level of
    // the request, the name falls back to "Tenant", and everything else stays unset.
    VacateInput bare;
    bare.tenantId = "40";
    bare.tenantName = "Tenant";
    bare.leaseId = 77;
    bare.refundRequestId = "13";
    bare.lockAllocation = true;
    // Starts from the bare case. Names are trimmed and joined, " Ann " and "Otieno" giving "Ann
    // Otieno"; a property id that is no number is left unset and does not become 0; and unit_name
    // fills in when unit_label is missing.
    VacateInput odd = bare;
    odd.tenantId = "41";
    odd.tenantName = "Ann Otieno";
    odd.propertyId = std::nullopt;
    odd.unitLabel = "Unit 4";
    odd.leaseId = 78;
    odd.refundRequestId = "14";
    const Case cases[] = {
        {R"({"id":12,"status":"approved","approved_amount":10000,"tenant_id":34,"tenant":{"full_name":"Grace Achieng"},
             "lease":{"id":"55","property_id":"3","unit_id":9,"property_name":"Westlands Court","unit_label":"C7"}})", full},
        {R"({"id":"13","tenant_id":"40","lease_id":"77"})", bare},
        {R"({"id":14,"tenant_id":41,"first_name":" Ann ","last_name":"Otieno","lease_id":78,
             "lease":{"property_id":"three","unit_name":"Unit 4"}})", odd},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        const VacateInput in = AgentRefundRequestDetailsScreen::payoutInput(parsed(k.json));
        EXPECT_EQ(in.tenantId, k.expected.tenantId);
        EXPECT_EQ(in.tenantName, k.expected.tenantName);
        EXPECT_EQ(in.propertyId, k.expected.propertyId);
        EXPECT_EQ(in.propertyName, k.expected.propertyName);
        EXPECT_EQ(in.unitId, k.expected.unitId);
        EXPECT_EQ(in.unitLabel, k.expected.unitLabel);
        EXPECT_EQ(in.leaseId, k.expected.leaseId);
        EXPECT_EQ(in.refundRequestId, k.expected.refundRequestId);
        EXPECT_EQ(in.approvedAmount, k.expected.approvedAmount);
        EXPECT_TRUE(in.lockAllocation);
    }

    // Without a tenant id the dialog never opens.
    Desk desk;
    int opened = 0;
    // Replaces the real dialog with a counter that reports a completed payout. It refers to a
    // local variable, so it has to be removed before the test returns, which the last line does.
    VacateDialogOpener::install([&opened](VacateInput) -> QCoro::Task<bool> {
        ++opened;
        co_return true;
    });
    desk.server.on("GET", "/api/agent/deposits/refund-requests/15", requestAnswer(R"({"id":15,"status":"approved","approved_amount":100})"));
    PageWindow w("/agent/financials/deposit-refund-requests/15", 1280, 900, true);
    auto* page = w.put(new AgentRefundRequestDetailsScreen("15"));
    ASSERT_TRUE(spinUntil([&] { return page->request().has_value(); }));
    // Called directly, so the check for a tenant is tested in the method itself and not only in
    // whatever offers the action.
    runTask(page->processRefund());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(desk.ui.shown.last().message, "This refund request is not linked to a tenant.");
    EXPECT_EQ(desk.ui.shown.last().title, "Error");
    // With one, the payout opens and the request is read again after it.
    desk.server.on("GET", "/api/agent/deposits/refund-requests/15",
                   requestAnswer(R"({"id":15,"status":"approved","approved_amount":100,"tenant_id":34})"));
    // The page still holds the row without a tenant, so it must read the changed answer before the
    // payout is tried again. The baseline is taken after this read.
    runTask(page->reload());
    const int reads = desk.count("/api/agent/deposits/refund-requests/15");
    runTask(page->processRefund());
    EXPECT_EQ(opened, 1);
    // The opener answered true, so one more read follows to show the request as it stands after
    // the payout.
    ASSERT_TRUE(spinUntil([&] { return desk.count("/api/agent/deposits/refund-requests/15") == reads + 1; }));
    VacateDialogOpener::install({});
}

TEST(RefundRequestPage, TheHeaderAndCardsShowWhatThereIs)
{
    Desk desk;
    desk.server.on("GET", "/api/agent/deposits/refund-requests/12", requestAnswer(kPending));
    PageWindow w("/agent/financials/deposit-refund-requests/12", 1280, 900, true);
    auto* page = w.put(new AgentRefundRequestDetailsScreen("12"));
    ASSERT_TRUE(spinUntil([&] { return page->content() != nullptr; }));
    EXPECT_EQ(page->findChild<PlainLabel*>("refundHeaderLine")->text(), "Pending | Grace Achieng | Westlands Court");
    EXPECT_EQ(page->findChild<PlainLabel*>("refundRequestedAmount")->text(), "KSh 12,500.00");
    // Null means the label was never built, as this request has no approved amount; a label
    // showing zero would fail here.
    EXPECT_EQ(page->findChild<PlainLabel*>("refundApprovedAmount"), nullptr);
    EXPECT_NE(page->findChild<QWidget*>("refundLeaseCard"), nullptr);
    EXPECT_EQ(page->findChild<PlainLabel*>("row_Reason"), nullptr) << "rows only for present values";
    // A name on the request itself is used and trimmed. Blank parts are skipped, so a first name
    // of one space leaves just "Otieno" without a gap.
    EXPECT_EQ(DepositsText::tenantFullName(parsed(R"({"tenant_full_name":" Own "})")), "Own");
    EXPECT_EQ(DepositsText::tenantFullName(parsed(R"({"first_name":" ","last_name":"Otieno"})")), "Otieno");
    EXPECT_EQ(DepositsText::tenantFullName(parsed(R"({})")), "N/A");
    EXPECT_EQ(DepositsText::detailsDay(QJsonValue("not a date")), "N/A");
    // The text sent with a review has at least one decimal and no needless second one: 12500 gives
    // "12500.0", 1250050 cents give "12500.5" and 1250025 cents give "12500.25".
    EXPECT_EQ(DepositsText::reviewAmountText(Money::fromWhole(12500)), "12500.0");
    EXPECT_EQ(DepositsText::reviewAmountText(Money::fromCents(1250025)), "12500.25");
    EXPECT_EQ(DepositsText::reviewAmountText(Money::fromCents(1250050)), "12500.5");
    EXPECT_EQ(DepositsText::reviewAmountText(Money::fromCents(-150)), "-1.5");

    // An empty id sends nothing and reads as not found.
    const int before = desk.server.requestCount();
    auto* none = w.put(new AgentRefundRequestDetailsScreen(QString()));
    spinFor(30);
    EXPECT_EQ(none->scaffold()->body(), DetailPageScaffold::Body::NotFound);
    EXPECT_EQ(desk.server.requestCount(), before);
}
