/*
 * Drives the tenant payments widgets against a local fixture server and checks both what they
 * display and which HTTP queries they send. Tests that load data build a TabWindow, which wires
 * server, services, router and BillingController together; a filter or pager change alters the
 * controller's payment query, a page is fetched, and the test compares the recorded request with
 * the widgets. Loads are asynchronous, so a test first waits until the expected request has
 * arrived and the controller is idle, and only then checks. The router root and the Registry are
 * shared by the whole process, so TabWindow sets them up and clears them again. Tests of cell
 * texts, row conversion and the details dialog need no server and feed parsed JSON in directly.
 */
#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "financials/screens/reconciled_payments_tab.h"
#include "financials/screens/unreconciled_payments_tab.h"
#include "financials/screens/tenant_payments_screen.h"
#include "financials/screens/view_payment_details_dialog.h"
#include "foundation/async.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "support/fixture_http_server.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/forms/date_range_picker.h"
#include "ui/ui_test_helpers.h"

#include <QDir>
#include <QFile>
#include "ui/widgets/slide_up_panel.h"
#include "support/language_for_test.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Serves as both the fixture route and the filter in TabWindow::payments(), so the two cannot
// drift apart.
const QString kPaymentsPath = QStringLiteral("/api/agent/billing/payments");

// Text that fails to parse gives an empty object, not an error, so a typo in a fixture shows up as
// a payment with no fields.
QJsonObject paymentJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// One page of `size` payments numbered from the page's first row, of `pages` pages.
QByteArray paymentsPage(int page, int limit, int pages)
{
    QJsonArray rows;
    // Every page is full, the last one included; with pages at 0 the answer has no rows whatever
    // the limit.
    for (int i = 0; i < (pages > 0 ? limit : 0); ++i) {
        // The number runs on across pages, which lets a test tell from one row which page it came
        // from: page 3 with limit 10 starts at (3 - 1) * 10 + 0 + 1 = 21, hence REF21.
        const int n = (page - 1) * limit + i + 1;
        rows.append(QJsonObject{{"id", n}, {"payment_reference", QString("REF%1").arg(n)}, {"amount", 1000 * n},
                                {"payment_method", "cash"}, {"paid_on", "2025-03-05"}});
    }
    // The total is derived from the limit, so it moves with the page size while the page count
    // stays fixed: 3 pages give 30 rows at limit 10 and 60 at limit 20.
    const QJsonObject data{{"data", rows},
                           {"pagination", QJsonObject{{"page", page}, {"limit", limit}, {"total", pages * limit},
                                                      {"totalPages", pages}}}};
    return QJsonDocument(QJsonObject{{"success", true}, {"data", data}}).toJson();
}

// A payments load (or load-more) runs.
bool rptBusy(BillingController* c) { return c->payments()->state()->isLoading() || c->payments()->state()->isLoadingMore(); }

// Stores payment filters as the filter controls do, without a load.
void rptStore(BillingController* c, const std::function<void(PaymentQuery&)>& change)
{
    // Works on a copy of the current query, so filters that the change does not touch keep their
    // values when it is stored back.
    PaymentQuery q = c->payments()->query();
    change(q);
    c->payments()->storeFilters(q);
}

// The pager's size choice, waited for.
void rptSize(BillingController* c, int size)
{
    // The result of the wait is dropped, so a load that never finishes shows up in the caller's
    // next check and not here.
    c->payments()->changePageSize(size);
    spinUntil([c] { return !rptBusy(c); });
}

// One test's surroundings: server, window, router root and registered services. Members are
// destroyed in reverse order after the destructor body, so the server, declared first, outlives
// the window and the router. The request handler captures this, so an instance must stay where it
// was built.
struct TabWindow {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    DialogWindow window;
    RouterDelegate router{QStringLiteral("/agent/financials/tenant-payments")};
    // Found in the registry by the constructor and not deleted here; it is not to be used once the
    // destructor has reset the registry.
    BillingController* c = nullptr;
    // Becomes null if the widget is destroyed elsewhere, which keeps the delete in the destructor
    // from running twice on it.
    QPointer<QWidget> page;
    // The handler reads this and delayMs anew for each request, so a test can change them between
    // loads and the next request gets the new values.
    int pages = 3;
    int delayMs = 0;
    explicit TabWindow(int width, int height = 900) : window(QSize(width, height))
    {
        RouterDelegate::setRoot(&router);
        // Answers with whatever page and limit the client asked for; a missing parameter reads as
        // 0, and a limit of 0 yields no rows.
        server.on("GET", kPaymentsPath, [this](const RecordedRequest& r) {
            const int limit = r.queryValue("limit").toInt();
            FixtureResponse answer = FixtureResponse::json(200, paymentsPage(r.queryValue("page").toInt(), limit, pages));
            answer.delayMs = delayMs;
            return answer;
        });
        // The services are registered before the controller is looked up below, and all of them
        // point at the fixture server.
        Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<BillingController>();
        c = &Registry::instance().find<BillingController>();
    }
    ~TabWindow()
    {
        // The page goes first, while the router root and the controller are still in place. Left
        // to the window it would be destroyed after this body, when the registry has already been
        // emptied.
        delete page;
        RouterDelegate::setRoot(nullptr);
        Registry::instance().reset();
    }
    template <class T>
    T* show(T* widget)
    {
        // The layout is installed on the window itself, and a QWidget takes one layout, so show()
        // is meant to be called once per TabWindow. The window becomes the widget's parent.
        auto* col = new QVBoxLayout(window.window.get());
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(widget);
        page = widget;
        return widget;
    }
    QList<RecordedRequest> payments() const
    {
        // Filters a snapshot of all requests by path alone, so size() counts loads and last() is
        // the newest. An export goes to the same path and is counted as well.
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == kPaymentsPath)
                out.append(r);
        return out;
    }
};

} // namespace

TEST(ReconciledPaymentsTab, HeadingsFollowASwitchToSwahili)
{
    // The model is built before the language changes, so the test passes only if headings are
    // translated when they are asked for and not when the columns are created.
    ReconciledPaymentsModel model(ReconciledPaymentsTab::columns(), &ReconciledPaymentsTab::rowActions);
    const LanguageForTest swahili(QStringLiteral("sw_KE"));
    const char* const keys[] = {"reference", "tenant", "bill_code", "property", "amount", "payment_method", "paid_on", "actions"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), trKey(keys[i]).toUpper()) << keys[i];
    // The loop above compares with trKey and would also pass if both sides stayed English; this
    // check makes sure the text really changed.
    EXPECT_NE(model.headerData(model.actionsColumn(), Qt::Horizontal, Qt::DisplayRole).toString(), QString("ACTIONS"));
}

TEST(ReconciledPaymentsTab, CellsChipsAndCardsAsTheRecordHoldsThem)
{
    ReconciledPaymentsModel model(ReconciledPaymentsTab::columns(), &ReconciledPaymentsTab::rowActions);
    // Three records cover the cases: a complete one whose reference contains markup, one with
    // nothing but a capitalised method, and one with an unknown method. The last two have no id.
    model.setRows({PaymentListItem::fromJson(paymentJson(
                       R"({"id":7,"payment_reference":"<b>QK12</b>","tenant_name":"Grace","bill_code":"B-1",
                           "property_name":"Ruaka","amount":12345.678,"payment_method":"mobile_money","paid_on":"2025-03-05"})")),
                   PaymentListItem::fromJson(paymentJson(R"({"payment_method":"Cash"})")),
                   PaymentListItem::fromJson(paymentJson(R"({"payment_method":"wire","amount":15000.5})"))});
    auto cell = [&](int row, int col, int role = Qt::DisplayRole) { return model.data(model.index(row, col), role); };
    const char* const headers[] = {"REFERENCE", "TENANT", "BILL CODE", "PROPERTY", "AMOUNT", "PAYMENT METHOD", "PAID ON", "ACTIONS"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), QString(headers[i])) << i;
    // The table cell holds the reference as it came, tags included.
    EXPECT_EQ(cell(0, 0).toString(), QString("<b>QK12</b>"));
    // The amount is grouped by thousands and rounded to two decimals: 12345.678 becomes 12,345.68.
    EXPECT_EQ(cell(0, 4).toString(), QString("KSh 12,345.68"));
    EXPECT_EQ(cell(0, 4, ColumnModelBase::CardTextRole).toString(), QString("KSh 12,345.68"));
    EXPECT_EQ(cell(0, 5).toString(), QString("Mobile Money"));
    EXPECT_EQ(cell(0, 5, Qt::ForegroundRole).value<QColor>(), Material::orange);
    EXPECT_EQ(cell(0, 6).toString(), QString("05/03/2025"));
    EXPECT_EQ(cell(1, 0).toString(), QString("N/A"));
    EXPECT_EQ(cell(1, 1).toString(), QString("N/A"));
    // Cards use other fallbacks than the table: a missing tenant or property reads "Unassigned"
    // instead of "N/A", and a missing amount reads "KSh 0.00".
    EXPECT_EQ(cell(1, 1, ColumnModelBase::CardTextRole).toString(), QString("Unassigned"));
    EXPECT_EQ(cell(1, 3, ColumnModelBase::CardTextRole).toString(), QString("Unassigned"));
    EXPECT_EQ(cell(1, 4).toString(), QString("N/A"));
    EXPECT_EQ(cell(1, 4, ColumnModelBase::CardTextRole).toString(), QString("KSh 0.00"));
    EXPECT_EQ(cell(1, 5).toString(), QString("Cash"));
    // The record says "Cash" with a capital and still gets the cash colour, so the colour lookup
    // must not depend on case.
    EXPECT_EQ(cell(1, 5, Qt::ForegroundRole).value<QColor>(), Material::green600);
    EXPECT_EQ(cell(1, 6).toString(), QString("N/A"));
    EXPECT_EQ(cell(2, 4).toString(), QString("KSh 15,000.50"));
    // An unknown method is not rejected: its own text is shown with a capital first letter, on the
    // neutral grey.
    EXPECT_EQ(cell(2, 5).toString(), QString("Wire"));
    EXPECT_EQ(cell(2, 5, Qt::ForegroundRole).value<QColor>(), Material::grey600);

    // Several spellings share a colour, such as bank with bank_transfer and cheque with check, so
    // adding a method means deciding which group it joins.
    const std::pair<const char*, QColor> chips[] = {
        {"bank", Material::blue},         {"bank_transfer", Material::blue}, {"paybill", Material::teal},
        {"mpesa_manual", Material::orange}, {"cheque", Material::purple},    {"check", Material::purple},
        {"card", Material::indigo},       {"adjustment", QColor(0x79, 0x55, 0x48)},
    };
    for (const auto& [method, color] : chips)
        EXPECT_EQ(ReconciledPaymentsTab::methodColor(QString(method)), color) << method;
    EXPECT_EQ(ReconciledPaymentsTab::methodText(QString("mpesa_manual")), QString("M-Pesa (manual)"));
    // No method at all reads "N/A" and takes the same grey as an unknown one.
    EXPECT_EQ(ReconciledPaymentsTab::methodText(std::nullopt), QString("N/A"));
    EXPECT_EQ(ReconciledPaymentsTab::methodColor(std::nullopt), Material::grey600);

    ASSERT_EQ(model.rowActions(0).size(), 2);
    // Tooltips name the payment; its reference stays plain text.
    QTextDocument tip;
    // The tooltip is rich text, so it is rendered through a QTextDocument before comparing. If the
    // reference were inserted unescaped, its <b> tags would be read as formatting and vanish from
    // the plain text.
    tip.setHtml(model.rowActions(0)[0].tooltip);
    EXPECT_EQ(tip.toPlainText(), QString("View details of payment <b>QK12</b>"));
    tip.setHtml(model.rowActions(0)[1].tooltip);
    EXPECT_EQ(tip.toPlainText(), QString("Download receipt of payment <b>QK12</b>"));
    ASSERT_EQ(model.rowActions(1).size(), 1) << "no receipt without an id";
    EXPECT_EQ(model.rowActions(1)[0].key, QString("view"));
}

TEST(ReconciledPaymentsTab, FirstFrameForcesPageOneWithTheHeldFiltersAndPagesWithThePager)
{
    TabWindow w(1280);
    // The filter is stored without a load; the size change below then loads, and clear() drops
    // that request so the counts that follow start at zero.
    rptStore(w.c, [](PaymentQuery& q) { q.method = "bank"; });
    rptSize(w.c, 10);
    w.server.clear();
    // A fetch already running does not stop the first frame's own.
    w.delayMs = 300;
    // Starts a fetch that takes 300 ms and does not wait for it, so it is still running when the
    // tab is shown. Waiting for request 1 proves it has reached the server before the tab exists.
    fireAndForget(w.c->payments()->showPage(1), "test");
    ASSERT_TRUE(w.server.waitForRequests(1));
    auto* tab = w.show(new ReconciledPaymentsTab());
    ASSERT_TRUE(w.server.waitForRequests(2));
    const RecordedRequest first = w.payments().last();
    EXPECT_EQ(first.queryValue("page"), QString("1"));
    EXPECT_EQ(first.queryValue("limit"), QString("10"));
    EXPECT_EQ(first.queryValue("payment_method"), QString("bank"));
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c); }));
    // Idle alone does not prove that nothing more is coming; the extra 50 ms gives a stray third
    // request time to appear before the count is checked.
    spinFor(50);
    EXPECT_EQ(w.payments().size(), 2);
    EXPECT_EQ(w.c->payments()->state()->page(), 1);
    // Ten rows and not twenty: the two overlapping answers for page 1 must not be appended to each
    // other.
    EXPECT_EQ(tab->model()->rowCount(), 10);
    EXPECT_EQ(tab->scaffold()->body(), ListPageScaffold::Body::Rows);
    EXPECT_TRUE(tab->scaffold()->isWide());
    EXPECT_EQ(tab->methodFilter()->currentText(), QString("Bank"));

    w.delayMs = 0;
    // The signal is emitted directly, so the test covers the tab's reaction to the pager and not
    // the pager's own buttons.
    Q_EMIT tab->scaffold()->pageRequested(3);
    ASSERT_TRUE(spinUntil([&] { return w.c->payments()->state()->page() == 3; }));
    EXPECT_EQ(w.payments().last().queryValue("page"), QString("3"));
    // At 10 rows a page, the first row of page 3 is number 21.
    EXPECT_EQ(tab->model()->row(0).paymentReference, QString("REF21"));
    Q_EMIT tab->scaffold()->pageSizeRequested(20);
    // Waits for the new size and for idle together, since the size may already be changed while
    // its answer is still on the way.
    ASSERT_TRUE(spinUntil([&] { return w.c->payments()->state()->pageSize() == 20 && !rptBusy(w.c); }));
    // A new page size starts again from page 1, although page 3 was on show.
    EXPECT_EQ(w.payments().last().queryValue("page"), QString("1"));
    EXPECT_EQ(w.payments().last().queryValue("limit"), QString("20"));
}

TEST(ReconciledPaymentsTab, CompactListAppendsTheNextPageAndAsksNothingOnTheLast)
{
    // Low enough that one page of cards does not reach the end of the view.
    TabWindow w(800, 500);
    w.pages = 2;
    auto* tab = w.show(new ReconciledPaymentsTab());
    // The default page size is 5, so the first load gives five rows. The message prints row count,
    // request count and busy state to tell a missing load from a surplus one.
    ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 5 && !rptBusy(w.c); }))
        << tab->model()->rowCount() << " rows, " << w.payments().size() << " asked, loading " << rptBusy(w.c);
    EXPECT_FALSE(tab->scaffold()->isWide());
    Q_EMIT tab->scaffold()->loadMoreRequested();
    // The second page is added below the first, 5 + 5 = 10 rows, where the wide layout would
    // replace the rows.
    ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 10 && !rptBusy(w.c); }));
    EXPECT_EQ(w.payments().last().queryValue("page"), QString("2"));
    // Row index 5 is the first of page 2: (2 - 1) * 5 + 0 + 1 = 6.
    EXPECT_EQ(tab->model()->row(5).paymentReference, QString("REF6"));
    const auto asked = w.payments().size();
    // Page 2 of 2 is loaded, so a further loadMore() has to finish without sending a request.
    runTask(w.c->payments()->loadMore());
    EXPECT_EQ(w.payments().size(), asked);
}

TEST(ReconciledPaymentsTab, MethodFilterResetAndExportOfTheFilteredList)
{
    TabWindow w(1280);
    auto* tab = w.show(new ReconciledPaymentsTab());
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.payments().size() == 1; }));
    QToolButton* reset = tab->scaffold()->headerButton("clearFiltersButton");
    ASSERT_NE(reset, nullptr);
    // isVisibleTo(tab) asks whether the button would show if the tab did, so the result does not
    // depend on the state of the window.
    EXPECT_FALSE(reset->isVisibleTo(tab));
    EXPECT_EQ(reset->accessibleName(), QString("Reset"));
    EXPECT_FALSE(ReconciledPaymentsTab::_hasActiveFilters(*w.c));
    EXPECT_TRUE(ReconciledPaymentsTab::appliedFilters(*w.c).isEmpty());

    // QComboBox emits activated for user choices and not for setCurrentIndex, so the test sets the
    // index and then emits the signal itself. Index 2 is the bank entry.
    tab->methodFilter()->setCurrentIndex(2);
    Q_EMIT tab->methodFilter()->activated(2);
    ASSERT_TRUE(spinUntil([&] { return w.payments().size() == 2 && !rptBusy(w.c); }));
    EXPECT_EQ(w.payments().last().queryValue("payment_method"), QString("bank"));
    EXPECT_TRUE(reset->isVisibleTo(tab));
    EXPECT_EQ(ReconciledPaymentsTab::appliedFilters(*w.c), (QList<QPair<QString, QString>>{{"Method", "bank"}}));

    // These two filters are stored without a load, so the checks below read the stored query and
    // not the outcome of a fetch.
    rptStore(w.c, [](PaymentQuery& q) {
        q.tenantId = "12";
        q.endDate = QDate(2025, 3, 1);
    });
    // The list of applied filters writes the end date with a time part, while the export query
    // sends the bare date. Filters that are not set, here property and start date, are left out of
    // both.
    EXPECT_EQ(ReconciledPaymentsTab::appliedFilters(*w.c),
              (QList<QPair<QString, QString>>{{"Method", "bank"}, {"Tenant", "12"}, {"End Date", "2025-03-01 00:00:00.000"}}));
    EXPECT_EQ(ReconciledPaymentsTab::exportQuery(*w.c, "pdf"),
              (QList<QPair<QString, QString>>{{"format", "pdf"}, {"payment_method", "bank"}, {"tenant_id", "12"},
                                              {"end_date", "2025-03-01"}}));

    // The export asks the payments list for every row the same filters match, as a file.
    w.ui.saveFolder = testDataDir();
    // Counts requests on every path, so the later check also catches an export that triggers some
    // other call.
    const auto asked = w.server.requestCount();
    tab->_showExportReconciledPaymentsDialog();
    QPushButton* download = nullptr;
    // The dialog opens asynchronously; assigning inside the condition keeps the button that ended
    // the wait for the click below.
    ASSERT_TRUE(spinUntil([&] { return (download = w.window.button("downloadNowButton")) != nullptr; }))
        << "the export layer opens";
    download->click();
    ASSERT_TRUE(spinUntil([&] { return w.ui.messages("success").contains("Export downloaded successfully."); }));
    EXPECT_EQ(w.server.requestCount(), asked + 1);
    const RecordedRequest sent = w.server.lastRequest();
    EXPECT_EQ(sent.path, QString(kPaymentsPath));
    // Compared as raw bytes, so the order of the parameters matters too. There is no page or limit
    // in it, and the untouched dialog asks for the excel format.
    EXPECT_EQ(sent.rawQuery, QByteArray("download=true&format=excel&payment_method=bank&tenant_id=12&end_date=2025-03-01"));
    EXPECT_EQ(w.ui.messages("loading"), QStringList{"Preparing download..."});
    // value(0) gives an empty string when nothing was saved, so the test fails on the prefix check
    // instead of reading past the end of the list.
    const QString saved = w.ui.messages("save").value(0);
    EXPECT_TRUE(saved.startsWith("Reconciled_Payments_")) << saved.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(testDataDir()).filePath(saved + ".xlsx"))) << saved.toStdString();

    // Moves the size away from the default of 5, so the limit of 5 in the next wait can come only
    // from the reset.
    rptSize(w.c, 20);
    reset->click();
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.payments().last().queryValue("limit") == "5"; }));
    EXPECT_FALSE(ReconciledPaymentsTab::_hasActiveFilters(*w.c));
    EXPECT_EQ(tab->methodFilter()->currentText(), QString("All Methods"));
    EXPECT_FALSE(w.payments().last().hasQueryKey("payment_method"));
    EXPECT_FALSE(w.payments().last().hasQueryKey("tenant_id"));
    // "All Methods" chosen after a method is no filter at all.
    Q_EMIT tab->methodFilter()->activated(2);
    ASSERT_TRUE(spinUntil([&] { return ReconciledPaymentsTab::_hasActiveFilters(*w.c) && !rptBusy(w.c); }));
    // Index 0 is "All Methods"; choosing it must drop the parameter from the query, not send an
    // empty or literal value.
    Q_EMIT tab->methodFilter()->activated(0);
    ASSERT_TRUE(spinUntil([&] { return !ReconciledPaymentsTab::_hasActiveFilters(*w.c) && !rptBusy(w.c); }));
    EXPECT_FALSE(w.payments().last().hasQueryKey("payment_method"));
    EXPECT_FALSE(reset->isVisibleTo(tab));
}

TEST(ReconciledPaymentsTab, EmptyResultShowsItsTwoTexts)
{
    TabWindow w(1280);
    // Zero pages make the fixture answer successfully with no rows, so the empty state is tested
    // and not the error state.
    w.pages = 0;
    auto* tab = w.show(new ReconciledPaymentsTab());
    ASSERT_TRUE(spinUntil([&] { return tab->scaffold()->body() == ListPageScaffold::Body::Empty; }));
    EXPECT_EQ(tab->findChild<QLabel*>("emptyStateTitle")->text(), QString("No payments found"));
    EXPECT_EQ(tab->findChild<QLabel*>("emptyStateMessage")->text(),
              QString("Payment history will appear here once payments are recorded"));
}

TEST(ViewPaymentDetailsDialog, SectionsShowOnlyWithTheirFields)
{
    // The JSON is one payment; the flags say which sections it should open, and bankRows names the
    // rows expected inside the bank section.
    struct Case {
        const char* json;
        bool bill;
        bool bank;
        QStringList bankRows;
    };
    // A bill code alone does not open the bill section, but a bill id does. The bank section needs
    // the exact method "bank" plus a bank name or an account name: an account number alone does
    // not open it, though its row appears once an account name does. "Bank" and "bank_transfer" do
    // not count.
    const Case cases[] = {
        {R"({"bill_code":"B-1"})", false, false, {}},
        {R"({"bill_id":3})", true, false, {}},
        {R"({"payment_method":"bank","bank_account_number":"0123"})", false, false, {}},
        {R"({"payment_method":"bank","bank_name":"KCB"})", false, true, {"bankRow"}},
        {R"({"payment_method":"bank","bank_account_name":"Ops","bank_account_number":"9"})", false, true,
         {"accountNameRow", "accountNumberRow"}},
        {R"({"payment_method":"Bank","bank_name":"KCB"})", false, false, {}},
        {R"({"payment_method":"bank_transfer","bank_name":"KCB"})", false, false, {}},
    };
    DialogWindow window(QSize(1280, 900));
    for (const Case& c : cases) {
        const PaymentListItem p = PaymentListItem::fromJson(paymentJson(c.json));
        // The static rules are checked as well as the widgets built from them, so the two cannot
        // disagree unnoticed.
        EXPECT_EQ(ViewPaymentDetailsDialog::showsBillDetails(p), c.bill) << c.json;
        EXPECT_EQ(ViewPaymentDetailsDialog::showsBankDetails(p), c.bank) << c.json;
        // Each case gets its own dialog, destroyed at the end of the pass, so findChild cannot
        // pick up a section left from an earlier case.
        ViewPaymentDetailsDialog dialog(p, window.window.get());
        EXPECT_EQ(dialog.findChild<QWidget*>("billDetailsSection") != nullptr, c.bill) << c.json;
        EXPECT_EQ(dialog.findChild<QWidget*>("bankDetailsSection") != nullptr, c.bank) << c.json;
        for (const char* name : {"bankRow", "accountNameRow", "accountNumberRow"})
            EXPECT_EQ(dialog.findChild<QWidget*>(name) != nullptr, c.bankRows.contains(name)) << c.json << name;
    }
    const PaymentListItem full = PaymentListItem::fromJson(paymentJson(
        R"({"amount":25000,"payment_method":"mpesa_manual","paid_on":"2025-03-05","created_at":"2025-03-01T14:05:00Z",
            "notes":"","bill_id":4,"bill_type":"rent","bill_amount":25000,"bill_due_date":"2025-03-10"})"));
    ViewPaymentDetailsDialog dialog(full, window.window.get());
    // Looks the label up inside the named row because every row uses the same label name. The row
    // has to exist, so absent rows are checked with findChild directly.
    auto value = [&](const char* row) { return dialog.findChild<QWidget*>(row)->findChild<QLabel*>("rowValue")->text(); };
    // Dialog amounts have two decimals but no thousands separator, unlike the table cells.
    EXPECT_EQ(dialog.findChild<QLabel*>("amountValue")->text(), QString("KSh 25000.00"));
    EXPECT_EQ(value("methodRow"), QString("M-Pesa (manual)"));
    EXPECT_EQ(value("paidOnRow"), QString("05/03/2025"));
    // The time is expected as written in the record, 14:05, with the date turned to
    // day/month/year.
    EXPECT_EQ(value("recordedAtRow"), QString("01/03/2025 14:05"));
    // Missing values fall into two kinds: reference and bill code keep their row and read "N/A",
    // while empty notes and a missing bill status leave the row out altogether.
    EXPECT_EQ(value("referenceRow"), QString("N/A"));
    EXPECT_EQ(dialog.findChild<QWidget*>("notesRow"), nullptr);
    EXPECT_EQ(value("billTypeRow"), QString("Rent"));
    EXPECT_EQ(value("billAmountRow"), QString("KSh 25000.00"));
    EXPECT_EQ(value("billDueDateRow"), QString("10/03/2025"));
    EXPECT_EQ(value("billCodeRow"), QString("N/A"));
    EXPECT_EQ(dialog.findChild<QWidget*>("billStatusRow"), nullptr);
}

TEST(ViewPaymentDetailsDialog, FillsTheWindowBelow600)
{
    // The two widths sit on either side of the limit: 599 fills the window, 600 does not.
    for (const auto& [width, fills] : {std::pair{599, true}, std::pair{600, false}}) {
        DialogWindow window(QSize(width, 800));
        ViewPaymentDetailsDialog dialog(PaymentListItem{}, window.window.get());
        EXPECT_EQ(dialog.fillsWindow(), fills) << width;
        if (!fills) {
            // At 600 the window is the tighter bound: the dialog is 32 narrower than it, 568, and
            // so stays below its maximum of 700.
            EXPECT_EQ(dialog.width(), 568) << "700 at most, within the window";
        }
    }
}

TEST(TenantPaymentsScreen, TitleBarAndDrawerBelowDesktopWidths)
{
    // At 1100 the title bar is already hidden; at 800, further down, it shows.
    TabWindow w(1100);
    // The route is set to the unreconciled section before the screen is built with index 1, so
    // location and section agree.
    w.router.offAllNamed("/agent/financials/tenant-payments/unreconciled");
    auto* screen = w.show(new TenantPaymentsScreen(1));
    spinFor(20);
    EXPECT_FALSE(screen->titleBar()->isVisible());
    EXPECT_NE(qobject_cast<UnreconciledPaymentsTab*>(screen->view()), nullptr);
    EXPECT_EQ(screen->view()->objectName(), QString("UnreconciledPaymentsTab"));

    // Building a second TabWindow makes its router the root and registers its own services, so the
    // first one is not driven any more from here on.
    TabWindow narrow(800);
    auto* reconciled = narrow.show(new TenantPaymentsScreen(0));
    spinFor(20);
    ASSERT_TRUE(reconciled->titleBar()->isVisible());
    EXPECT_EQ(reconciled->findChild<QLabel*>("tenantPaymentsTitle")->text(), QString("Reconciled Payments"));
    EXPECT_NE(qobject_cast<ReconciledPaymentsTab*>(reconciled->view()), nullptr);
    reconciled->menuButton()->click();
    QPushButton* same = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (same = narrow.window.window->findChild<QPushButton*>("tenantPaymentsSection0")) != nullptr;
    }));
    EXPECT_TRUE(same->isChecked());
    // The history is compared before and after, since a push of the same route would leave the
    // current location looking unchanged.
    const QStringList before = narrow.router.history();
    same->click();
    EXPECT_EQ(narrow.router.history(), before);
    // Waits until the drawer is gone, so the next click on the menu button opens a new one and the
    // search below cannot find a button of the old one.
    ASSERT_TRUE(spinUntil([&] { return narrow.window.window->findChild<QWidget*>("tenantPaymentsDrawerPanel") == nullptr; }));
    reconciled->menuButton()->click();
    QPushButton* other = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (other = narrow.window.window->findChild<QPushButton*>("tenantPaymentsSection1")) != nullptr;
    }));
    other->click();
    EXPECT_EQ(narrow.router.currentLocation(), QString("/agent/financials/tenant-payments/unreconciled"));
}

TEST(ReconciledPaymentsTab, AnEndDateAloneIsAnActiveFilterShownOnItsField)
{
    TabWindow w(1280);
    auto* tab = w.show(new ReconciledPaymentsTab());
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.payments().size() == 1; }));
    EXPECT_EQ(tab->dateFilter(false)->text(), QString("Select date"));
    rptStore(w.c, [](PaymentQuery& q) { q.endDate = QDate(2025, 3, 1); });
    // Read straight after storing, with no wait and no load, so the field has to follow the stored
    // query and not the fetched answer.
    EXPECT_EQ(tab->dateFilter(false)->text(), QString("01/03/2025"));
    // The argument true means the start date; setting the end date must not leak into that field.
    EXPECT_EQ(tab->dateFilter(true)->text(), QString("Select date"));
    EXPECT_TRUE(ReconciledPaymentsTab::_hasActiveFilters(*w.c));
    EXPECT_TRUE(tab->scaffold()->headerButton("clearFiltersButton")->isVisibleTo(tab));
    // Passes the stored query back unchanged; a request still has to go out and carry the end
    // date.
    runTask(w.c->payments()->applyFilters(w.c->payments()->query()));
    EXPECT_EQ(w.payments().last().queryValue("end_date"), QString("2025-03-01"));
}

TEST(ReconciledPaymentsTab, LightRowsWithoutAWholeIdAreLeftOut)
{
    // Ids may be whole numbers or strings holding one, so 4, "7" and 9 stay, while "x", a missing
    // id and 2.5 are dropped.
    const QList<QJsonObject> rows{paymentJson(R"({"id":4,"name":"Grace","property_name":"Ruaka"})"),
                                  paymentJson(R"({"id":"7","property_name":null,"name":"Kilimani"})"),
                                  paymentJson(R"({"id":"x","name":"No"})"), paymentJson(R"({"name":"No id"})"),
                                  paymentJson(R"({"id":2.5,"name":"Half"})"), paymentJson(R"({"id":9})")};
    QStringList tenants, properties, ids;
    // The comma joins both appends into one statement, which keeps labels and ids in step without
    // braces.
    for (const auto& i : ReconciledPaymentsTab::pickItems(rows, true))
        tenants << i.label, ids << i.value.toString();
    for (const auto& i : ReconciledPaymentsTab::pickItems(rows, false))
        properties << i.label;
    EXPECT_EQ(ids, (QStringList{"4", "7", "9"}));
    // Tenants are labelled by name. Properties prefer property_name and fall back to name when it
    // is null, as in row 7. Row 9 has neither and gets the generic word.
    EXPECT_EQ(tenants, (QStringList{"Grace", "Kilimani", "Tenant"}));
    EXPECT_EQ(properties, (QStringList{"Ruaka", "Kilimani", "Property"}));
}

TEST(ReconciledPaymentsTab, APickedTenantFiltersByItsIdAndClearingShowsAllTenants)
{
    TabWindow w(1280);
    // The second tenant has an id that is not a number and must not reach the pick list.
    w.server.on("GET", "/api/agent/tenants", FixtureResponse::json(200, QByteArray(
        R"({"success":true,"data":[{"id":12,"name":"Grace Achieng"},{"id":"bad","name":"Skip"}]})")));
    Registry::instance().put(new AgentTenantApiService(HttpHelper(w.server.baseUrl())));
    Registry::instance().put(new LookupsApiService(HttpHelper(w.server.baseUrl())));
    // Stored before the tab exists, so the tab knows an id but no name for it and can show just
    // the generic "Property".
    rptStore(w.c, [](PaymentQuery& q) { q.propertyId = "3"; });
    auto* tab = w.show(new ReconciledPaymentsTab());
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.payments().size() == 1; }));
    EXPECT_EQ(tab->tenantFilter()->text(), QString("All Tenants"));
    EXPECT_EQ(tab->propertyFilter()->text(), QString("Property")) << "a filter set elsewhere has no name here";
    tab->tenantFilter()->click();
    QListWidget* list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        auto* dialog = w.window.window->findChild<QWidget*>("tenantSearchDialog");
        list = dialog ? dialog->findChild<QListWidget*>("pickList") : nullptr;
        // Two entries are the "All Tenants" row and Grace; the wait therefore covers both the
        // opening of the dialog and the arrival of its data.
        return list && list->count() == 2;
    }));
    EXPECT_EQ(list->item(0)->text(), QString("All Tenants"));
    EXPECT_EQ(list->item(1)->text(), QString("Grace Achieng"));
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return w.payments().size() == 2 && !rptBusy(w.c); }));
    EXPECT_EQ(w.payments().last().queryValue("tenant_id"), QString("12"));
    EXPECT_EQ(tab->tenantFilter()->text(), QString("Grace Achieng"));
    // A size other than the default makes the return to 5 visible when the filters are cleared.
    rptSize(w.c, 20);
    tab->_clearAllFilters();
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.c->payments()->state()->pageSize() == 5; }));
    EXPECT_EQ(tab->tenantFilter()->text(), QString("All Tenants"));
    EXPECT_EQ(tab->propertyFilter()->text(), QString("All Properties"));
    EXPECT_FALSE(w.payments().last().hasQueryKey("tenant_id"));
}

// Below desktop widths the filters sit in a sheet: each control applies at
// once, "Apply Filters" asks for page 1 again and "Clear All" clears every
// filter; the filters button wears its dot only while a filter is set.
TEST(ReconciledPaymentsTab, CompactFiltersSheetAppliesAtOnceAndClearsAll)
{
    TabWindow w(800, 500);
    auto* tab = w.show(new ReconciledPaymentsTab());
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.payments().size() == 1; }));
    QToolButton* filters = tab->scaffold()->headerButton("filtersButton");
    ASSERT_NE(filters, nullptr);
    QWidget* dot = filters->findChild<QWidget*>("filtersDot");
    ASSERT_NE(dot, nullptr);
    // isVisible() is true only when the window and all parents are shown too, which suits the
    // layout checks; the dot is checked with isVisibleTo against its button alone.
    EXPECT_TRUE(filters->isVisible());
    EXPECT_FALSE(dot->isVisibleTo(filters));
    EXPECT_FALSE(tab->tenantFilter()->isVisible()) << "the wide filter row is hidden";
    EXPECT_FALSE(tab->scaffold()->headerButton("clearFiltersButton")->isVisible());
    EXPECT_EQ(tab->scaffold()->primaryButton()->text(), QString("Record Payment"));

    // Opens the sheet and waits until it is visible. A timeout is not reported here, so callers
    // test the result for null.
    const auto openSheet = [&]() -> QWidget* {
        filters->click();
        QWidget* sheet = nullptr;
        spinUntil([&] { return (sheet = tab->filtersSheet()) != nullptr && sheet->isVisible(); });
        return sheet;
    };
    QWidget* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The controls are looked up inside the sheet because the wide filter row has its own set,
    // which exists while hidden.
    auto* clearAll = sheet->findChild<QPushButton*>("filtersClearAll");
    auto* apply = sheet->findChild<QPushButton*>("filtersApply");
    auto* method = sheet->findChild<QComboBox*>("methodFilter");
    ASSERT_TRUE(clearAll && apply && method);
    EXPECT_FALSE(clearAll->isEnabled());
    EXPECT_EQ(sheet->findChild<QPushButton*>("tenantFilter")->text(), QString("All Tenants"));
    EXPECT_EQ(sheet->findChild<QPushButton*>("propertyFilter")->text(), QString("All Properties"));

    method->setCurrentIndex(1);
    Q_EMIT method->activated(1);
    // The second request goes out before "Apply Filters" is pressed.
    ASSERT_TRUE(spinUntil([&] { return w.payments().size() == 2 && !rptBusy(w.c); }));
    EXPECT_EQ(w.payments().last().queryValue("payment_method"), QString("cash"));
    EXPECT_TRUE(clearAll->isEnabled());
    EXPECT_TRUE(dot->isVisibleTo(filters));
    EXPECT_EQ(tab->methodFilter()->currentText(), QString("Cash")) << "the wide row follows";

    apply->click();
    // Applying sends a third request even though the filter has not changed since the second.
    ASSERT_TRUE(spinUntil([&] { return w.payments().size() == 3 && !rptBusy(w.c); }));
    EXPECT_EQ(w.payments().last().queryValue("page"), QString("1"));
    EXPECT_EQ(w.payments().last().queryValue("payment_method"), QString("cash"));
    // Once the sheet has closed, the pointers taken from it are no longer used; the controls are
    // fetched again after it is reopened.
    ASSERT_TRUE(spinUntil([&] { return tab->filtersSheet() == nullptr; })) << "the sheet closes";
    EXPECT_EQ(w.c->payments()->query().method, QString("cash"));

    rptSize(w.c, 20);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The reopened sheet starts from the stored filter, not from its defaults.
    EXPECT_EQ(sheet->findChild<QComboBox*>("methodFilter")->currentText(), QString("Cash"));
    clearAll = sheet->findChild<QPushButton*>("filtersClearAll");
    ASSERT_TRUE(clearAll->isEnabled());
    clearAll->click();
    ASSERT_TRUE(spinUntil([&] {
        // The limit was 20, so a request with limit 5 marks the load made by "Clear All", which
        // also closes the sheet.
        return !rptBusy(w.c) && w.payments().last().queryValue("limit") == "5" && tab->filtersSheet() == nullptr;
    }));
    EXPECT_FALSE(w.payments().last().hasQueryKey("payment_method"));
    EXPECT_FALSE(dot->isVisibleTo(filters));

    // Widening the window brings the filter row back and hides the button.
    w.window.window->resize(1280, 900);
    ASSERT_TRUE(spinUntil([&] { return tab->scaffold()->isWide(); }));
    EXPECT_TRUE(tab->tenantFilter()->isVisible());
    EXPECT_FALSE(filters->isVisible());
    EXPECT_EQ(tab->scaffold()->primaryButton()->text(), QString("Record Tenant Payment"));
}

// A date field's picker offers 1 January 2020 up to today and opens at
// today while the date is unset; the picked day is sent as yyyy-MM-dd.
TEST(ReconciledPaymentsTab, DatePickerOffersDaysFrom2020UpToToday)
{
    TabWindow w(1280);
    auto* tab = w.show(new ReconciledPaymentsTab());
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.payments().size() == 1; }));
    // The start field goes first, so payment loads total 2 after the first pass and 3 after the
    // second. In the second pass the start date is already set, yet the end picker must still open
    // at today.
    for (bool start : {true, false}) {
        tab->dateFilter(start)->click();
        DateRangePicker* picker = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (picker = w.window.window->findChild<DateRangePicker*>()) != nullptr; }));
        QCalendarWidget* calendar = picker->startCalendar();
        EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1)) << start;
        EXPECT_EQ(calendar->maximumDate(), QDate::currentDate()) << start;
        EXPECT_EQ(calendar->selectedDate(), QDate::currentDate()) << start;
        // A date outside the range is pulled to the nearest bound, so 31 December 2019 becomes 1
        // January 2020.
        calendar->setSelectedDate(QDate(2019, 12, 31));
        EXPECT_EQ(calendar->selectedDate(), QDate(2020, 1, 1)) << "no day before the first";
        calendar->setSelectedDate(QDate::currentDate().addDays(1));
        EXPECT_EQ(calendar->selectedDate(), QDate::currentDate()) << "no day after today";
        // The two days differ, so a value written to the wrong field is noticed; the first is a
        // leap day and the second a month's last day.
        const QDate day = start ? QDate(2024, 2, 29) : QDate(2025, 1, 31);
        // Emits the calendar's click signal as a mouse click would, since selecting a date in code
        // does not emit it.
        Q_EMIT calendar->clicked(day);
        picker->applyButton()->click();
        // The search above takes the first picker it finds in the window, so the old one must be
        // gone before the next is opened.
        ASSERT_TRUE(spinUntil([&] { return w.window.window->findChild<DateRangePicker*>() == nullptr; }));
        ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.payments().size() == (start ? 2 : 3); }));
        EXPECT_EQ(w.payments().last().queryValue(start ? "start_date" : "end_date"), day.toString("yyyy-MM-dd"));
        EXPECT_EQ(tab->dateFilter(start)->text(), day.toString("dd/MM/yyyy"));
    }
    // Reopened, the picker starts at the field's date.
    tab->dateFilter(true)->click();
    DateRangePicker* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = w.window.window->findChild<DateRangePicker*>()) != nullptr; }));
    // The start field still holds the leap day from the first pass; the end date chosen later has
    // not replaced it.
    EXPECT_EQ(picker->startCalendar()->selectedDate(), QDate(2024, 2, 29));
    picker->findChild<QPushButton*>("cancelDatesButton")->click();
    ASSERT_TRUE(spinUntil([&] { return w.window.window->findChild<DateRangePicker*>() == nullptr; }));
    EXPECT_EQ(w.c->payments()->query().startDate, QDate(2024, 2, 29)) << "a cancelled pick changes nothing";
}

// Keystrokes within the pause give one property search, with the latest
// text; a text of spaces loads the unfiltered list.
TEST(ReconciledPaymentsTab, PropertySearchWaitsForThePauseAndSendsTheLatestText)
{
    TabWindow w(1280);
    // Properties arrive one level deeper than tenants, as data inside data. The fixture ignores
    // the search text and returns the same two rows each time, of which the one with the id "x" is
    // dropped.
    w.server.on("GET", "/api/agent/properties", FixtureResponse::json(200, QByteArray(
        R"({"success":true,"data":{"data":[{"id":3,"property_name":"Ruaka Heights"},{"id":"x","name":"Skip"}]}})")));
    auto* tab = w.show(new ReconciledPaymentsTab());
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.payments().size() == 1; }));
    // Rebuilds the list from the server's record on each call, so it can be used as a condition
    // while waiting.
    const auto propertyLoads = [&] {
        QList<RecordedRequest> out;
        for (const auto& r : w.server.requests())
            if (r.path == "/api/agent/properties")
                out.append(r);
        return out;
    };
    tab->propertyFilter()->click();
    QWidget* dialog = nullptr;
    QListWidget* list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        dialog = w.window.window->findChild<QWidget*>("propertySearchDialog");
        list = dialog ? dialog->findChild<QListWidget*>("pickList") : nullptr;
        return list && list->count() == 2;
    }));
    EXPECT_EQ(list->item(0)->text(), QString("All Properties"));
    EXPECT_EQ(list->item(1)->text(), QString("Ruaka Heights"));
    // Opening the dialog loads the list once, with no search parameter.
    ASSERT_EQ(propertyLoads().size(), 1);
    EXPECT_FALSE(propertyLoads().first().hasQueryKey("search"));

    auto* search = dialog->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, "Rua");
    // Three keys are typed but one more load is expected. Had each key loaded, the second request
    // would carry "R" and fail the check below.
    ASSERT_TRUE(spinUntil([&] { return propertyLoads().size() == 2; }));
    EXPECT_EQ(propertyLoads().last().queryValue("search"), QString("Rua"));
    // Clearing changes the text too, but the spaces follow within the pause, so both together lead
    // to a single load, the third.
    search->clear();
    QTest::keyClicks(search, "   ");
    ASSERT_TRUE(spinUntil([&] { return propertyLoads().size() == 3; }));
    EXPECT_FALSE(propertyLoads().last().hasQueryKey("search"));

    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return w.payments().size() == 2 && !rptBusy(w.c); }));
    // The id of the chosen row is sent, while the field shows its name.
    EXPECT_EQ(w.payments().last().queryValue("property_id"), QString("3"));
    EXPECT_EQ(tab->propertyFilter()->text(), QString("Ruaka Heights"));
}

// A filter changed while a fetch runs is fetched once that fetch ends, and
// the list shows the answer to the newest filter.
TEST(ReconciledPaymentsTab, AFilterChangedDuringAFetchIsFetchedAfterIt)
{
    TabWindow w(1280);
    auto* tab = w.show(new ReconciledPaymentsTab());
    ASSERT_TRUE(spinUntil([&] { return !rptBusy(w.c) && w.payments().size() == 1; }));
    // Slows the answers so that the second choice is made while the first fetch is still open.
    w.delayMs = 300;
    tab->methodFilter()->setCurrentIndex(1);
    Q_EMIT tab->methodFilter()->activated(1);
    ASSERT_TRUE(spinUntil([&] { return w.payments().size() == 2; }));
    // Confirms the overlap: without a running fetch at this point the test would check two
    // ordinary loads in a row.
    ASSERT_TRUE(rptBusy(w.c));
    tab->methodFilter()->setCurrentIndex(2);
    Q_EMIT tab->methodFilter()->activated(2);
    // The second answer starts after the first has ended, each delayed by 300 ms, so the wait is
    // given its own longer limit.
    ASSERT_TRUE(spinUntil([&] { return w.payments().size() == 3 && !rptBusy(w.c); }, 5000));
    // Both choices reach the server in the order they were made; the first is not cancelled or
    // rewritten.
    EXPECT_EQ(w.payments().at(1).queryValue("payment_method"), QString("cash"));
    EXPECT_EQ(w.payments().at(2).queryValue("payment_method"), QString("bank"));
    EXPECT_EQ(tab->methodFilter()->currentText(), QString("Bank"));
    // Leaves room for a repeated fetch to show itself: the waiting filter must be fetched once,
    // not again after its own answer.
    spinFor(50);
    EXPECT_EQ(w.payments().size(), 3);
}
