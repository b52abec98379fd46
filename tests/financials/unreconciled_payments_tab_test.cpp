/*
 * Drives the unreconciled payments tab and its map dialog against an in-process HTTP server,
 * checking what the user sees and which requests go out. A fixture registers API services that
 * point at that server, then a test sets the answers, opens the tab or dialog and acts on it.
 * Loads and posts finish asynchronously, so tests spin the event loop until a state is reached
 * before asserting on it. Routes must therefore be set before the action that requests them. The
 * formatting and projection rules are tested through static functions and a bare model, with no
 * window or server.
 */
#include "banking/api/agent_banking_api_service.h"
#include "banking/screens/banking_cards.h"
#include "billing/api/agent_billing_api_service.h"
#include "financials/controllers/unpaid_bills.h"
#include "financials/controllers/unreconciled_payments_controller.h"
#include "financials/screens/map_unmapped_payment_dialog.h"
#include "financials/screens/payment_selection.h"
#include "financials/screens/unreconciled_payments_tab.h"
#include "foundation/async.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/money_limit_cases.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

// The mapping POST goes to this path plus "/<inbox_payment_id>/map", so the constant serves as the
// exact list path in count() and as a prefix in sent().
const QString kUnmappedListPath = QStringLiteral("/api/agent/billing/payments/unmapped");
const QString kBillsPath = QStringLiteral("/api/agent/billing/bills");

// Text that does not parse yields an empty object, not an error. A typo in a test's JSON therefore
// looks like a record with all fields missing.
QJsonObject unmappedJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Builds one page of the list answer. Rows get ids 1 to count and codes SGK1, SGK2 and so on, so a
// test can tell which row was picked. The total is independent of count: unmappedRows(5, 12, 5) is
// a full first page of five with seven more rows on the server.
QByteArray unmappedRows(int count, int total, int limit)
{
    QJsonArray rows;
    for (int i = 1; i <= count; ++i)
        rows.append(QJsonObject{{"inbox_payment_id", i}, {"provider_transaction_code", QString("SGK%1").arg(i)},
                                {"transaction_amount", 12500}, {"provider_name", "M-Pesa"},
                                {"transaction_timestamp", "2025-03-01T10:00:00Z"}});
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"data", QJsonObject{{"data", rows},
                                                          {"pagination", QJsonObject{{"total", total}, {"limit", limit}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Builds one page of the bills answer. The defaults say there is a single page, so a reader that
// follows totalPages stops after one request; pass both numbers to test paging.
QByteArray billsPage(const QJsonArray& bills, int page = 1, int totalPages = 1)
{
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"data", QJsonObject{{"data", bills},
                                                          {"pagination", QJsonObject{{"page", page}, {"totalPages", totalPages}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Owns all that a tab test needs. Members are destroyed in reverse order after the destructor body
// has run, so the server, declared first, outlives the window and the widgets in it.
struct UnmappedWindow {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    DialogWindow window;
    // A QPointer turns null by itself when the tab is destroyed elsewhere, so the delete in the
    // destructor cannot hit the same widget twice. It also stays null in tests that open only the
    // dialog, where that delete does nothing.
    QPointer<QWidget> page;
    explicit UnmappedWindow(int width) : window(QSize(width, 900))
    {
        // Bank requests get an empty list by default, so a test need not set that route unless
        // banks matter to it.
        server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})")));
        // The registry is a process-wide instance shared by all tests. These entries carry the
        // base URL of this fixture's own server, so they must be in place before a tab or dialog
        // is built and gone before the next test starts.
        Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
    }
    ~UnmappedWindow()
    {
        // The tab goes first, while the services are still registered; resetting the registry
        // before that would leave a living page without them.
        delete page;
        Registry::instance().reset();
    }
    // Puts the tab in the window without margins, so the tab is as wide as the width given to the
    // fixture and the breakpoint tests measure the real limit. Call it once per fixture, because a
    // QWidget accepts only one layout.
    UnreconciledPaymentsTab* showTab()
    {
        auto* tab = new UnreconciledPaymentsTab();
        auto* col = new QVBoxLayout(window.window.get());
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(tab);
        page = tab;
        return tab;
    }
    // Compares the whole path, whatever the method or query. Asked for the list path, it counts
    // page loads but not the mapping POST, whose path is longer.
    int count(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == path;
        return n;
    }
};

} // namespace

// Reads the model directly, role by role, without a view. The three rows are a full record, a
// partial one and an empty object, so each fallback text has a row that triggers it.
TEST(UnreconciledPaymentsTab, CellsAndCardsAsTheRecordHoldsThem)
{
    UnmappedPaymentsModel model(UnreconciledPaymentsTab::columns(), &UnreconciledPaymentsTab::rowActions);
    // The inputs differ in form on purpose: a timestamp against a bare date, and an amount as a
    // number against one as a string. "1234567.5" must still come out as KSh 1,234,567.50.
    model.setRows({UnmappedPayment::fromJson(unmappedJson(
                       R"({"transaction_timestamp":"2025-03-01T10:00:00Z","provider_name":"<b>M-Pesa</b>","transaction_amount":12500,
                           "provider_transaction_code":"SGK4H7Q2LM","customer_name":"Wanjiru","customer_mobile_number":"254712000111"})")),
                   UnmappedPayment::fromJson(unmappedJson(R"({"transaction_timestamp":"2025-03-02","transaction_amount":"1234567.5"})")),
                   UnmappedPayment::fromJson(unmappedJson(R"({})"))});
    auto cell = [&](int row, int col, int role = Qt::DisplayRole) { return model.data(model.index(row, col), role); };
    const char* const headers[] = {"Date", "Provider", "Amount (KSh)", "Reference", "Customer Info", "Status", "Actions"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), QString(headers[i])) << i;
    // Each case gives row, column, the table's text and the card's text. The two are listed
    // separately because they come from different roles and could drift apart.
    struct Case {
        int row, col;
        const char* table;
        const char* card;
    } cases[] = {
        {0, 0, "01/03/2025", "01/03/2025"},  {1, 0, "02/03/2025", "02/03/2025"}, {2, 0, "N/A", "N/A"},
        {0, 1, "<b>M-Pesa</b>", "<b>M-Pesa</b>"}, {2, 1, "N/A", "N/A"},
        {0, 2, "KSh 12,500.00", "KSh 12,500.00"},   {1, 2, "KSh 1,234,567.50", "KSh 1,234,567.50"}, {2, 2, "KSh 0.00", "KSh 0.00"},
        {0, 3, "SGK4H7Q2LM", "SGK4H7Q2LM"},   {2, 3, "N/A", "N/A"},
        {0, 4, "Wanjiru", "Wanjiru"}, {2, 4, "N/A", "N/A"},
        {0, 5, "Unmapped", "Unmapped"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cell(c.row, c.col).toString(), QString(c.table)) << c.row << "," << c.col;
        EXPECT_EQ(cell(c.row, c.col, ColumnModelBase::CardTextRole).toString(), QString(c.card)) << c.row << "," << c.col;
    }
    EXPECT_TRUE(cell(0, 5, ColumnModelBase::BadgeRole).toBool());
    // The same status has two colours: red as a table badge and orange on a card. Changing one
    // must not change the other.
    EXPECT_EQ(cell(0, 5, Qt::ForegroundRole).value<QColor>(), Material::red);
    EXPECT_EQ(cell(0, 5, ColumnModelBase::CardColorRole).value<QColor>(), Material::orange);
    EXPECT_EQ(cell(0, 2, ColumnModelBase::CardColorRole).value<QColor>(), Material::green600);
    EXPECT_EQ(cell(0, 2, ColumnModelBase::CardLabelRole).toString(), QString("Amount"));
    EXPECT_EQ(cell(0, 3, ColumnModelBase::CardLabelRole).toString(), QString("Ref"));
    // The customer is left off the card altogether, so its name and phone are reachable only in
    // the table.
    EXPECT_FALSE(cell(0, 4, ColumnModelBase::OnCardRole).toBool());
    // The phone is the customer cell's second line; a screen reader hears both.
    EXPECT_EQ(cell(0, 4, ColumnModelBase::SubTextRole).toString(), QString("254712000111"));
    EXPECT_EQ(cell(2, 4, ColumnModelBase::SubTextRole).toString(), QString());
    EXPECT_EQ(cell(0, 4, Qt::AccessibleTextRole).toString(), QString("Wanjiru, 254712000111"));
    EXPECT_EQ(cell(0, 4, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
    EXPECT_EQ(cell(0, 6).toString(), QString("View & Map"));
    // The visible text is the same on each row, so the accessible text adds the reference to tell
    // the buttons apart. A row without a reference falls back to N/A.
    EXPECT_EQ(cell(0, 6, Qt::AccessibleTextRole).toString(), QString("View & Map SGK4H7Q2LM"));
    EXPECT_EQ(cell(2, 6, Qt::AccessibleTextRole).toString(), QString("View & Map N/A"));
    // A space between date and time is accepted as well as the ISO "T".
    EXPECT_EQ(UnreconciledPaymentsTab::dateText(QString("2025-03-01 10:00")), QString("01/03/2025"));
}

TEST(UnreconciledPaymentsTab, TableFromTheDesktopWidthAndCardsBelowIt)
{
    // 1024 and 1025 sit on either side of the limit: at 1024 the cards still show, and one pixel
    // more brings the table. 1920 checks that it stays that way on a large screen.
    for (const auto& [width, wide] : {std::pair{1024, false}, std::pair{1025, true}, std::pair{1920, true}}) {
        UnmappedWindow w(width);
        w.server.on("GET", kUnmappedListPath, FixtureResponse::json(200, unmappedRows(3, 3, 5)));
        auto* tab = w.showTab();
        // Rows in the model are not enough, since the state may still be busy at that moment;
        // waiting for both keeps the visibility checks off a half-finished load.
        ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 3 && !tab->controller()->payments()->state()->isBusy(); })) << width;
        EXPECT_EQ(tab->scaffold()->isWide(), wide) << width;
        EXPECT_EQ(tab->scaffold()->body(), ListPageScaffold::Body::Rows) << width;
        EXPECT_EQ(tab->scaffold()->table()->isVisible(), wide) << width;
        EXPECT_EQ(tab->scaffold()->cards()->isVisible(), !wide) << width;
        EXPECT_EQ(tab->findChild<QWidget*>("listTitle")->isVisible(), wide) << width;
        EXPECT_TRUE(tab->scaffold()->headerButton("downloadButton")->isVisible()) << width;
        // Three rows of a total of three leave nothing to fetch, so the "load more" row stays
        // hidden even in the card layout.
        EXPECT_FALSE(tab->scaffold()->loadMoreRow()->isVisible()) << width;
        EXPECT_EQ(w.server.requests().first().rawQuery, QByteArray("page=1&limit=5"));
    }
}

// Checks the card's content and geometry from the static functions first, then clicks a real card
// in a narrow window to see that its button opens the dialog for that card's payment.
TEST(UnreconciledPaymentsTab, NarrowCardsResolveFromTheirOwnButton)
{
    const PaintedCardSpec spec = UnreconciledPaymentsTab::cardSpec(UnmappedPayment::fromJson(unmappedJson(
        R"({"transaction_timestamp":"2025-03-01T10:00:00Z","provider_name":"M-Pesa","transaction_amount":1234567.5,
            "provider_transaction_code":"SGK4H7Q2LM"})")));
    EXPECT_EQ(spec.title, QString("01/03/2025"));
    EXPECT_EQ(spec.chipText, QString("Unmapped"));
    EXPECT_EQ(spec.chipColor, Material::orange);
    EXPECT_EQ(spec.edgeColor, Material::orange);
    ASSERT_EQ(spec.metrics.size(), 3);
    EXPECT_EQ(spec.metrics.at(0).value, QString("M-Pesa"));
    EXPECT_EQ(spec.metrics.at(1).label, QString("Ref"));
    EXPECT_EQ(spec.metrics.at(2).value, QString("KSh 1,234,567.50"));
    EXPECT_EQ(spec.metrics.at(2).accent, Material::green600);
    ASSERT_EQ(spec.actions.size(), 1);
    EXPECT_EQ(spec.actions.first().text, QString("Resolve"));
    // Provider and reference share a line; the button takes the card's width.
    const PaintedCardDelegate::Layout l = PaintedCardDelegate::layout(spec, QRect(0, 0, 400, 0));
    EXPECT_EQ(l.metrics.at(0).top(), l.metrics.at(1).top());
    EXPECT_GT(l.metrics.at(2).top(), l.metrics.at(0).top());
    EXPECT_EQ(l.actions.first().width(), l.metrics.at(2).width());
    EXPECT_GE(l.dividerY, 0);

    UnmappedWindow w(500);
    w.server.on("GET", kUnmappedListPath, FixtureResponse::json(200, unmappedRows(2, 2, 5)));
    auto* tab = w.showTab();
    ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 2 && tab->scaffold()->cards()->isVisible(); }));
    ListCardView* cards = tab->scaffold()->cards();
    // The second row is used because a click that wrongly resolved to the first one would give
    // SGK1 instead of the SGK2 expected below.
    const QRect second = cards->visualRect(tab->model()->index(1, 0));
    ASSERT_TRUE(second.isValid());
    // The button is painted, so there is no child widget to click. Running the delegate's own
    // layout function on the card's visual rectangle gives the spot where the button is drawn.
    const PaintedCardDelegate::Layout drawn = PaintedCardDelegate::layout(UnreconciledPaymentsTab::cardSpec(tab->model()->row(1)), second);
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, drawn.actions.first().center());
    MapUnmappedPaymentDialog* dialog = nullptr;
    // The lambda assigns as it tests, so the pointer is set by the time the wait succeeds. The
    // click returns before the dialog has to exist.
    ASSERT_TRUE(spinUntil([&] { return (dialog = w.window.content<MapUnmappedPaymentDialog>()) != nullptr; }));
    EXPECT_EQ(dialog->payment().providerTransactionCode, QString("SGK2"));
    // Full screen: "Map Payment" above "Cancel", each the form's width.
    ASSERT_TRUE(dialog->isFullScreen());
    auto* stack = dialog->findChild<QWidget*>("formButtonStack");
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->isAncestorOf(dialog->submitButton()));
    EXPECT_LT(dialog->submitButton()->y(), dialog->cancelButton()->y());
    EXPECT_EQ(dialog->submitButton()->width(), dialog->cancelButton()->width());
}

TEST(UnreconciledPaymentsTab, AFailedLoadWithoutRowsIsAnErrorNotTheEmptyState)
{
    UnmappedWindow w(1280);
    // The queued 500 is used up by the first load; the standing route answers after that. The
    // retry therefore gets a successful but empty page, which takes the body from Error to Empty.
    w.server.enqueue(FixtureResponse::json(500, QByteArray(R"({"message":"Inbox unavailable"})")));
    w.server.on("GET", kUnmappedListPath, FixtureResponse::json(200, unmappedRows(0, 0, 5)));
    auto* tab = w.showTab();
    ASSERT_TRUE(spinUntil([&] { return tab->scaffold()->body() == ListPageScaffold::Body::Error; }));
    EXPECT_EQ(tab->findChild<QLabel*>("errorStateMessage")->text(), QString("Inbox unavailable"));
    EXPECT_FALSE(tab->emptyPanel()->isVisible());
    EXPECT_FALSE(tab->scaffold()->pager()->isVisible());
    auto* retry = tab->findChild<QPushButton*>("tryAgainButton");
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(spinUntil([&] { return tab->scaffold()->body() == ListPageScaffold::Body::Empty; }));
    EXPECT_TRUE(tab->emptyPanel()->isVisible());
    EXPECT_FALSE(tab->scaffold()->pager()->isVisible());
    EXPECT_NE(tab->findChild<QLabel*>("noUnmappedPillText"), nullptr);
    EXPECT_EQ(tab->findChild<QLabel*>("noUnmappedPillText")->text(), QString("You currently have no unmapped payments"));
    EXPECT_EQ(tab->findChildren<QWidget*>("howItWorksStep").size(), 3);
    // The pill fades in on an overshooting curve, its opacity never beyond 1.
    QVariantAnimation* rise = tab->pillAnimation();
    EXPECT_EQ(rise->duration(), 1000);
    EXPECT_EQ(rise->easingCurve().type(), QEasingCurve::OutBack);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(tab->risingPill()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    double highest = 0;
    // Qt calls slots in the order they were connected, so this one reads the opacity after the
    // handler the tab connected when it was built. Using the effect as context ends the connection
    // with it.
    QObject::connect(rise, &QVariantAnimation::valueChanged, fade, [&highest, fade] { highest = std::max(highest, fade->opacity()); });
    // With Qt's default overshoot, OutBack peaks near 1.10 at about 58% of the time and still
    // stands near 1.08 at 70%. At 700 of 1000 ms the raw curve is thus above 1, which is where the
    // limit on the opacity matters.
    rise->setCurrentTime(700); // past the curve's peak
    EXPECT_LE(highest, 1.0);
    rise->setCurrentTime(1000);
    EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
}

// A load that fails after rows were shown differs from a first load that fails: the rows stay, and
// the error is held in the state instead of replacing the body.
TEST(UnreconciledPaymentsTab, AFailedPageChangeKeepsTheRowsAndThePager)
{
    UnmappedWindow w(1280);
    // Five of twelve rows at five per page make three pages, so page 3 is a valid target. This
    // queued answer serves the first load and the standing 500 serves the page change.
    w.server.enqueue(FixtureResponse::json(200, unmappedRows(5, 12, 5)));
    w.server.on("GET", kUnmappedListPath, FixtureResponse::json(500, QByteArray(R"({"message":"Inbox unavailable"})")));
    auto* tab = w.showTab();
    ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 5 && !tab->controller()->payments()->state()->isBusy(); }));
    EXPECT_TRUE(tab->scaffold()->pager()->isVisible());
    // Emitting the scaffold's signal stands in for a click on the pager, so the test does not
    // depend on how the pager draws its buttons.
    Q_EMIT tab->scaffold()->pageRequested(3);
    ASSERT_TRUE(spinUntil([&] { return !tab->controller()->payments()->state()->error().isEmpty(); }));
    EXPECT_EQ(w.server.lastRequest().queryValue("page"), QString("3"));
    EXPECT_EQ(tab->scaffold()->body(), ListPageScaffold::Body::Rows);
    EXPECT_EQ(tab->model()->rowCount(), 5);
    // The request asked for page 3, yet the state still says 1. The page number moves only with a
    // successful load, so it keeps matching the rows on screen.
    EXPECT_EQ(tab->controller()->payments()->state()->page(), 1);
}

TEST(UnreconciledPaymentsTab, TheExportDialogStartsAtExcelEachTime)
{
    UnmappedWindow w(1280);
    w.server.on("GET", kUnmappedListPath, FixtureResponse::json(200, unmappedRows(1, 1, 5)));
    auto* tab = w.showTab();
    ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 1; }));
    // The first round leaves the box on another format and dismisses the dialog. The second round
    // shows that this choice was not carried over.
    for (int round = 0; round < 2; ++round) {
        tab->scaffold()->headerButton("downloadButton")->click();
        ExportFormatChooser* chooser = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (chooser = w.window.content<ExportFormatChooser>()) != nullptr; }));
        EXPECT_EQ(chooser->formatBox()->currentData().toString(), QString("excel")) << round;
        EXPECT_EQ(chooser->findChild<QWidget*>("appliedFilters")->isVisible(), false);
        chooser->formatBox()->setCurrentIndex(1);
        w.window.tapOutside();
        ASSERT_TRUE(spinUntil([&] { return w.window.content<ExportFormatChooser>() == nullptr; }));
    }
    // Opening and dismissing the export dialog twice causes no further list request; the one
    // counted is the tab's first load.
    EXPECT_EQ(w.count(kUnmappedListPath), 1);
}

// ---- the map dialog ---------------------------------------------------------------------------

TEST(MapUnmappedPaymentDialog, ProjectedOutcomeAndItemTexts)
{
    // In the first case the outstanding balance wins over the amount: 5000 paid on 3000 due is an
    // overpayment of 2000, although the bill was for 9000. Without a balance the amount counts, so
    // 8000 less 5000 leaves 3000. An exact payment is not an overpayment, and a missing payment
    // amount counts as zero.
    struct Case {
        std::optional<Money> amount;
        const char* bill;
        const char* status;
        const char* line;
        Money lineAmount;
        bool overpaid;
    } cases[] = {
        {Money::fromWhole(5000), R"({"outstanding_balance":3000,"amount":9000})", "Fully Paid", "Overpayment", Money::fromWhole(2000), true},
        {Money::fromWhole(5000), R"({"amount":8000})", "Partially Paid", "Remaining Balance", Money::fromWhole(3000), false},
        {Money::fromWhole(5000), R"({"outstanding_balance":5000})", "Fully Paid", "Remaining Balance", Money(), false},
        {std::nullopt, R"({})", "Fully Paid", "Remaining Balance", Money(), false},
    };
    for (const Case& c : cases) {
        const auto o = MapUnmappedPaymentDialog::project(c.amount, BillListItem::fromJson(unmappedJson(c.bill)));
        EXPECT_EQ(o.status, QString(c.status)) << c.bill;
        EXPECT_EQ(o.lineLabel, QString(c.line)) << c.bill;
        EXPECT_EQ(o.lineAmount, c.lineAmount) << c.bill;
        EXPECT_EQ(o.overpaid, c.overpaid) << c.bill;
    }
    // Bill items print amounts without grouping and with at least one decimal, so 15000 becomes
    // 15000.0. The credit text further down uses two decimals, and the table groups thousands; the
    // formats are not interchangeable.
    EXPECT_EQ(MapUnmappedPaymentDialog::billItemText(BillListItem::fromJson(
                  unmappedJson(R"({"bill_code":"INV-1","amount":15000,"outstanding_balance":7500.5})"))),
              QString("INV-1 - KSh 15000.0 (Bal: KSh 7500.5)"));
    EXPECT_EQ(MapUnmappedPaymentDialog::billItemText(BillListItem::fromJson(unmappedJson(R"({})"))),
              QString("N/A - KSh 0.0 (Bal: KSh 0.0)"));
    EXPECT_EQ(MapUnmappedPaymentDialog::creditText(Money::fromWhole(2500)),
              QString("This tenant has no pending bills. The full payment of KSh 2500.00 will be posted as tenant credit "
                      "and used automatically for future bills."));
    EXPECT_EQ(MapUnmappedPaymentDialog::creditText(std::nullopt),
              QString("This tenant has no pending bills. The payment will be posted as tenant credit and used "
                      "automatically for future bills."));
    // Of these six rows three survive: the whole number 4, the numeric string "7" and id 8, whose
    // missing name becomes "Tenant". "T-9", 2.5 and the row without an id are dropped, as none
    // gives a whole-number id.
    const QList<QJsonObject> light{unmappedJson(R"({"id":4,"name":"Amina","email":"a@x.ke"})"),
                                   unmappedJson(R"({"id":"7","name":"Baraka"})"), unmappedJson(R"({"id":"T-9","name":"Nope"})"),
                                   unmappedJson(R"({"id":2.5,"name":"Half"})"), unmappedJson(R"({"name":"NoId"})"),
                                   unmappedJson(R"({"id":8})")};
    const QList<PaymentTenant> tenants = PaymentTenant::fromLightRows(light);
    ASSERT_EQ(tenants.size(), 3);
    EXPECT_EQ(tenants[0].id, 4);
    EXPECT_EQ(tenants[0].email, QString("a@x.ke"));
    EXPECT_EQ(tenants[1].id, 7);
    EXPECT_EQ(tenants[2].name, QString("Tenant"));
}

// The projected outcome is worked out in cents: for the pairs whose double
// difference is not the cent amount (333.33 - 250.25, 0.3 - 0.1, 1,000,000.07
// - 0.07), what remains, a payment of the whole balance and one cent more.
TEST(MapUnmappedPaymentDialog, ProjectedFiguresAreExactCents)
{
    // Each pair needs a total above the paid sum, or the first projection would not be "Partially
    // Paid". The same pair is then used four ways: part, whole, one cent over, and with the roles
    // swapped.
    for (const MoneyLimitCases::Pair& p : MoneyLimitCases::pairs()) {
        const Money total = MoneyLimitCases::m(p.total), paid = MoneyLimitCases::m(p.paid);
        const BillListItem bill = BillListItem::fromJson(QJsonObject{{"outstanding_balance", total.toJson()}});
        const auto part = MapUnmappedPaymentDialog::project(paid, bill);
        EXPECT_EQ(part.lineAmount, total - paid) << p.name;
        EXPECT_EQ(part.status, QString("Partially Paid")) << p.name;
        EXPECT_FALSE(part.overpaid) << p.name;
        const auto whole = MapUnmappedPaymentDialog::project(total, bill);
        EXPECT_TRUE(whole.lineAmount.isZero()) << p.name;
        EXPECT_EQ(whole.status, QString("Fully Paid")) << p.name;
        EXPECT_EQ(whole.lineLabel, QString("Remaining Balance")) << p.name;
        const auto over = MapUnmappedPaymentDialog::project(total + Money::fromCents(1), bill);
        EXPECT_TRUE(over.overpaid) << p.name;
        EXPECT_EQ(over.lineAmount, Money::fromCents(1)) << p.name;
        // Paid more than due: the overpayment is the exact difference.
        const auto more = MapUnmappedPaymentDialog::project(total, BillListItem::fromJson(QJsonObject{{"outstanding_balance", paid.toJson()}}));
        EXPECT_EQ(more.lineAmount, total - paid) << p.name;
        EXPECT_TRUE(more.overpaid) << p.name;
    }
    // Here the balance arrives as a JSON double, not as Money's own output. 333.33 must be read as
    // 33333 cents, and less 25025 that leaves 8308, printed as 83.08.
    const auto inexact = MapUnmappedPaymentDialog::project(Money::fromCents(25025),
                                                           BillListItem::fromJson(QJsonObject{{"outstanding_balance", 333.33}}));
    EXPECT_EQ(inexact.lineAmount.plain(), QString("83.08"));
}

namespace {
// Adds what the dialog needs when it is opened without the tab: a one-row list answer and a
// controller in the registry.
struct MapWindow : UnmappedWindow {
    MapUnmappedPaymentDialog* dialog = nullptr;
    QList<int> billDelays{0, 0};
    explicit MapWindow(int width = 1280) : UnmappedWindow(width)
    {
        server.on("GET", kUnmappedListPath, FixtureResponse::json(200, unmappedRows(1, 1, 5)));
        // The base constructor has already run, so the services are registered by the time the
        // controller is created.
        Registry::instance().put(new UnreconciledPaymentsController());
    }
    // Opens the dialog and waits until it is in the window. The default payment has id 45 and
    // amount 5000, which the "/45/map" routes and the expected outcome figures rely on. A fatal
    // ASSERT cannot be used in a function that returns a value, so a failed wait is recorded and
    // null is returned.
    MapUnmappedPaymentDialog* open(const char* payment = R"({"inbox_payment_id":45,"transaction_amount":5000,
        "provider_transaction_code":"SGK4H7Q2LM","bank_name":"Equity","bank_account_name":"Rent","bank_account_number":"0110"})")
    {
        MapUnmappedPaymentDialog::show(UnmappedPayment::fromJson(unmappedJson(payment)), window.window.get());
        EXPECT_TRUE(spinUntil([this] { return (dialog = window.content<MapUnmappedPaymentDialog>()) != nullptr; }));
        return dialog;
    }
    // Matches the start of the path, so "POST" with the list path finds mapping posts for
    // whichever payment id. The method filter is what keeps list loads out.
    QList<RecordedRequest> sent(const QString& method, const QString& pathStart) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.startsWith(pathStart))
                out.append(r);
        return out;
    }
};

// Of the three bills only 11 and 13 reach the bill box, at index 0 and 1, because 12 is paid. Bill
// 11 has no outstanding balance, so its amount of 8000 is used. The statuses differ in letter case
// on purpose.
const char* const kTenantBills = R"([{"id":11,"bill_code":"INV-11","property_id":3,"amount":8000,"status":"PARTIALLY_PAID"},
                                   {"id":12,"bill_code":"INV-12","amount":2000,"status":"paid"},
                                   {"id":13,"bill_code":"INV-13","property_id":3,"amount":3000,"outstanding_balance":3000,"status":"Overdue"}])";
} // namespace

// Bills that could not be read are no "no unpaid bills": the failure shows with
// "Try Again" and nothing can be mapped until a load succeeds; only bills read
// and found paid leave the payment to go as credit.
TEST(MapUnmappedPaymentDialog, BillsThatCannotBeReadMapNothingUntilTheyAreRead)
{
    MapWindow w;
    auto* d = w.open();
    w.server.clear();
    w.server.on("GET", kBillsPath, FixtureResponse::json(500, QByteArray(R"({"message":"Bills are down"})")));
    w.server.on("POST", kUnmappedListPath + "/45/map", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    d->chooseTenant(7, "Amina");
    ASSERT_TRUE(spinUntil([d] { return !d->unpaidBills()->isLoading(); }));
    ASSERT_TRUE(spinUntil([&] { return w.ui.count("error") == 1; }));
    EXPECT_EQ(w.ui.messages("error"), QStringList{"Bills are down"});
    EXPECT_TRUE(d->billsError()->isVisible());
    EXPECT_FALSE(d->creditCard()->isVisible());
    EXPECT_FALSE(d->submitButton()->isEnabled());
    // Calls submit() directly, past the disabled button, so the refusal has to come from submit()
    // itself. The empty POST list checked further down proves that it did.
    d->submit();
    const QList<RecordedRequest> bills = w.sent("GET", kBillsPath);
    ASSERT_EQ(bills.size(), 1);
    EXPECT_EQ(bills.first().rawQuery, QByteArray("page=1&limit=100&tenant_id=7"));

    // An answer that is no success: the same, without a dialog.
    w.server.on("GET", kBillsPath, FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    d->chooseTenant(8, "Baraka");
    ASSERT_TRUE(spinUntil([&] { return w.sent("GET", kBillsPath).size() == 2 && !d->unpaidBills()->isLoading(); }));
    EXPECT_TRUE(d->billsError()->isVisible());
    EXPECT_FALSE(d->submitButton()->isEnabled());
    // Gives a late error message time to appear; the count must stay at the one from the first
    // failure.
    spinFor(30);
    EXPECT_EQ(w.ui.count("error"), 1);
    EXPECT_TRUE(w.sent("POST", kUnmappedListPath).isEmpty());

    // "Try Again" reads them: all paid, so the credit card, and mapping posts credit.
    w.server.on("GET", kBillsPath, FixtureResponse::json(200, billsPage(QJsonArray{QJsonObject{{"id", 12}, {"status", "paid"}}})));
    auto* retry = d->findChild<QPushButton*>("billsRetryButton");
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d->unpaidBills()->hasLoaded() && !d->unpaidBills()->isLoading(); }));
    EXPECT_TRUE(d->creditCard()->isVisible());
    ASSERT_TRUE(d->submitButton()->isEnabled());
    d->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return w.window.content<MapUnmappedPaymentDialog>() == nullptr; }));
    const QList<RecordedRequest> maps = w.sent("POST", kUnmappedListPath);
    ASSERT_EQ(maps.size(), 1);
    // Tenant 8 is the one chosen last, so the retry kept the current tenant and not the first one.
    // The body has no bill_id, which is how a credit is posted.
    EXPECT_EQ(maps.first().jsonBody(), (QJsonObject{{"tenant_id", 8}}));
}

TEST(MapUnmappedPaymentDialog, MappingWaitsForTheBills)
{
    MapWindow w;
    auto* d = w.open();
    FixtureResponse slow = FixtureResponse::json(200, billsPage(QJsonDocument::fromJson(kTenantBills).array()));
    // The delay keeps the load open long enough to check the spinner and the disabled button while
    // it runs.
    slow.delayMs = 400;
    w.server.on("GET", kBillsPath, slow);
    w.server.on("POST", kUnmappedListPath + "/45/map", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    d->chooseTenant(2, "Tenant B");
    ASSERT_TRUE(d->unpaidBills()->isLoading());
    EXPECT_TRUE(d->findChild<QWidget*>("billsSpinner")->isVisible());
    EXPECT_FALSE(d->submitButton()->isEnabled());
    // This early submit must be dropped, not kept for later: once the bills are in, there is still
    // no POST and the dialog is still open.
    d->submit();
    ASSERT_TRUE(spinUntil([&] { return d->unpaidBills()->hasLoaded() && !d->unpaidBills()->isLoading(); }));
    spinFor(30);
    EXPECT_TRUE(w.sent("POST", kUnmappedListPath).isEmpty());
    EXPECT_NE(w.window.content<MapUnmappedPaymentDialog>(), nullptr);
    EXPECT_TRUE(d->submitButton()->isEnabled());
}

// While the mapping posts the dialog says so and no way out works: a user who
// left could think it cancelled.
TEST(MapUnmappedPaymentDialog, NoWayOutWhileTheMappingPosts)
{
    MapWindow w;
    auto* d = w.open();
    w.server.on("GET", kBillsPath, FixtureResponse::json(200, billsPage(QJsonDocument::fromJson(kTenantBills).array())));
    FixtureResponse mapped = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})"));
    mapped.delayMs = 400;
    w.server.on("POST", kUnmappedListPath + "/45/map", mapped);
    d->chooseTenant(2, "Tenant B");
    ASSERT_TRUE(spinUntil([d] { return d->unpaidBills()->hasLoaded(); }));
    d->billBox()->setCurrentIndex(0);
    auto* notice = d->findChild<QWidget*>("postingNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    d->submitButton()->click();
    // Busy must already be true when click() returns, with no turn of the event loop in between,
    // or a second click could slip in.
    ASSERT_TRUE(d->isBusy());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    EXPECT_FALSE(d->closeButton()->isEnabled());
    // Answering yes makes the check stricter: if one of the ways out did ask, the dialog would
    // close and both expectations below would fail.
    w.ui.confirmAnswer = true;
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    QTest::keyClick(w.window.top(), Qt::Key_Escape);
    w.window.tapOutside();
    spinFor(20);
    EXPECT_EQ(w.ui.count("confirm"), 0);
    EXPECT_NE(w.window.content<MapUnmappedPaymentDialog>(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return w.window.content<MapUnmappedPaymentDialog>() == nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return w.ui.count("success") == 1; }));
    EXPECT_EQ(w.sent("POST", kUnmappedListPath).size(), 1);
}

TEST(MapUnmappedPaymentDialog, OnlyTheTenantChosenNowFillsTheBills)
{
    MapWindow w;
    auto* d = w.open();
    // Tenant 1's bills come 400 ms late and the other tenant's at once, so the answers arrive in
    // the opposite order to the choices.
    w.server.on("GET", kBillsPath, [](const RecordedRequest& r) {
        if (r.queryValue("tenant_id") == "1") {
            FixtureResponse slow = FixtureResponse::json(200, billsPage(QJsonArray{QJsonObject{{"id", 91}, {"status", "pending"},
                                                                                              {"bill_code", "A-BILL"}}}));
            slow.delayMs = 400;
            return slow;
        }
        return FixtureResponse::json(200, billsPage(QJsonDocument::fromJson(kTenantBills).array()));
    });
    d->chooseTenant(1, "Tenant A");
    // The second tenant is chosen only after the first request has reached the server; otherwise
    // there might be no outdated answer to ignore.
    ASSERT_TRUE(w.server.waitForRequests(w.server.requestCount() + 1));
    d->chooseTenant(2, "Tenant B");
    EXPECT_EQ(d->requestBody(), (QJsonObject{{"tenant_id", 2}})) << "no bill while bills load";
    ASSERT_TRUE(spinUntil([d] { return !d->unpaidBills()->isLoading(); }));
    // The condition is never true, so this simply runs the event loop for 600 ms. That is longer
    // than the 400 ms delay, so tenant 1's answer has come in before the box is checked.
    spinUntil([] { return false; }, 600);
    ASSERT_EQ(d->billBox()->count(), 2);
    EXPECT_EQ(d->billBox()->itemText(0), QString("INV-11 - KSh 8000.0 (Bal: KSh 8000.0)"));
    EXPECT_EQ(d->billBox()->itemText(1), QString("INV-13 - KSh 3000.0 (Bal: KSh 3000.0)"));
    EXPECT_EQ(d->unpaidBills()->tenantId(), QString("2"));
    // Index 1 is INV-13 with 3000 due. The payment of 5000 covers it and leaves 2000, hence "Fully
    // Paid" together with an overpayment line.
    d->billBox()->setCurrentIndex(1);
    EXPECT_TRUE(d->outcomeCard()->isVisible());
    EXPECT_EQ(d->outcomeCard()->findChild<QLabel*>("projectedStatusValue")->text(), QString("Fully Paid"));
    EXPECT_EQ(d->outcomeCard()->findChild<QLabel*>("outcomeLineLabel")->text(), QString("Overpayment"));
    EXPECT_EQ(d->outcomeCard()->findChild<QLabel*>("outcomeLineValue")->text(), QString("KSh 2000.00"));
    // The property comes from the chosen bill and is sent along with its id; both were absent from
    // the body while the bills were loading.
    EXPECT_EQ(d->requestBody(), (QJsonObject{{"tenant_id", 2}, {"bill_id", 13}, {"property_id", 3}}));
}

TEST(MapUnmappedPaymentDialog, EveryPageOfBillsIsRead)
{
    MapWindow w;
    auto* d = w.open();
    // Page 1 holds only a paid bill and page 2 the one still due. A reader that stopped after the
    // first page would find nothing unpaid and offer credit instead.
    w.server.on("GET", kBillsPath, [](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        QJsonArray rows;
        rows.append(QJsonObject{{"id", page}, {"status", page == 2 ? "pending" : "paid"}, {"bill_code", QString("P%1").arg(page)}});
        return FixtureResponse::json(200, billsPage(rows, page, 2));
    });
    d->chooseTenant(5, "Many Bills");
    ASSERT_TRUE(spinUntil([d] { return d->unpaidBills()->hasLoaded(); }));
    const QList<RecordedRequest> bills = w.sent("GET", kBillsPath);
    // Exactly two requests: reading goes on to totalPages and stops there. hasLoaded() turns true
    // only after the last page, or the wait above would end too early.
    ASSERT_EQ(bills.size(), 2);
    EXPECT_EQ(bills.at(1).rawQuery, QByteArray("page=2&limit=100&tenant_id=5"));
    ASSERT_EQ(d->billBox()->count(), 1);
    EXPECT_TRUE(d->billBox()->itemText(0).startsWith("P2 - "));
}

TEST(MapUnmappedPaymentDialog, MapsOnceAndClosesWithTheSuccessNotice)
{
    MapWindow w;
    auto* d = w.open();
    w.server.on("GET", kBillsPath, FixtureResponse::json(200, billsPage(QJsonDocument::fromJson(kTenantBills).array())));
    FixtureResponse mapped = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})"));
    // The delay keeps the first post open while the second click and the Escape key arrive, so
    // both meet a dialog that is busy.
    mapped.delayMs = 200;
    w.server.on("POST", kUnmappedListPath + "/45/map", mapped);
    d->chooseTenant(2, "Tenant B");
    ASSERT_TRUE(spinUntil([d] { return d->unpaidBills()->hasLoaded(); }));
    d->billBox()->setCurrentIndex(0);
    d->submitButton()->click();
    d->submitButton()->click();
    QTest::keyClick(w.window.top(), Qt::Key_Escape);
    EXPECT_EQ(w.ui.count("confirm"), 0) << "no way out while mapping";
    ASSERT_TRUE(spinUntil([&] { return w.window.content<MapUnmappedPaymentDialog>() == nullptr; }));
    const QList<RecordedRequest> maps = w.sent("POST", kUnmappedListPath);
    ASSERT_EQ(maps.size(), 1);
    EXPECT_EQ(maps.first().jsonBody(), (QJsonObject{{"tenant_id", 2}, {"bill_id", 11}, {"property_id", 3}}));
    ASSERT_TRUE(spinUntil([&] { return w.ui.messages("success").contains("Payment successfully mapped and posted!"); }));
    // The tab's page loads again.
    ASSERT_TRUE(spinUntil([&] { return w.count(kUnmappedListPath) >= 2; }));
}

// Escape, a tap outside, the cancel button and the close button must all ask before closing. The
// first three are answered no and leave the dialog open; the last is answered yes.
TEST(MapUnmappedPaymentDialog, EveryWayOutAsksFirst)
{
    MapWindow w;
    w.ui.confirmAnswer = false;
    auto* d = w.open();
    QTest::keyClick(w.window.top(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return w.ui.count("confirm") == 1; }));
    EXPECT_EQ(w.ui.shown.last().title, QString("Cancel Mapping?"));
    EXPECT_EQ(w.ui.shown.last().message, QString("Are you sure you want to cancel? Any unsaved changes will be lost."));
    // Lets the "no" be handled before the next way out is tried, so that the second question is
    // not raised while the first is still being settled.
    spinFor(20);
    w.window.tapOutside();
    ASSERT_TRUE(spinUntil([&] { return w.ui.count("confirm") == 2; }));
    d->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return w.ui.count("confirm") == 3; }));
    EXPECT_NE(w.window.content<MapUnmappedPaymentDialog>(), nullptr);
    w.ui.confirmAnswer = true;
    d->closeButton()->click();
    ASSERT_TRUE(spinUntil([&] { return w.window.content<MapUnmappedPaymentDialog>() == nullptr; }));
    EXPECT_EQ(w.ui.count("success"), 0);
}

TEST(MapUnmappedPaymentDialog, SummaryRowsAndNoTenantNoMapping)
{
    MapWindow w;
    // Only an id and a narration are given, so the amount, the receiving account and the failure
    // reason all show their fallback texts.
    auto* d = w.open(R"({"inbox_payment_id":45,"narration":"<i>Unit 4B</i>"})");
    // Finds a row by its object name and then the value label inside it. The names must exist in
    // the dialog, because the lookups are used without a null check.
    auto value = [d](const char* row) { return d->findChild<QWidget*>(row)->findChild<QLabel*>("rowValue")->text(); };
    EXPECT_EQ(value("amountRow"), QString("KSh 0.00"));
    EXPECT_EQ(value("narrationRow"), QString("<i>Unit 4B</i>"));
    // Plain text format makes the label show the tags as typed; with Qt's automatic detection the
    // narration could be rendered as rich text.
    EXPECT_EQ(d->findChild<QWidget*>("narrationRow")->findChild<QLabel*>("rowValue")->textFormat(), Qt::PlainText);
    EXPECT_EQ(value("receivingAccountRow"), QString("N/A (N/A)"));
    EXPECT_EQ(d->findChild<QLabel*>("failureReason")->text(), QString("Failure Reason: Manual mapping required"));
    EXPECT_FALSE(d->findChild<QWidget*>("billStep")->isVisible());
    // click() does nothing on a disabled button, so the error below also shows that the button
    // stays enabled without a tenant and that the refusal comes as a message.
    d->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return w.ui.count("error") == 1; }));
    EXPECT_EQ(w.ui.messages("error"), QStringList{"Please select a tenant."});
    EXPECT_TRUE(w.sent("POST", kUnmappedListPath).isEmpty());
}
