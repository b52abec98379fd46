/*
 * Drives the banking screens, dialogs, table models and painted cards through Qt widgets and
 * checks both what they show and what they send. Tests that need a server build a ScreenFixture,
 * which runs an HTTP server with canned answers, registers services aimed at it and hands out the
 * controller found in the shared registry. Loads finish on the event loop, so a test acts, spins
 * until a request or a widget state appears, and then reads the recorded requests or the widgets
 * by object name. Other tests build records straight from JSON and inspect the resulting model,
 * dialog or card. The registry and the root router are global, so tests that set them also put
 * them back before their locals go.
 */
#include "app/feature_modules.h"
#include "app/page_factory.h"
#include "app/router_outlet.h"
#include "banking/api/cash_api_service.h"
#include "banking/controllers/banking_controller.h"
#include "banking/screens/bank_account_dialogs.h"
#include "banking/screens/bank_accounts_section.h"
#include "banking/screens/balance_adjustment_dialog.h"
#include "banking/screens/bank_transaction_filters_dialog.h"
#include "banking/screens/bank_transactions_section.h"
#include "banking/screens/cash_details_screen.h"
#include "banking/screens/banking_cards.h"
#include "banking/screens/banking_format.h"
#include "banking/screens/banking_screen.h"
#include "banking/screens/banks_section.h"
#include "banking/screens/reconciliation_section.h"
#include "banking/screens/view_bank_transaction_details_dialog.h"
#include "financials/screens/financials.h"
#include "foundation/i18n/translations.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_answers.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/forms/filter_dialog.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/busy_button.h"
#include "support/language_for_test.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Turns a JSON literal into an object. Text that fails to parse, or whose top level is not an
// object, comes back as an empty object without any error, so a typo in a literal shows up as
// absent fields in a later check.
QJsonObject screenJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Gives a test its own server, UI recorder, window and controller. The destructor body runs before
// the members are destroyed, so the registry is emptied while the server and window still exist.
// The members then go in reverse order: window, recorder, server. Widgets parented to the window
// therefore outlive the registry reset unless the test deletes them first.
struct ScreenFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    DialogWindow window;
    // Borrowed from the registry and not deleted here; it must not be used once the registry has
    // been reset.
    BankingController* c = nullptr;
    explicit ScreenFixture(QSize size = QSize(1280, 800)) : window(size)
    {
        // Answers requests that have no answer of their own, by path and without looking at the
        // method. The suffix checks come first, then the exact paths, and anything left gets
        // status 200 with an empty list. A test that needs rows or an error registers its own
        // answer with server.on before the widget asks.
        server.setFallback([](const RecordedRequest& r) {
            if (r.path.endsWith("/balances"))
                return FixtureResponse::json(200, QByteArray(R"({"data":{"balances":[],"pagination":{"total_pages":1}}})"));
            if (r.path.endsWith("/reconciliation"))
                return FixtureResponse::json(200, QByteArray(R"({"data":{"reconciliations":[]}})"));
            if (r.path.endsWith("/overview"))
                return FixtureResponse::json(200, QByteArray(R"({"data":{}})"));
            // The dropdown and the paged bank list share one path and differ only by the query
            // key, so both conditions are needed. The three entries cover a numeric id, an id sent
            // as text and an entry with neither a usable id nor a name. The pickers are expected
            // to keep the first two, which is why tests wait for a count of 2, or 3 with an "all"
            // row.
            if (r.path == "/api/agent/banking/banks" && r.queryValue("forDropdown") == "true")
                return FixtureResponse::json(200, QByteArray(R"({"data":[{"id":1,"name":"KCB"},{"id":"2","name":"Equity"},{"id":"x"}]})"));
            if (r.path == "/api/agent/banking/banks/1/accounts")
                return FixtureResponse::json(200, QByteArray(R"({"data":[{"id":11,"name":"KCB Ops"}]})"));
            if (r.path == "/api/agent/banking/banks/2/accounts")
                return FixtureResponse::json(200, QByteArray(R"({"data":[{"id":21,"name":"Equity Rent"}]})"));
            return FixtureResponse::json(200, QByteArray(R"({"data":[]})"));
        });
        // Both services go into the registry before the controller is looked up, so whatever it
        // resolves while being built already points at this fixture's server.
        Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<BankingController>();
        c = &Registry::instance().find<BankingController>();
    }
    // The registry is one instance for the whole process. Emptying it here lets tests that build a
    // fixture per loop pass start again with services bound to the new server's address.
    ~ScreenFixture() { Registry::instance().reset(); }
    // Returns the newest request with this method and exact path, walking the record backwards
    // over a local copy so that both iterators belong to the same list. When nothing matches it
    // returns a default request, so the caller's comparison fails on empty contents; use count
    // when absence itself is the question.
    RecordedRequest last(const QString& method, const QString& path) const
    {
        const auto all = server.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->method == method && it->path == path)
                return *it;
        return {};
    }
    // Adds one for each matching request, the comparison being 0 or 1. The path is compared
    // without its query, so the bank dropdown and the paged bank list are counted together.
    int count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }
};

// One row of the location table: where the router points and how wide the page is, followed by the
// expected section index, title, app bar visibility and floating add button visibility.
struct LocationCase {
    const char* location;
    int width;
    int index;
    const char* title;
    bool appBar;
    bool add;
};

TEST(BankingScreen, SectionTitleDrawerAndAddButtonFollowLocationAndWidth)
{
    // The width pairs sit on the breakpoint: at 1024 the app bar shows and at 1025 it does not.
    // The path rows check that sections match by whole segment: "banks/4" still means section 1,
    // while "banksXYZ" falls back to section 0. Transactions has no add button even when narrow,
    // so the add column differs from the app bar column there.
    const LocationCase cases[] = {
        {"/agent/financials/banking", 1024, 0, "Bank Transactions", true, false},
        {"/agent/financials/banking/transactions", 1025, 0, "Bank Transactions", false, false},
        {"/agent/financials/banking/banksXYZ", 1024, 0, "Bank Transactions", true, false},
        {"/agent/financials/banking/banks/4", 1024, 1, "Banks", true, true},
        {"/agent/financials/banking/banks", 1025, 1, "Banks", false, false},
        {"/agent/financials/banking/accounts/7", 1024, 2, "Bank Accounts", true, true},
        {"/agent/financials/banking/reconciliation", 1024, 3, "Bank Reconciliation", true, true},
        {"/agent/financials/banking/reconciliation", 1025, 3, "Bank Reconciliation", false, false},
        {"/agent/financials/bankingother", 500, 0, "Bank Transactions", true, false},
    };
    for (const auto& c : cases) {
        ScreenFixture f(QSize(c.width, 800));
        // The section of the banking page's own hosted routes.
        const int index = BankingScreen::_indexForLocation(AppPages::match(c.location).hosted().hosted());
        auto* page = new BankingScreen(index, f.window.window.get());
        // The page is sized explicitly to the width of the case, since it is the page's own width
        // that the checks on the app bar and buttons vary.
        page->resize(c.width, 780);
        page->show();
        spinFor(10);
        SCOPED_TRACE(std::string(c.location) + " @" + std::to_string(c.width));
        EXPECT_EQ(page->currentIndex(), c.index);
        EXPECT_EQ(page->stack()->currentIndex(), c.index);
        EXPECT_EQ(page->appBar()->isVisible(), c.appBar);
        EXPECT_EQ(page->addButton()->isVisible(), c.add);
        EXPECT_EQ(page->findChild<QLabel*>("bankingTitle")->text(), QString(c.title));
        // The floating "+" stands in for the header's add button on narrow windows.
        if (c.index == 1) {
            // Visibility is asked relative to the section's own page, so the answer reflects the
            // button's own state and not whether the surrounding window is on screen. At 1024 the
            // header button must be hidden and at 1025 shown, the reverse of the app bar.
            EXPECT_EQ(page->banks()->page()->primaryButton()->isVisibleTo(page->banks()->page()), !c.appBar);
            EXPECT_TRUE(page->banks()->page()->findChild<QLabel*>("listTitle")->isVisibleTo(page->banks()->page()));
        }
        // Only the row with width 500 gets here. Below 600 the transactions list drops its own
        // title, while the banks list above keeps its title at both tested widths.
        if (c.width < 600) {
            EXPECT_FALSE(page->transactions()->page()->findChild<QLabel*>("listTitle")->isVisibleTo(page->transactions()));
        }
        // Deleted inside the loop, before the fixture of this pass ends and empties the registry.
        delete page;
    }
}

TEST(BankingScreen, EveryListLoadsOnFirstDisplayAndDrawerTapsLoadOnlyEmptyLists)
{
    // At 900 wide the page opens on section 1, yet the lists of the other three sections must load
    // as well. The fixture answers with no rows, so the reconciliation list is still empty when
    // its section is chosen, and that choice has to send a second request.
    ScreenFixture f(QSize(900, 800));
    RouterDelegate router(QStringLiteral("/agent/financials/banking/banks"));
    RouterDelegate::setRoot(&router);
    auto* page = new BankingScreen(1, f.window.window.get());
    page->resize(900, 780);
    page->show();
    ASSERT_TRUE(spinUntil([&] {
        // The bank path is checked with "at least one" because the dropdown uses it too, while the
        // other three paths must have been asked exactly once.
        return f.count("GET", "/api/agent/banking/balances") == 1 && f.count("GET", "/api/agent/banking/banks") >= 1 &&
               f.count("GET", "/api/agent/banking/accounts") == 1 && f.count("GET", "/api/agent/banking/reconciliation") == 1;
    }));
    // The first load has to end before the section is chosen, so that the second request can be
    // put down to the tap on an empty list and not to a load still under way.
    spinUntil([&] { return !f.c->reconciliationList()->state()->isLoading(); });
    page->chooseSection(3);
    EXPECT_EQ(router.currentLocation(), QString("/agent/financials/banking/reconciliation"));
    ASSERT_TRUE(spinUntil([&] { return f.count("GET", "/api/agent/banking/reconciliation") == 2; }));
    // The router is a local, so the global pointer to it is cleared before it goes out of scope.
    RouterDelegate::setRoot(nullptr);
    delete page;
}

// Switching sections keeps the page: the same area, the same sections with
// their rows and input; only a location of another page makes one anew.
TEST(BankingScreen, ASectionSwitchKeepsThePageAndEverySection)
{
    ScreenFixture f(QSize(1280, 800));
    RouterDelegate router(QStringLiteral("/agent/financials/banking/transactions"));
    RouterDelegate::setRoot(&router);
    auto* outlet = new RouterOutlet(&router, f.window.window.get());
    outlet->resize(1200, 760);
    outlet->show();
    // These are QPointers because they turn null when the object is destroyed. That is how the
    // loop notices a page rebuilt behind its back, and how the end of the test sees the old area
    // go.
    QPointer<Financials> area = qobject_cast<Financials*>(outlet->currentPage());
    ASSERT_TRUE(area);
    QPointer<BankingScreen> banking = qobject_cast<BankingScreen*>(area->content());
    ASSERT_TRUE(banking);
    QPointer<BankTransactionsSection> transactions = banking->transactions();
    auto* search = banking->banks()->findChild<QLineEdit*>();
    if (search)
        search->setText("KCB");
    // The pairs deduce to the same type, const char* with int, so they can form one braced list.
    // The walk ends on section 0, where it began, so coming back to a section is covered along
    // with leaving it.
    for (const auto& [location, index] : {std::pair{"/agent/financials/banking/banks", 1}, std::pair{"/agent/financials/banking/reconciliation", 3},
                                          std::pair{"/agent/financials/banking/transactions", 0}}) {
        SCOPED_TRACE(location);
        router.toNamed(QString(location));
        spinFor(20);
        // Asserted before the pointers are used: if any of the three objects had been replaced,
        // the following lines would dereference null.
        ASSERT_TRUE(area && banking && transactions);
        EXPECT_EQ(outlet->currentPage(), area.data());
        EXPECT_EQ(banking->currentIndex(), index);
        EXPECT_EQ(banking->stack()->currentIndex(), index);
        EXPECT_EQ(area->location(), QString(location));
        EXPECT_EQ(banking->findChild<QLabel*>("bankingTitle")->text(), BankingScreen::titleForIndex(index));
    }
    // The text typed before the three switches must still be there, which shows the field kept its
    // state and was not filled anew.
    if (search) {
        EXPECT_EQ(search->text(), QString("KCB"));
    }
    // A section drawer left open goes once another section is shown.
    banking->openDrawer();
    // The drawer is searched for from the window, not the page, both here and when waiting for it
    // to disappear.
    ASSERT_TRUE(spinUntil([&] { return f.window.window->findChild<QWidget*>("bankingDrawer") != nullptr; }));
    router.toNamed(QStringLiteral("/agent/financials/banking/accounts"));
    EXPECT_TRUE(spinUntil([&] { return f.window.window->findChild<QWidget*>("bankingDrawer") == nullptr; }));
    EXPECT_EQ(banking->currentIndex(), 2);
    // Another page of the area is made anew; its ledger asks the fixture.
    Registry::instance().put(new CashApiService(HttpHelper(f.server.baseUrl())));
    router.toNamed(QStringLiteral("/agent/financials/cash"));
    // Waits for the old area to be destroyed instead of checking at once, so a deferred deletion
    // passes too. The next line then confirms that a Financials page stands in its place.
    ASSERT_TRUE(spinUntil([&] { return !area; }));
    EXPECT_NE(qobject_cast<Financials*>(outlet->currentPage()), nullptr);
    RouterDelegate::setRoot(nullptr);
    // The outlet was given the address of the local router, while its parent window belongs to the
    // fixture, which is destroyed later than the router. Deleting it here keeps it from outliving
    // the router it refers to.
    delete outlet;
}

TEST(BankingScreen, TheDrawerListsTheFourSectionsAndATapNavigates)
{
    ScreenFixture f(QSize(900, 800));
    RouterDelegate router(QStringLiteral("/agent/financials/banking/transactions"));
    RouterDelegate::setRoot(&router);
    auto* page = new BankingScreen(0, f.window.window.get());
    page->resize(900, 780);
    page->show();
    spinFor(10);
    EXPECT_EQ(page->menuButton()->accessibleName(), QString("Sections"));
    page->menuButton()->click();
    QWidget* drawer = nullptr;
    // The search result is stored and tested in one expression, so the pointer is set for the
    // lines below as soon as the drawer appears. Its buttons are found by the names
    // bankingSection0 to bankingSection3, and those numbers are the section indexes.
    ASSERT_TRUE(spinUntil([&] { return (drawer = f.window.window->findChild<QWidget*>("bankingDrawer")) != nullptr; }));
    QStringList labels;
    for (int i = 0; i < 4; ++i)
        labels << drawer->findChild<QPushButton*>(QString("bankingSection%1").arg(i))->text();
    EXPECT_EQ(labels, (QStringList{"Transactions", "Banks", "Bank Accounts", "Reconciliation"}));
    EXPECT_TRUE(drawer->findChild<QPushButton*>("bankingSection0")->isChecked());
    drawer->findChild<QPushButton*>("bankingSection1")->click();
    // The drawer slides away before the section opens.
    EXPECT_TRUE(spinUntil([&] { return router.currentLocation() == QString("/agent/financials/banking/banks"); }));
    RouterDelegate::setRoot(nullptr);
    delete page;
}

TEST(BankingScreen, FinancialsShowsBankingForItsLocationsAndPlaceholdersElsewhere)
{
    // Pairs a location with the class name of the page shown for it. A trailing slash after "cash"
    // still gives the ledger and a further segment gives the details, but "cashbook" must not
    // count as "cash". Locations without a page of their own fall back to the financials overview.
    const std::pair<const char*, const char*> cases[] = {
        {"/agent/financials/banking/accounts", "BankingScreen"},
        {"/agent/financials/cash", "CashLedgerScreen"},
        {"/agent/financials/cash/", "CashLedgerScreen"},
        {"/agent/financials/cash/12", "CashDetailsScreen"},
        {"/agent/financials/cashbook", "FinancialsOverviewScreen"},
        {"/agent/financials", "FinancialsOverviewScreen"},
        {"/agent/financials/landlord-settlements/downloads/4", "PaymentRunDetailsScreen"},
        {"/agent/financials/deposits-ledger/transactions/9", "DepositsLedgerScreen"},
        {"/agent/financials/unknown", "FinancialsOverviewScreen"},
    };
    // One hosted() step reaches the route inside the agent area, which is what the financials area
    // expects. The banking page needs a second step, as in the location table test above.
    for (const auto& [location, type] : cases)
        EXPECT_EQ(Financials::pageTypeForLocation(AppPages::match(location).hosted()), QString(type)) << location;
    ScreenFixture f;
    // The cash pages build their service from the default base URL.
    DefaultBaseUrlAt base(f.server);
    Financials banking(PageFactory::contextFor("/agent/financials/banking/banks"));
    auto* bankingPage = qobject_cast<BankingScreen*>(banking.content());
    ASSERT_NE(bankingPage, nullptr);
    EXPECT_EQ(bankingPage->currentIndex(), 1) << "the hosted banking page picks its section from its own hosted routes";
    Financials cash(PageFactory::contextFor("/agent/financials/cash/5"));
    auto* details = qobject_cast<CashDetailsScreen*>(cash.content());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->cashId(), QString("5"));
    // A property that was never set reads as false, so this holds for a real page whether or not
    // it defines the property.
    EXPECT_FALSE(cash.content()->property("placeholderPage").toBool());
}

TEST(BankingScreen, TableHeadingsOfBanksAccountsAndReconciliationFollowASwitchToSwahili)
{
    ScreenFixture f;
    // The sections are built while the former language is still active and the switch comes
    // afterwards. Their models must therefore give the new heading without being rebuilt. Being
    // locals declared after the fixture, they are also destroyed before the controller's registry
    // is emptied.
    BanksSection banks(f.c);
    BankAccountsSection accounts(f.c);
    ReconciliationSection reconciliation(f.c);
    const std::pair<const char*, ColumnModelBase*> cases[] = {
        {"banks", banks.model()}, {"accounts", accounts.model()}, {"reconciliation", reconciliation.model()}};
    const LanguageForTest swahili(QStringLiteral("sw_KE"));
    for (const auto& [name, model] : cases) {
        const int actions = model->actionsColumn();
        ASSERT_GE(actions, 0) << name;
        const QString heading = model->headerData(actions, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(heading, trKey("actions").toUpper()) << name;
        // The check above compares with the translation lookup and would also pass if that lookup
        // returned English, so the English word is ruled out separately.
        EXPECT_NE(heading, QString("ACTIONS")) << name;
    }
}

TEST(BankTransactionsSection, CellsAndCardsShowPlainTextWithTheirColours)
{
    BankTransactionsModel model(BankTransactionsSection::columns());
    // Row 0 has mixed-case and negative values plus text that looks like markup; row 1 comes from
    // an empty object and shows the defaults. "CrEdit" must be read without regard to case, giving
    // "Credit" in green, and the markup must come through untouched. The empty row shows an amount
    // of "KSh 0.00" in red, since only a credit is green.
    model.setRows({BankTransactionRecord::fromJson(screenJson(
                       R"({"transaction_type":"CrEdit","amount":1250,"running_balance":-30.5,"description":"<b>x</b>",
                           "transaction_date":"2024-03-01T10:00:00Z"})")),
                   BankTransactionRecord::fromJson(screenJson(R"({})"))});
    auto cell = [&](int row, int col, int role = Qt::DisplayRole) { return model.data(model.index(row, col), role); };
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QString("BALANCE"));
    EXPECT_EQ(model.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QString("ACTION"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("DESCRIPTION"));
    EXPECT_EQ(cell(0, 0).toString(), QString("<b>x</b>"));
    EXPECT_EQ(cell(0, 2).toString(), QString("01/03/2024"));
    EXPECT_EQ(cell(0, 3).toString(), QString("Credit"));
    EXPECT_EQ(cell(0, 4).toString(), QString("KSh 1,250.00"));
    EXPECT_EQ(cell(0, 4, Qt::ForegroundRole).value<QColor>(), Material::green600);
    EXPECT_EQ(cell(0, 5).toString(), QString("-KSh 30.50"));
    EXPECT_EQ(cell(1, 0).toString(), QString("N/A"));
    EXPECT_EQ(cell(1, 1).toString(), QString("N/A"));
    EXPECT_EQ(cell(1, 2).toString(), QString("N/A"));
    EXPECT_EQ(cell(1, 3).toString(), QString(""));
    EXPECT_EQ(cell(1, 4).toString(), QString("KSh 0.00"));
    EXPECT_EQ(cell(1, 4, Qt::ForegroundRole).value<QColor>(), Material::red600);
    EXPECT_TRUE(cell(1, 3, ColumnModelBase::BadgeRole).toBool());
    // Cards use their own wording for empty values. The same missing description is "N/A" in the
    // table and "No Description" on a card, and a missing type is an empty cell but "Unknown" on a
    // card.
    EXPECT_EQ(cell(1, 0, ColumnModelBase::CardTextRole).toString(), QString("No Description"));
    EXPECT_EQ(cell(1, 3, ColumnModelBase::CardTextRole).toString(), QString("Unknown"));
}

TEST(BankTransactionsSection, FiltersDialogAppliesItsChoicesToTheRequest)
{
    ScreenFixture f;
    // Holds a bank, id 9, that the server's pick list does not contain. The picker then has four
    // rows: "All Banks", the two usable banks and the held one.
    runTask(f.c->updateBalanceFilters({{"bank_id", 9}, {"bank_name", "Old Bank"}}));
    auto* dialog = BankTransactionFilters::make(f.c, f.window.window.get());
    std::optional<FilterDialog::Result> result;
    // The coroutine lambda takes the result pointer as a parameter instead of capturing it.
    // Captures live in the closure, a temporary that is gone after this statement, whereas
    // parameters are kept in the coroutine's frame until it finishes. The result itself must stay
    // alive until the dialog has answered.
    fireAndForget([](std::optional<FilterDialog::Result>* r, QCoro::Task<FilterDialog::Result> t) -> QCoro::Task<void> {
        *r = co_await std::move(t);
    }(&result, FilterDialog::open(dialog, f.window.window.get())), "test");
    auto* banks = dialog->findChild<QComboBox*>("bankPicker");
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 4; }));
    // A held bank missing from the list still shows its name.
    EXPECT_EQ(banks->currentText(), QString("Old Bank"));
    EXPECT_EQ(banks->itemText(0), QString("All Banks"));
    EXPECT_EQ(banks->itemText(2), QString("Equity"));
    banks->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user. The signal is emitted by hand so that the dialog reacts as it would to a real pick and
    // loads the accounts of that bank.
    Q_EMIT banks->activated(2);
    auto* accounts = dialog->findChild<QComboBox*>("accountPicker");
    // Two rows are an "all" row and the single account of bank 2, so index 1 is "Equity Rent" with
    // id 21.
    ASSERT_TRUE(spinUntil([&] { return accounts->count() == 2; }));
    accounts->setCurrentIndex(1);
    Q_EMIT accounts->activated(1);
    auto* type = dialog->findChild<QComboBox*>("transaction_typeFilter");
    type->setCurrentIndex(2);
    Q_EMIT type->activated(2);
    dialog->applyButton()->click();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    ASSERT_EQ(result->outcome, FilterDialog::Outcome::Applied);
    EXPECT_EQ(result->values.value("bank_name").toString(), QString("Equity"));
    EXPECT_EQ(result->values.value("account_name").toString(), QString("Equity Rent"));
    QVariantMap applied;
    // Copies just the eight filter keys. A key the dialog did not return is inserted as an invalid
    // value, and the request below must leave it out: no reference type or date appears in the
    // expected query.
    for (const char* key : {"bank_id", "bank_name", "account_id", "account_name", "transaction_type", "reference_type",
                            "start_date", "end_date"})
        applied.insert(key, result->values.value(key));
    runTask(f.c->updateBalanceFilters(applied));
    // The expected query is a list, so the order of the keys counts as well as their values. Names
    // stay on the client and only ids are sent. Bank 9 has been replaced by 2, the id that the
    // server gave as text.
    EXPECT_EQ(f.last("GET", "/api/agent/banking/balances").query,
              (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"bank_id", "2"}, {"account_id", "21"},
                                               {"transaction_type", "debit"}}));
    EXPECT_EQ(f.c->appliedFilterSummary().first(), (QPair<QString, QString>{"Bank", "Equity"}));
}

TEST(BankTransactionsSection, ClearFiltersShowsWithoutAFilterAndStillReloadsPageOne)
{
    ScreenFixture f;
    auto* section = new BankTransactionsSection(f.c, f.window.window.get());
    section->resize(1200, 700);
    section->show();
    // Waiting for the load to end as well as for the request means the click meets an idle list,
    // and the second request can only come from the button.
    ASSERT_TRUE(spinUntil([&] { return f.count("GET", "/api/agent/banking/balances") == 1 && !f.c->balanceList()->state()->isLoading(); }));
    auto* clear = section->findChild<QToolButton*>("clearFiltersButton");
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    clear->click();
    ASSERT_TRUE(spinUntil([&] { return f.count("GET", "/api/agent/banking/balances") == 2; }));
    EXPECT_EQ(f.last("GET", "/api/agent/banking/balances").queryValue("page"), QString("1"));
    runTask(f.c->updateBalanceFilters({{"bank_id", 2}}));
    EXPECT_TRUE(clear->isVisible());
    delete section;
}

// One attempt at the adjustment form. A type of -1 leaves the combo without a choice, and pick
// tells whether a bank and account are chosen. An empty expected field message means that no
// message may be visible there.
struct AdjustmentCase {
    const char* name;
    bool pick;
    int type;
    const char* amount;
    const char* description;
    const char* message; // nullptr: sent, or refused by the field alone when amountMessage is set
    const char* amountMessage = "";
    const char* typeMessage = "";
};

TEST(BalanceAdjustmentDialog, ChecksInOrderAndSendsFiveKeys)
{
    // The rows show the order of the checks. An empty required field gives the general message
    // first, and only a complete form gets the message about the amount. "1,000" is refused
    // because of its separator, and "-5" is refused although the type is a debit-side choice of
    // its own, so sign and type are independent. The tooLarge row is refused under its field
    // without a general message.
    const AdjustmentCase cases[] = {
        {"untouched", false, -1, "", "", "Please fill in all required fields", "Amount is required", "Please select adjustment type"},
        {"noType", true, -1, "5", "x", "Please fill in all required fields", "", "Please select adjustment type"},
        {"noAmount", true, 0, "", "x", "Please fill in all required fields", "Amount is required"},
        {"blankDescription", true, 0, "5", "   ", "Please fill in all required fields"},
        {"grouped", true, 0, "1,000", "x", "Please enter a valid amount", "Please enter a valid amount"},
        {"zero", true, 0, "0", "x", "Please enter a valid amount", "Amount must be greater than 0"},
        {"negative", true, 1, "-5", "x", "Please enter a valid amount", "Amount must be greater than 0"},
        {"tooLarge", true, 0, "1000000000000000", "x", nullptr, "Must not exceed 999999999999999.99"},
        {"valid", true, 0, "12.50", " Bank charges ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFixture f;
        f.server.on("POST", "/api/agent/banking/balances/adjustment", FixtureResponse::json(201, QByteArray(R"({"data":{"id":1}})")));
        FormDialog* dialog = BalanceAdjustmentDialog::make(f.c, f.window.window.get());
        // Held apart from the loop's stack: the layer of an earlier case answers when its window goes.
        auto answer = std::make_shared<std::optional<int>>();
        std::optional<int>& result = *answer;
        fireAndForget([](std::shared_ptr<std::optional<int>> r, QCoro::Task<int> t) -> QCoro::Task<void> {
            *r = co_await std::move(t);
        }(answer, FormDialog::open(dialog, f.window.window.get())),
                      "test");
        auto* banks = dialog->findChild<QComboBox*>("bankPicker");
        // Two rows here, not three, because this picker has no "all" row; index 0 is therefore
        // KCB, whose only account has id 11.
        ASSERT_TRUE(spinUntil([&] { return banks->count() == 2; }));
        if (c.pick) {
            banks->setCurrentIndex(0);
            Q_EMIT banks->activated(0);
            auto* accounts = dialog->findChild<QComboBox*>("accountPicker");
            // The account picker must be enabled as well as filled before the choice is made,
            // since its rows arrive only after the bank's own request.
            ASSERT_TRUE(spinUntil([&] { return accounts->count() == 1 && accounts->isEnabled(); }));
            accounts->setCurrentIndex(0);
            Q_EMIT accounts->activated(0);
        }
        dialog->findChild<QComboBox*>("adjustmentType")->setCurrentIndex(c.type);
        dialog->findChild<QLineEdit*>("amountField")->setText(c.amount);
        dialog->findChild<QPlainTextEdit*>("descriptionField")->setPlainText(c.description);
        dialog->submit();
        // Gives a message only if its label exists and is not hidden within the dialog. Text left
        // in a hidden label counts as no message, which is what the user would see.
        auto shown = [&](const char* name) {
            auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
            return label && label->isVisibleTo(dialog) ? label->text() : QString();
        };
        EXPECT_EQ(shown("amountError"), QString(c.amountMessage));
        EXPECT_EQ(shown("adjustmentTypeError"), QString(c.typeMessage));
        // The expectation is worked out from the input: "" and "   " hold nothing but spaces, so
        // the search returns npos and the message is due. In " Bank charges " it finds the B at
        // position 1 and no message is expected.
        EXPECT_EQ(shown("descriptionError"), QString(std::string(c.description).find_first_not_of(' ') == std::string::npos
                                                         ? "Description is required" : ""));
        if (c.message) {
            ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
            EXPECT_EQ(f.ui.messages("error").first(), QString(c.message));
            EXPECT_EQ(f.count("POST", "/api/agent/banking/balances/adjustment"), 0);
            EXPECT_FALSE(result.has_value());
        } else if (*c.amountMessage) {
            // There is no event to wait for when the point is that nothing happens, so the loop
            // runs for a while to give a stray request or message time to appear.
            spinFor(50);
            EXPECT_EQ(f.ui.count("error"), 0);
            EXPECT_EQ(f.count("POST", "/api/agent/banking/balances/adjustment"), 0);
        } else {
            ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
            const QJsonObject body = f.last("POST", "/api/agent/banking/balances/adjustment").jsonBody();
            // Comparing whole objects also rejects additional keys. The account id 11 comes from
            // the picked account, "12.50" becomes the number 12.5, and the description keeps its
            // outer spaces although a description of spaces alone is refused.
            EXPECT_EQ(body, screenJson(R"({"bank_account_id":11,"transaction_type":"credit","amount":12.5,
                                           "description":" Bank charges ","reference_type":"adjustment"})"));
            EXPECT_TRUE(body.value("amount").isDouble());
        }
    }
}

TEST(BankAccountsSection, BankFilterFromThePickListAndTheInactiveChip)
{
    ScreenFixture f;
    BankAccountsSection section(f.c);
    // Three rows: "All banks" and the two usable banks from the fixture.
    ASSERT_TRUE(spinUntil([&] { return section.bankFilter()->count() == 3; }));
    EXPECT_EQ(section.bankFilter()->itemText(0), QString("All banks"));
    // The label is in sight, not only a tooltip.
    section.resize(1200, 700);
    section.show();
    auto* label = section.findChild<QLabel*>("bankFilterLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QString("Filter by bank"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(section.inactiveChip()->isEnabled());
    section.inactiveChip()->click();
    ASSERT_TRUE(spinUntil([&] {
        const RecordedRequest r = f.last("GET", "/api/agent/banking/accounts");
        // The second request must lack the key altogether; sending it with a false value would not
        // satisfy this wait.
        return f.count("GET", "/api/agent/banking/accounts") == 2 && !r.hasQueryKey("include_inactive");
    }));
    section.bankFilter()->setCurrentIndex(2);
    Q_EMIT section.bankFilter()->activated(2);
    // Row 2 is Equity with id 2. Choosing it moves the list from the general accounts path to the
    // path of that bank.
    ASSERT_TRUE(spinUntil([&] { return f.count("GET", "/api/agent/banking/banks/2/accounts") == 1; }));
    // The per-bank list has no inactive switch, so the chip is off while a bank is chosen.
    EXPECT_FALSE(section.inactiveChip()->isEnabled());
    EXPECT_EQ(section.bankFilter()->currentText(), QString("Equity"));
}

TEST(BankAccountDialogs, AmountRuleTable)
{
    // An empty text passes, so this rule treats the amount as optional, unlike the adjustment
    // form. The upper boundary lies between 1000000000000000, which is accepted, and
    // 1000000000000001, which is refused. "nan" has its own row because number parsers commonly
    // accept it as a floating-point value.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"0", ""},
        {"1500.50", ""},
        {"1000000000000000", ""},
        {"1000000000000001", "Must not exceed 999999999999999.99"},
        {"-1", "Cannot be negative"},
        {"1,000", "Please enter a valid amount"},
        {"abc", "Please enter a valid amount"},
        {"nan", "Please enter a valid amount"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(BankAccountDialogs::amountRule(text), QString(message)) << text;
    // Plain numbers carry no currency or grouping and keep at least one decimal: 500 whole units
    // give "500.0", and 1225 cents give "12.25".
    EXPECT_EQ(BankAccountDialogs::plainNumber(Money::fromWhole(500)), QString("500.0"));
    EXPECT_EQ(BankAccountDialogs::plainNumber(Money::fromCents(1225)), QString("12.25"));
}

TEST(BankAccountDialogs, AFailedCreateKeepsTheDialogAndItsInput)
{
    ScreenFixture f;
    // This answer takes the place of the fixture's general one for this method and path, so the
    // server refuses the create with a message that must reach the user word for word.
    f.server.on("POST", "/api/agent/banking/accounts",
                FixtureResponse::json(409, QByteArray(R"({"message":"Account number already exists for this bank"})")));
    FormDialog* dialog = BankAccountDialogs::makeCreate(f.c, f.window.window.get());
    std::optional<int> result;
    fireAndForget([](std::optional<int>* r, QCoro::Task<int> t) -> QCoro::Task<void> { *r = co_await std::move(t); }(
                      &result, FormDialog::open(dialog, f.window.window.get())),
                  "test");
    auto* banks = dialog->findChild<QComboBox*>("bankPicker");
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 2; }));
    banks->setCurrentIndex(1);
    Q_EMIT banks->activated(1);
    dialog->findChild<QLineEdit*>("accountNameField")->setText("  Rent Collections ");
    dialog->findChild<QLineEdit*>("accountNumberField")->setText(" 0011 ");
    dialog->findChild<QComboBox*>("accountTypeField")->setCurrentIndex(2);
    dialog->findChild<QLineEdit*>("openingBalanceField")->setText("1000000000000000");
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.messages("error").first(), QString("Account number already exists for this bank"));
    // The message can arrive before the submit has finished, so the test waits for the dialog to
    // be idle before checking that it has not answered.
    spinUntil([&] { return !dialog->isBusy(); });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(dialog->findChild<QLineEdit*>("accountNameField")->text(), QString("  Rent Collections "));
    const QJsonObject body = f.last("POST", "/api/agent/banking/accounts").jsonBody();
    // The fields keep their spaces on screen while the request carries trimmed values: "  Rent
    // Collections " is sent as "Rent Collections" and " 0011 " as "0011", still text with its
    // leading zeros. Branch fields left empty are sent as null, an untouched minimum balance as 0,
    // and the picked bank's text id as the number 2.
    EXPECT_EQ(body, screenJson(R"({"bank_id":2,"account_name":"Rent Collections","account_number":"0011",
        "account_type":"business","branch_name":null,"branch_code":null,"opening_balance":1e15,"minimum_balance":0,
        "can_go_overdraft":false,"currency":"KES"})"));
}

TEST(ReconciliationSection, StatusChipsOpenRuleAndDifferenceColours)
{
    struct Case {
        std::optional<QString> status;
        const char* chip;
        QColor colour;
        bool open;
    };
    // Shows that the chip text and the open rule are separate. A missing status reads "Pending" on
    // the chip but is not open, whereas a stored "pending" in either case is. An unknown status
    // such as "on_hold_now" is turned into title case, stays grey and is not open.
    const Case cases[] = {
        {QString("pending"), "Pending", Material::grey600, true},
        {QString("in_progress"), "In Progress", Material::blue, true},
        {QString("completed"), "Completed", Material::green, false},
        {QString("Completed"), "Completed", Material::green, false},
        {QString("discrepancy"), "Discrepancy", Material::orange, false},
        {QString("PENDING"), "Pending", Material::grey600, true},
        {QString("on_hold_now"), "On Hold Now", Material::grey600, false},
        {std::nullopt, "Pending", Material::grey600, false},
    };
    for (const auto& c : cases) {
        ReconciliationRecord r;
        r.reconciliationStatus = c.status;
        EXPECT_EQ(BankingFormat::statusChipText(c.status), QString(c.chip)) << c.chip;
        EXPECT_EQ(BankingFormat::statusChipColor(c.status), c.colour) << c.chip;
        EXPECT_EQ(r.isOpen(), c.open) << c.chip;
    }
    // The colour depends on the sign: missing and zero are green, one cent above zero is already
    // orange, and a negative difference is red.
    EXPECT_EQ(BankingFormat::differenceColor(std::nullopt), Material::green);
    EXPECT_EQ(BankingFormat::differenceColor(Money()), Material::green);
    EXPECT_EQ(BankingFormat::differenceColor(Money::fromCents(1)), Material::orange);
    EXPECT_EQ(BankingFormat::differenceColor(Money::fromWhole(-5)), Material::red);
    EXPECT_EQ(BankingFormat::money(Money::fromWhole(-1250)), QString("-KSh 1,250.00"));
    // Rounded before the sign is chosen: a balance that shows as zero has none.
    EXPECT_EQ(BankingFormat::money(Money::parse("-0.004")), QString("KSh 0.00"));
    EXPECT_EQ(BankingFormat::money(Money::fromWhole(-224100)), QString("-KSh 224,100.00"));
    EXPECT_EQ(BankingFormat::plainMoney(Money::fromWhole(-224100)), QString("-KSh 224,100.00"));
}

TEST(ReconciliationSection, CompleteDialogRefusesAnAmountThatIsNotANumber)
{
    ScreenFixture f;
    f.server.on("PUT", "/api/agent/banking/reconciliation/8/complete", FixtureResponse::json(200, QByteArray(R"({"data":{"id":8}})")));
    // The difference of -250 is what makes the dialog offer its adjustment fields; the balanced
    // record at the end of the test has none.
    const ReconciliationRecord open = ReconciliationRecord::fromJson(
        screenJson(R"({"id":8,"difference":-250,"reconciliation_status":"pending","account_name":"Ops"})"));
    FormDialog* dialog = ReconciliationSection::makeCompleteDialog(f.c, open, f.window.window.get());
    std::optional<int> result;
    fireAndForget([](std::optional<int>* r, QCoro::Task<int> t) -> QCoro::Task<void> { *r = co_await std::move(t); }(
                      &result, FormDialog::open(dialog, f.window.window.get())),
                  "test");
    dialog->findChild<QLineEdit*>("adjustmentAmountField")->setText("1,500");
    dialog->submit();
    spinFor(30);
    EXPECT_EQ(f.count("PUT", "/api/agent/banking/reconciliation/8/complete"), 0);
    EXPECT_EQ(dialog->findChild<QLabel*>("adjustmentAmountError")->text(), QString("Please enter a valid amount"));
    // The same dialog is corrected and submitted again, so the refusal must have left it open and
    // usable. A negative adjustment is allowed here, and since no notes were entered the body
    // holds the amount alone.
    dialog->findChild<QLineEdit*>("adjustmentAmountField")->setText("-250");
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(f.last("PUT", "/api/agent/banking/reconciliation/8/complete").jsonBody(), screenJson(R"({"adjustment_amount":-250})"));

    // A balanced record shows no adjustment fields and completes without a body.
    const ReconciliationRecord balanced = ReconciliationRecord::fromJson(screenJson(R"({"id":8,"difference":0})"));
    FormDialog* bare = ReconciliationSection::makeCompleteDialog(f.c, balanced, f.window.window.get());
    EXPECT_EQ(bare->findChild<QLineEdit*>("adjustmentAmountField"), nullptr);
    // This dialog was built but not opened, so the test deletes it itself.
    delete bare;
}

TEST(ReconciliationSection, DetailsDialogRowsArePresentOnlyWithValues)
{
    const ReconciliationRecord bare = ReconciliationRecord::fromJson(screenJson(R"({"reconciliation_status":"Completed"})"));
    // Built without a parent, so the test owns the dialog through the unique_ptr.
    std::unique_ptr<QWidget> dialog(ReconciliationSection::makeDetailsDialog(bare));
    EXPECT_EQ(dialog->findChild<QWidget*>("notesRow"), nullptr);
    EXPECT_EQ(dialog->findChild<QWidget*>("reconciledAtRow"), nullptr);
    EXPECT_EQ(dialog->findChild<QWidget*>("statusRow")->findChild<QLabel*>("rowValue")->text(), QString("Completed"));
    const ReconciliationRecord full = ReconciliationRecord::fromJson(
        screenJson(R"({"notes":"<i>n</i>","reconciled_at":"2024-03-01T14:05:00Z","statement_date":"2024-02-29"})"));
    std::unique_ptr<QWidget> rich(ReconciliationSection::makeDetailsDialog(full));
    EXPECT_EQ(rich->findChild<QWidget*>("notesRow")->findChild<QLabel*>("rowValue")->text(), QString("<i>n</i>"));
    // A QLabel left at its default format may take text like this for rich text and render it.
    // Plain format is required so that the notes appear as they were typed.
    EXPECT_EQ(rich->findChild<QWidget*>("notesRow")->findChild<QLabel*>("rowValue")->textFormat(), Qt::PlainText);
    EXPECT_EQ(rich->findChild<QWidget*>("reconciledAtRow")->findChild<QLabel*>("rowValue")->text(),
              QString("01/03/2024 14:05"));
    EXPECT_EQ(rich->findChild<QWidget*>("statementDateRow")->findChild<QLabel*>("rowValue")->text(), QString("29/02/2024"));
}

TEST(ViewBankTransactionDetailsDialog, RowsMoneyAndDates)
{
    // This record has no transaction type. The type row then reads "N/A", and the caption falls to
    // "Amount Deducted", since only a credit is worded as received.
    const BankTransactionRecord debit = BankTransactionRecord::fromJson(
        screenJson(R"({"amount":12500,"transaction_date":"2024-03-01T14:30:00Z","created_by_name":"Amina",
                       "created_by_last_name":"Otieno"})"));
    ViewBankTransactionDetailsDialog dialog(debit);
    EXPECT_EQ(dialog.findChild<QLabel*>("amountValue")->text(), QString("KSh 12,500.00"));
    EXPECT_EQ(dialog.findChild<QLabel*>("amountCaption")->text(), QString("Amount Deducted"));
    EXPECT_EQ(dialog.findChild<QWidget*>("accountNumberRow"), nullptr);
    EXPECT_EQ(dialog.findChild<QWidget*>("runningBalanceRow"), nullptr);
    // Looks up the row first and the value inside it, because the value labels of different rows
    // share the name "rowValue". It may be used only for rows that exist, as a missing row would
    // give null.
    auto value = [&](const char* row) { return dialog.findChild<QWidget*>(row)->findChild<QLabel*>("rowValue")->text(); };
    EXPECT_EQ(value("typeRow"), QString("N/A"));
    EXPECT_EQ(value("dateRow"), QString("01/03/2024 14:30"));
    EXPECT_EQ(value("recordedByRow"), QString("Amina Otieno"));
    QStringList headers;
    for (auto* l : dialog.findChildren<QLabel*>("sectionHeader"))
        headers << l->text();
    EXPECT_EQ(headers, (QStringList{"Basic Info", "Account Details", "System Info"}));

    const BankTransactionRecord credit = BankTransactionRecord::fromJson(
        screenJson(R"({"transaction_type":"credit","running_balance":-5,"account_number":"0011"})"));
    ViewBankTransactionDetailsDialog other(credit);
    EXPECT_EQ(other.findChild<QLabel*>("amountCaption")->text(), QString("Amount Received"));
    // A missing amount reads "N/A" in this dialog, while the transactions table shows "KSh 0.00"
    // for the same gap. A negative running balance still gets its row, with the minus sign ahead
    // of the currency.
    EXPECT_EQ(other.findChild<QLabel*>("amountValue")->text(), QString("N/A"));
    EXPECT_EQ(other.findChild<QWidget*>("runningBalanceRow")->findChild<QLabel*>("rowValue")->text(), QString("-KSh 5.00"));
    EXPECT_NE(other.findChild<QWidget*>("accountNumberRow"), nullptr);
}

} // namespace

namespace {
// Joins the tag texts with "|" so that one comparison covers their wording, number and order. An
// empty list gives an empty string, which is what a card without tags is expected to have.
QString cardTagTexts(const QList<PaintedCardTag>& tags)
{
    QStringList out;
    for (const PaintedCardTag& t : tags)
        out << t.text;
    return out.join('|');
}

// Joins each action as key and label, such as "edit:Edit", so a test sees that the label changes
// with the width while the key stays the same.
QString cardActionTexts(const PaintedCardSpec& spec)
{
    QStringList out;
    for (const PaintedCardAction& a : spec.actions)
        out << a.key + ':' + a.text;
    return out.join('|');
}

// Collects the box widths in order, so comparing the list also checks how many boxes the card has.
QList<int> cardMetricWidths(const PaintedCardSpec& spec)
{
    QList<int> out;
    for (const PaintedCardMetric& m : spec.metrics)
        out << m.width;
    return out;
}
} // namespace

TEST(BankingCards, AccountCardTagsBoxesAndButtonsFollowTheRecordAndTheWidth)
{
    struct Case {
        const char* json;
        double width;
        const char* titleTags;
        const char* tags;
        QList<int> widths;
        const char* actions;
        bool stacked;
        const char* chip;
        QColor balanceAccent;
    };
    // The widths 374 and 375 lie on either side of the switch from stacked buttons with long
    // labels to a row with short ones. The second row covers the defaults: an empty branch name
    // gives no tag, a missing currency gives KES, and the text "0" counts as no overdraft. A
    // missing active flag means Active, as the third row shows, and a zero or missing balance is
    // accented green.
    const Case cases[] = {
        {R"({"account_name":"Rent","account_number":"0011","bank_name":"KCB","account_type":"current","branch_name":"Westlands",
             "currency":"USD","can_go_overdraft":true,"current_balance":-20})",
         375, "0011|KCB", "current|Westlands|USD|Overdraft enabled", {0, 160, 160}, "edit:Edit|toggle:Deactivate", false, "Active",
         Material::red},
        {R"({"is_active":false,"branch_name":"","can_go_overdraft":"0"})", 374, "N/A|N/A", "N/A|KES|No overdraft", {0, 0, 0},
         "edit:Edit Account|toggle:Activate Account", true, "Inactive", Material::green},
        {R"({"account_type":"savings","can_go_overdraft":false,"current_balance":0})", 800, "N/A|N/A", "savings|KES|No overdraft",
         {220, 180, 180}, "edit:Edit|toggle:Deactivate", false, "Active", Material::green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const BankAccount account = BankAccount::fromJson(screenJson(c.json));
        const PaintedCardSpec spec = BankingCards::accountCard(account, c.width);
        EXPECT_EQ(cardTagTexts(spec.titleTags), QString(c.titleTags));
        EXPECT_EQ(cardTagTexts(spec.tags), QString(c.tags));
        EXPECT_EQ(cardMetricWidths(spec), c.widths);
        EXPECT_EQ(cardActionTexts(spec), QString(c.actions));
        EXPECT_EQ(spec.stackedActions, c.stacked);
        EXPECT_EQ(spec.chipText, QString(c.chip));
        // Stops the test here if the count is wrong, because the lines below index into the list.
        ASSERT_EQ(spec.metrics.size(), 3);
        EXPECT_EQ(spec.metrics[0].label, QString("Current Balance"));
        EXPECT_EQ(spec.metrics[0].accent, c.balanceAccent);
        EXPECT_FALSE(spec.metrics[1].accent.isValid());
        EXPECT_FALSE(spec.metrics[2].accent.isValid());
    }
    // Only the balance is given in this record, so the red accent must follow from the sign alone
    // and not from the overdraft flag that the first case also sets.
    EXPECT_EQ(BankingCards::accountCard(BankAccount::fromJson(screenJson(R"({"current_balance":-20})")), 375).metrics[0].accent,
              Material::red);
}

TEST(BankingCards, ReconciliationCardDateTagStripAndButtonsAt374And375)
{
    struct Case {
        const char* json;
        double width;
        const char* titleTags;
        const char* actions;
        bool stacked;
        QList<int> widths;
        QColor stripColor;
        const char* stripValue;
        const char* chip;
    };
    // An open status offers complete and review, while the others, including a missing one, offer
    // only details. The strip is there even without a difference, when it reads "KSh 0.00" in
    // green. The date tag disappears with its date, and the two box widths change from 0 to 220
    // only in the wide case, not at the 375 step where the buttons change.
    const Case cases[] = {
        {R"({"reconciliation_status":"in_progress","statement_date":"2026-11-30T00:00:00Z","difference":1250.5})", 374,
         "30/11/2026", "complete:Complete Reconciliation|review:Review Details", true, {0, 0}, Material::orange, "KSh 1,250.50",
         "In Progress"},
        {R"({"reconciliation_status":"pending","statement_date":"2026-11-30T00:00:00Z","difference":0})", 375, "30/11/2026",
         "complete:Complete|review:Review", false, {0, 0}, Material::green, "KSh 0.00", "Pending"},
        {R"({"reconciliation_status":"completed"})", 374, "", "details:View Details", true, {0, 0}, Material::green, "KSh 0.00",
         "Completed"},
        {R"({"reconciliation_status":"discrepancy","difference":-3})", 375, "", "details:Details", false, {0, 0}, Material::red,
         "-KSh 3.00", "Discrepancy"},
        {R"({})", 700, "", "details:Details", false, {220, 220}, Material::green, "KSh 0.00", "Pending"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const ReconciliationRecord r = ReconciliationRecord::fromJson(screenJson(c.json));
        const PaintedCardSpec spec = BankingCards::reconciliationCard(r, c.width);
        EXPECT_EQ(cardTagTexts(spec.titleTags), QString(c.titleTags));
        EXPECT_EQ(cardActionTexts(spec), QString(c.actions));
        EXPECT_EQ(spec.stackedActions, c.stacked);
        EXPECT_EQ(cardMetricWidths(spec), c.widths);
        EXPECT_TRUE(spec.hasStrip);
        EXPECT_EQ(spec.stripColor, c.stripColor);
        EXPECT_EQ(spec.stripValue, QString(c.stripValue));
        EXPECT_EQ(spec.chipText, QString(c.chip));
    }
}

TEST(ReconciliationSection, CardButtonsStackBelow375AndRunTheirActionByClickAndKeyboard)
{
    for (const int width : {374, 375}) {
        SCOPED_TRACE(width);
        ScreenFixture f(QSize(width, 800));
        // Registered before the section is built, so its first load already gets these two rows:
        // an open record with two actions and a completed one with a single action.
        f.server.on("GET", "/api/agent/banking/reconciliation",
                    FixtureResponse::json(200, QByteArray(R"({"data":{"reconciliations":[
            {"id":1,"account_name":"KCB Ops","statement_date":"2026-11-30T00:00:00Z","statement_balance":1000,
             "system_balance":900,"difference":100,"reconciliation_status":"in_progress"},
            {"id":2,"account_name":"Equity Rent","reconciliation_status":"completed"}],
            "pagination":{"current_page":1,"total_pages":1,"total_items":2}}})")));
        auto* section = new ReconciliationSection(f.c, f.window.window.get());
        section->resize(width, 780);
        section->show();
        ListCardView* cards = section->page()->cards();
        // Both the rows and a visible card view are needed before any rectangle is read, since the
        // clicks below rely on the final geometry.
        ASSERT_TRUE(spinUntil([&] { return section->model()->rowCount() == 2 && cards->isVisible(); }));
        // The dialogs are not under test here; only which action a press asks for.
        QObject::disconnect(section->model(), &ColumnModelBase::rowActionRequested, section, nullptr);
        QSignalSpy asked(section->model(), &ColumnModelBase::rowActionRequested);
        auto* delegate = dynamic_cast<PaintedCardDelegate*>(cards->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        const QModelIndex first = section->model()->index(0, 0);
        // Rebuilds the inputs of the card layout by hand. The rectangle comes from the view in
        // viewport coordinates, so the button rectangles computed from it can be used directly as
        // click positions on the viewport.
        QStyleOptionViewItem option;
        option.rect = cards->visualRect(first);
        option.widget = cards;
        const PaintedCardSpec spec = delegate->specFor(option, first);
        const PaintedCardDelegate::Layout l = PaintedCardDelegate::layout(spec, option.rect);
        ASSERT_EQ(l.actions.size(), 2);
        EXPECT_EQ(spec.stackedActions, width < 375);
        if (width < 375) {
            EXPECT_GT(l.actions[1].top(), l.actions[0].bottom());
            EXPECT_EQ(l.actions[0].width(), l.actions[1].width());
        } else {
            EXPECT_EQ(l.actions[1].top(), l.actions[0].top());
            EXPECT_GT(l.actions[1].left(), l.actions[0].right());
        }
        EXPECT_LE(l.actions[1].bottom(), option.rect.bottom());
        // Grabbing the view makes it paint, so the delegate's drawing code runs at both widths.
        EXPECT_FALSE(cards->grab().isNull());

        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, l.actions[1].center());
        ASSERT_EQ(asked.size(), 1);
        // The signal carries the row first and the action key second. The second button of an
        // in-progress record is "review", matching the order of the card's actions.
        EXPECT_EQ(asked[0][0].toInt(), 0);
        EXPECT_EQ(asked[0][1].toString(), QString("review"));
        // A press on the card outside its buttons runs the first action.
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, l.title.center());
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[1][1].toString(), QString("complete"));
        // Enter on a card reaches its action from the keyboard.
        cards->setCurrentIndex(section->model()->index(1, 0));
        QTest::keyClick(cards, Qt::Key_Return);
        ASSERT_EQ(asked.size(), 3);
        EXPECT_EQ(asked[2][0].toInt(), 1);
        EXPECT_EQ(asked[2][1].toString(), QString("details"));
        delete section;
    }
}

TEST(BankAccountsSection, CardButtonsRunEditAndToggleAndTheMenuKeyListsBoth)
{
    // 375 is the narrowest width at which the buttons stand side by side with short labels.
    ScreenFixture f(QSize(375, 800));
    f.server.on("GET", "/api/agent/banking/accounts",
                FixtureResponse::json(200, QByteArray(R"({"data":[{"id":5,"account_name":"Rent","is_active":true}]})")));
    auto* section = new BankAccountsSection(f.c, f.window.window.get());
    section->resize(375, 780);
    section->show();
    ListCardView* cards = section->page()->cards();
    ASSERT_TRUE(spinUntil([&] { return section->model()->rowCount() == 1 && cards->isVisible(); }));
    QObject::disconnect(section->model(), &ColumnModelBase::rowActionRequested, section, nullptr);
    QSignalSpy asked(section->model(), &ColumnModelBase::rowActionRequested);
    auto* delegate = dynamic_cast<PaintedCardDelegate*>(cards->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QModelIndex first = section->model()->index(0, 0);
    QStyleOptionViewItem option;
    option.rect = cards->visualRect(first);
    option.widget = cards;
    const PaintedCardDelegate::Layout l = PaintedCardDelegate::layout(delegate->specFor(option, first), option.rect);
    ASSERT_EQ(l.actions.size(), 2);
    // The second button is pressed before the first, so the recorded order, toggle and then edit,
    // shows that each press was matched to its own rectangle and not simply to the first action.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, l.actions[1].center());
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, l.actions[0].center());
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0][1].toString(), QString("toggle"));
    EXPECT_EQ(asked[1][1].toString(), QString("edit"));
    // The keyboard menu offers what the buttons offer.
    const QList<RowAction> actions = section->model()->rowActions(0);
    // The size is asserted before indexing. The order must be edit and then toggle, the same order
    // in which the card lays out its buttons.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].key, QString("edit"));
    EXPECT_EQ(actions[1].key, QString("toggle"));
    delete section;
}
