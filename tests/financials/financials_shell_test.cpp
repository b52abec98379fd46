/*
 * Checks the financials area: how a location picks its section, hosted page and panel, how the tab
 * strip labels and navigates, and how a bare or missing location is resolved. The mapping is
 * tested as plain functions on a route match, and the widgets in a shown window with a router,
 * registered services and a fixture server. The tabs only change the router's location; the
 * highlighted tab comes from the section the widget was built for. Router root, registry and
 * default base URL are process-wide, so the tests set them before building a page and clean up
 * afterwards.
 */
#include "app/feature_modules.h"
#include "app/page_factory.h"
#include "banking/api/agent_banking_api_service.h"
#include "banking/controllers/banking_controller.h"
#include "banking/screens/banking_screen.h"
#include "financials/screens/financials.h"
#include "financials/screens/financials_tabs.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_answers.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using Params = QMap<QString, QString>;

// One location with what it must lead to. The type is empty where a message is shown instead of a
// page, and that message is then in text.
struct ShellCase {
    const char* location;
    int index;
    const char* type;
    Params params;
    bool panel;
    const char* text = "";
};

// A shown window of a given width holding one financials page, with a router
// at the page's location.
struct ShellWindow {
    // Declared first because members are built in this order and the base URL override takes the
    // server.
    FixtureHttpServer server;
    // The sections build their own clients from the default base URL.
    DefaultBaseUrlAt backEnd{server};
    RecordingUiBridge ui;
    DialogWindow window;
    RouterDelegate router;
    QPointer<Financials> page;
    // Everything a hosted page may look up while it is being built, from router root to services,
    // is in place before the page is created.
    ShellWindow(const QString& location, int width) : window(QSize(width, 800)), router(location)
    {
        RouterDelegate::setRoot(&router);
        // An empty list answers whatever a section asks for, so pages load without data and
        // without errors.
        server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"data":[]})")); });
        Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // Registered lazily: the controller is made when a page first asks for it, so sections
        // that do not need it do not create it.
        Registry::instance().lazyPut<BankingController>();
        auto* col = new QVBoxLayout(window.window.get());
        col->setContentsMargins(0, 0, 0, 0);
        page = new Financials(PageFactory::contextFor(location));
        col->addWidget(page);
        spinFor(10);
    }
    // Deletes the page before taking away the router root and the registry entries it may still
    // use. The router and server members outlive this body.
    ~ShellWindow()
    {
        delete page;
        RouterDelegate::setRoot(nullptr);
        Registry::instance().reset();
    }
    // Waits until the layout has passed the new width on to the page, since tab labels and
    // visibility depend on it. A timeout is not reported here and would show up in the caller's
    // checks.
    void resize(int width)
    {
        window.window->resize(width, 800);
        spinUntil([&] { return page->width() == width; });
    }
};

} // namespace

TEST(Financials, LocationsGiveTheirSectionPageAndPanel)
{
    // Unknown locations fall back to section 0, but in a panel, unlike the real overview route:
    // compare "overviews" with "overview". Extra segments after a known route are ignored. A
    // payment run ID must be a whole number that fits: "abc", "4.5" and 99999999999, which is
    // beyond a 32-bit int, give the message and keep section 4. Other IDs are passed on as text,
    // so "r%201" stays encoded. Both forms of the deposits routes lead to section 7.
    const ShellCase cases[] = {
        {"/agent/financials", 0, "FinancialsOverviewScreen", {}, true},
        {"/agent/financials/overview", 0, "FinancialsOverviewScreen", {}, false},
        {"/agent/financials/overviews", 0, "FinancialsOverviewScreen", {}, true},
        {"/agent/financials/overview/more", 0, "FinancialsOverviewScreen", {}, false},
        {"/agent/financials/banking", 1, "BankingScreen", {}, true},
        {"/agent/financials/banking/reconciliation", 1, "BankingScreen", {}, true},
        {"/agent/financials/banking/anything/else", 1, "BankingScreen", {}, true},
        {"/agent/financials/cash", 2, "CashLedgerScreen", {}, true},
        // A trailing "/" is dropped, and a section is its route's segments, not a text prefix.
        {"/agent/financials/cash/", 2, "CashLedgerScreen", {}, true},
        {"/agent/financials/cash/c-7", 2, "CashDetailsScreen", {{"cashId", "c-7"}}, true},
        {"/agent/financials/cash/c-7/more", 2, "CashDetailsScreen", {{"cashId", "c-7"}}, true},
        {"/agent/financials/cashbook", 0, "FinancialsOverviewScreen", {}, true},
        {"/agent/financials/tenant-payments", 3, "TenantPaymentsScreen", {{"section", "0"}}, false},
        {"/agent/financials/tenant-payments/unreconciled", 3, "TenantPaymentsScreen", {{"section", "1"}}, false},
        {"/agent/financials/tenant-payments/other", 3, "TenantPaymentsScreen", {{"section", "0"}}, false},
        {"/agent/financials/landlord-settlements", 4, "LandlordSettlementsScreen", {{"tab", "0"}, {"hosted", "true"}},
         true},
        {"/agent/financials/landlord-settlements/downloads", 4, "LandlordSettlementDownloadsScreen", {}, true},
        {"/agent/financials/landlord-settlements/downloads/42", 4, "PaymentRunDetailsScreen", {{"paymentRunId", "42"}},
         true},
        {"/agent/financials/landlord-settlements/downloads/abc", 4, "", {}, true, "Invalid payment run ID"},
        {"/agent/financials/landlord-settlements/downloads/4.5", 4, "", {}, true, "Invalid payment run ID"},
        {"/agent/financials/landlord-settlements/downloads/99999999999", 4, "", {}, true, "Invalid payment run ID"},
        {"/agent/financials/landlord-settlements/downloads/", 4, "LandlordSettlementDownloadsScreen", {}, true},
        {"/agent/financials/agent-commissions", 5, "AgentCommissionsScreen", {}, false},
        {"/agent/financials/expenses", 6, "ExpensesScreen", {{"tab", "0"}}, true},
        {"/agent/financials/expenses/overview", 6, "ExpensesScreen", {{"tab", "0"}}, true},
        {"/agent/financials/expenses/general", 6, "ExpensesScreen", {{"tab", "1"}}, true},
        {"/agent/financials/expenses/general/e9", 6, "ExpenseDetailsScreen", {{"expenseId", "e9"}}, true},
        {"/agent/financials/expenses/other", 6, "ExpensesScreen", {{"tab", "0"}}, true},
        {"/agent/financials/deposits-ledger", 7, "DepositsLedgerScreen", {{"position", "0"}, {"hosted", "true"}}, true},
        {"/agent/financials/deposits-ledger/transactions/9", 7, "DepositsLedgerScreen",
         {{"position", "0"}, {"hosted", "true"}}, true},
        {"/agent/financials/deposits-ledger/refund-requests/3", 7, "DepositsLedgerScreen",
         {{"position", "0"}, {"hosted", "true"}}, true},
        {"/agent/financials/deposit-transactions", 7, "DepositTransactionsScreen", {{"position", "1"}, {"hosted", "true"}},
         true},
        {"/agent/financials/deposit-transactions/5", 7, "AgentTransactionDetailsScreen", {{"transactionId", "5"}}, true},
        {"/agent/financials/deposit-refund-requests", 7, "DepositRefundRequestsScreen",
         {{"position", "2"}, {"hosted", "true"}}, true},
        {"/agent/financials/deposit-refund-requests/r%201", 7, "AgentRefundRequestDetailsScreen",
         {{"refundRequestId", "r%201"}}, true},
        {"/agent/financials/unknown", 0, "FinancialsOverviewScreen", {}, true},
    };
    for (const ShellCase& c : cases) {
        // What the area receives: its own route's match among the routes it hosts.
        const RouteMatch route = AppPages::match(c.location);
        // Fatal, because the hosted match below only makes sense for a route that belongs to this
        // area.
        ASSERT_EQ(route.page(), QString("Financials")) << c.location;
        const RouteMatch hosted = route.hosted();
        const int index = Financials::_indexForLocation(hosted);
        EXPECT_EQ(index, c.index) << c.location;
        // The content is chosen within the section found above, so index and content must come
        // from the same hosted match.
        const FinancialsContent content = Financials::_contentForLocation(hosted, index);
        EXPECT_EQ(content.type, QString(c.type)) << c.location;
        EXPECT_EQ(content.params, c.params) << c.location;
        EXPECT_EQ(content.text, QString(c.text)) << c.location;
        EXPECT_EQ(Financials::inPanel(hosted), c.panel) << c.location;
    }
}

TEST(Financials, HostedPagesComeFromTheBuilderTableOrShowTheirPlaceholder)
{
    ShellWindow w("/agent/financials/banking/banks", 1280);
    EXPECT_NE(qobject_cast<BankingScreen*>(w.page->content()), nullptr);
    ASSERT_NE(w.page->panel(), nullptr);
    // The page must sit inside the panel, not merely exist beside it.
    EXPECT_TRUE(w.page->panel()->isAncestorOf(w.page->content()));

    // A page type the builder table cannot make shows its placeholder.
    PageContext noBuilders = PageFactory::contextFor("/agent/financials/deposit-transactions/5");
    // Without a build function the page type is still known, so the placeholder carries that type
    // as its object name.
    noBuilders.buildPage = nullptr;
    Financials unbuilt(noBuilders);
    EXPECT_EQ(unbuilt.content()->objectName(), QString("AgentTransactionDetailsScreen"));
    EXPECT_TRUE(unbuilt.content()->property("placeholderPage").toBool());

    // An invalid ID changes only the content: the section index and the panel stay as for a valid
    // one.
    Financials invalid(PageFactory::contextFor("/agent/financials/landlord-settlements/downloads/abc"));
    EXPECT_EQ(invalid.index(), 4);
    ASSERT_NE(invalid.panel(), nullptr);
    auto* text = invalid.content()->findChild<QLabel*>("pageText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QString("Invalid payment run ID"));

    // Tenant payments is one of the sections shown without a panel, so panel() is null and callers
    // have to check it.
    Financials payments(PageFactory::contextFor("/agent/financials/tenant-payments/other"));
    EXPECT_EQ(payments.panel(), nullptr);
    EXPECT_EQ(payments.index(), 3);
}

TEST(Financials, NoLocationShowsTheLastHistoryEntryOrTheBankingTransactions)
{
    PageContext none = PageFactory::contextFor("/agent/financials");
    // An empty location is what makes the page look elsewhere: first at the router's current
    // location, then at its fixed fallback.
    none.location.clear();
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"data":[]})")); });
    DefaultBaseUrlAt backEnd(server);
    {
        // The inner scope ends this page and router before the second half, which needs a state
        // with no root router.
        RouterDelegate router("/agent/financials/cash/3");
        RouterDelegate::setRoot(&router);
        Financials page(none);
        EXPECT_EQ(page.location(), QString("/agent/financials/cash/3"));
        EXPECT_EQ(page.index(), 2);
        RouterDelegate::setRoot(nullptr);
    }
    // The cash section's loads (tenants, properties, the ledger) left while it lived: they
    // are in before the test ends, not sent while the next one runs.
    EXPECT_TRUE(server.waitForRequests(3));
    // Needed only from here on, because the fallback location opens the banking page and the cash
    // page above does not use them.
    Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
    Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
    Registry::instance().lazyPut<BankingController>();
    // With no root router there is no history to read, so the page takes its fallback location,
    // which lies in section 1.
    Financials page(none);
    EXPECT_EQ(page.location(), QString(Financials::kFallbackLocation));
    EXPECT_EQ(page.index(), 1);
    EXPECT_NE(qobject_cast<BankingScreen*>(page.content()), nullptr);
    Registry::instance().reset();
}

TEST(FinancialsTabs, LabelsAreCutToTheWindowWidth)
{
    // Two widths divide the cases. Below 330 a label keeps five characters, from 330 to 359 seven,
    // and from 360 it is shown whole. "Settle" has six, so it is cut at 329 and whole at 330.
    // "Cash" and "Comms" fit in five and are never cut.
    const std::pair<double, QStringList> cases[] = {
        {329, {"Overv...", "Banki...", "Cash", "Payme...", "Settl...", "Comms", "Expen...", "Depos..."}},
        {330, {"Overvie...", "Banking", "Cash", "Payment...", "Settle", "Comms", "Expense...", "Deposit..."}},
        {340, {"Overvie...", "Banking", "Cash", "Payment...", "Settle", "Comms", "Expense...", "Deposit..."}},
        {359, {"Overvie...", "Banking", "Cash", "Payment...", "Settle", "Comms", "Expense...", "Deposit..."}},
        {360, {"Overview", "Banking", "Cash", "Payments", "Settle", "Comms", "Expenses", "Deposits"}},
    };
    for (const auto& [width, labels] : cases) {
        QStringList got;
        for (int i = 0; i < FinancialsTabs::kSections; ++i)
            got << FinancialsTabs::shortLabel(FinancialsTabs::labelForIndex(i), width);
        EXPECT_EQ(got, labels) << width;
    }
    ShellWindow w("/agent/financials/cash", 340);
    // The tabs must be visible at this width, or the label checks below would say nothing about
    // what the user sees.
    ASSERT_TRUE(w.page->tabs()->isVisible());
    EXPECT_EQ(w.page->tabs()->height(), FinancialsTabs::kHeight);
    EXPECT_EQ(w.page->tabs()->labels()[3], QString("Payment..."));
    EXPECT_EQ(w.page->tabs()->labels()[4], QString("Settle"));
    EXPECT_TRUE(w.page->tabs()->button(2)->isChecked());
    // Screen readers get the full label even while the visible text is cut to "Payment...".
    EXPECT_EQ(w.page->tabs()->button(3)->accessibleName(), QString("Payments"));
    // Crosses the lower limit from 340 to 329, which shows that labels are worked out again on a
    // resize and not only when the tabs are built.
    w.resize(329);
    EXPECT_EQ(w.page->tabs()->labels()[0], QString("Overv..."));
}

TEST(FinancialsTabs, DestinationsNavigateToTheirSectionRoutes)
{
    // Listed by tab index. Banking and Expenses lead to a subpage of their section, the others to
    // the section's own route or overview.
    const char* routes[] = {"/agent/financials/overview",        "/agent/financials/banking/transactions",
                            "/agent/financials/cash",            "/agent/financials/tenant-payments",
                            "/agent/financials/landlord-settlements", "/agent/financials/agent-commissions",
                            "/agent/financials/expenses/overview",    "/agent/financials/deposits-ledger"};
    // Declared before the tabs, so it is destroyed after them.
    RouterDelegate router("/agent/financials/cash");
    RouterDelegate::setRoot(&router);
    // Built for section 2, whose button must stay the only checked one whichever tab is clicked.
    FinancialsTabs tabs(2);
    for (int i = 0; i < FinancialsTabs::kSections; ++i) {
        tabs.button(i)->click();
        EXPECT_EQ(router.currentLocation(), QString(routes[i])) << i;
        EXPECT_EQ(tabs.button(i)->isChecked(), i == 2) << "the highlight follows the location, not the click";
    }
    // An index outside the eight sections leads to the overview instead of being ignored.
    tabs._navigateToTab(9);
    EXPECT_EQ(router.currentLocation(), QString("/agent/financials/overview"));
    tabs._navigateToTab(-1);
    // The router is already at the overview from the call with 9, so the result for -1 is checked
    // on the lookup itself.
    EXPECT_EQ(FinancialsTabs::routeForIndex(-1), QString("/agent/financials/overview"));
    RouterDelegate::setRoot(nullptr);
}

TEST(FinancialsTabs, ShownOnlyBelowDesktopWidthsWithTheCurrentSection)
{
    ShellWindow w("/agent/financials/banking/accounts", 1100);
    // Hidden, not absent: the strip exists at desktop widths too and only its visibility follows
    // the width.
    EXPECT_FALSE(w.page->tabs()->isVisible());
    w.resize(900);
    // The page may react to the new width a little later, so visibility is awaited, not read at
    // once.
    ASSERT_TRUE(spinUntil([&] { return w.page->tabs()->isVisible(); }));
    EXPECT_TRUE(w.page->tabs()->button(1)->isChecked());
    EXPECT_EQ(w.page->tabs()->labels()[0], QString("Overview"));
    // Shown at 900 and hidden again at 1025, so the switch lies between them and works in both
    // directions.
    w.resize(1025);
    EXPECT_TRUE(spinUntil([&] { return !w.page->tabs()->isVisible(); }));
}

TEST(Financials, BareRouteMovesOnToTheOverviewInPlaceOfItsHistoryEntry)
{
    ShellWindow w("/agent/financials/cash", 1280);
    // Adds the bare route on top of the cash entry, giving the history that the page then has to
    // correct.
    w.router.toNamed("/agent/financials");
    // Built by hand for the bare route, because this window does not create pages from router
    // changes.
    Financials* bare = new Financials(PageFactory::contextFor("/agent/financials"));
    w.window.window->layout()->addWidget(bare);
    // The overview is already shown under the bare route, before the location has moved on.
    EXPECT_EQ(bare->content()->objectName(), QString("FinancialsOverviewScreen"));
    EXPECT_NE(bare->panel(), nullptr);
    // The move comes from the event loop after the page is built, so it has to be awaited.
    ASSERT_TRUE(spinUntil([&] { return w.router.currentLocation() == QString("/agent/financials/overview"); }));
    // Two entries, not three: the bare one was replaced. If it stayed, going back from the
    // overview would reach it and be sent forward again, and the cash page could not be reached
    // that way.
    EXPECT_EQ(w.router.history(), (QStringList{"/agent/financials/cash", "/agent/financials/overview"}));
    // Deleted here, while the window's router and registry entries still exist.
    delete bare;
}
