/*
 * Checks the bill details page at two levels: the BillDetailsValues functions that turn bill JSON
 * into flags, money and text, and the live BillDetailsScreen fed by a local HTTP fixture server. A
 * screen test builds a BdtFixture, sets the server's answers, then makes a BdtWindow and opens a
 * page in it. Answers have to be in place before open(), because opening a page starts its load.
 * Loading is asynchronous, so tests spin the event loop until body() changes, and only then read
 * labels by object name.
 */
#include "billing/controllers/billing_controller.h"
#include "billing/screens/bill_details_screen.h"
#include "ui/list/detail_page_scaffold.h"
#include "billing/screens/bill_details_values.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/widgets/slide_up_panel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The base bill carries no outstanding_amount, so screens showing it must work out the balance
// themselves: 1000 - 400 = 600. It also has no unit, items or payments; tests that need those add
// them.
QJsonObject bdtBill(int id, const QJsonObject& extra = {})
{
    QJsonObject o{{"id", id}, {"bill_code", QString("BILL-%1").arg(id)}, {"bill_type", "rent"}, {"status", "issued"},
                  {"amount", 1000}, {"paid_amount", 400}, {"tenant_name", "Grace Achieng"},
                  {"property_name", "Kilimani Heights"}, {"due_date", "2025-03-05"}, {"created_at", "2025-02-01T10:00:00Z"}};
    // Inserting an existing key replaces its value, so extra can override a default as well as add
    // a field: {"amount", 5000} turns the 1000 into 5000.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Wraps the bill in the success/data envelope the API answers with. A delay above zero holds the
// answer back, which lets a test act while the load is still running.
FixtureResponse bdtAnswer(const QJsonObject& bill, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", bill}});
    r.delayMs = delayMs;
    return r;
}

// The service is registered with this server's own base URL, so each fixture's traffic stays on
// its own server. Build it before any page, since pages and c() rely on these registrations.
struct BdtFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    BdtFixture()
    {
        Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<BillingController>();
    }
    BillingController& c() { return Registry::instance().find<BillingController>(); }
    // Compares the whole path, so counting "/api/agent/billing/bills" does not include
    // "/api/agent/billing/bills/7". The HTTP method is not looked at.
    int count(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == path;
        return n;
    }
};

// Publishes its own window and router through global pointers, so only one instance should be
// alive at a time. Tests declare it after the fixture, which means it is destroyed first, while
// the server still exists.
struct BdtWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    RouterDelegate router{QStringLiteral("/agent/billing/bills/7")};
    explicit BdtWindow(int width, int height = 900)
    {
        window->resize(width, height);
        // Constructing the layout with the window as parent installs it there; open() depends on
        // this when it calls window->layout().
        new QVBoxLayout(window.get());
        window->show();
        DialogUtils::setRootWindow(window.get());
        RouterDelegate::setRoot(&router);
    }
    // The destructor body runs before the members are destroyed, so both globals are cleared while
    // the router and window they point to still exist.
    ~BdtWindow()
    {
        RouterDelegate::setRoot(nullptr);
        DialogUtils::setRootWindow(nullptr);
    }
    // The window owns the returned page and deletes it at the end. A test may also delete the page
    // earlier, as Qt then removes it from its parent.
    BillDetailsScreen* open(const QString& id)
    {
        auto* page = new BillDetailsScreen(id, window.get());
        window->layout()->addWidget(page);
        return page;
    }
};

QString bdtText(QWidget* page, const char* name)
{
    auto* l = page->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

TEST(BillDetailsValues, StatusesGivePayableEditableAndChip)
{
    struct Case {
        QJsonValue status;
        double outstanding;
        bool payable, editable;
        QString chip;
    };
    // Paying needs both an open status and a balance above zero: PAID with 300 left is refused,
    // and so is issued with 0. Cancelled bills stay editable but cannot be paid, while a missing
    // status blocks neither and shows as N/A.
    const QList<Case> cases{
        {"PAID", 300, false, false, "Paid"},
        {"paid", 300, false, false, "Paid"},
        {"voided", 500, false, false, "Voided"},
        {"cancelled", 500, false, true, "Cancelled"},
        {"issued", 0, false, true, "Issued"},
        {"partially_paid", 10, true, true, "Partially Paid"},
        {QJsonValue::Null, 200, true, true, "N/A"},
    };
    for (const Case& k : cases) {
        const Billing b = Billing::fromJson(QJsonObject{{"status", k.status}, {"outstanding_amount", k.outstanding}});
        EXPECT_EQ(BillDetailsValues::payable(b), k.payable) << k.chip.toStdString();
        EXPECT_EQ(BillDetailsValues::editable(b), k.editable) << k.chip.toStdString();
        EXPECT_EQ(BillDetailsValues::statusText(b.status), k.chip);
    }
    // Colours are compared with each other rather than with fixed values, so the palette can
    // change freely. What must hold is that case is ignored, voided looks like a missing status,
    // and overdue stands out from issued.
    EXPECT_EQ(BillDetailsValues::statusColors(OptText("Paid")).ink, BillDetailsValues::statusColors(OptText("paid")).ink);
    EXPECT_EQ(BillDetailsValues::statusColors(OptText("voided")).ink, BillDetailsValues::statusColors(std::nullopt).ink);
    EXPECT_NE(BillDetailsValues::statusColors(OptText("overdue")).ink, BillDetailsValues::statusColors(OptText("issued")).ink);
}

TEST(BillDetailsValues, OutstandingFallbackMoneyAndTypeLabels)
{
    // Without an outstanding_amount the balance is amount minus paid_amount, with a missing
    // payment counted as zero and numeric strings accepted.
    EXPECT_EQ(BillDetailsValues::outstanding(Billing::fromJson(QJsonObject{{"amount", 1000}, {"paid_amount", 400}})), Money::fromWhole(600));
    EXPECT_EQ(BillDetailsValues::outstanding(Billing::fromJson(QJsonObject{{"amount", "250"}})), Money::fromWhole(250));
    // An outstanding_amount that is present wins even when negative: the result is -200, not the
    // 100 that the amount alone would give.
    EXPECT_EQ(BillDetailsValues::outstanding(Billing::fromJson(QJsonObject{{"amount", 100}, {"outstanding_amount", -200}})), Money::fromWhole(-200));
    // Exact where doubles are not: 333.33 - 250.25 is 83.08, not 83.07999999999998.
    EXPECT_EQ(BillDetailsValues::outstanding(Billing::fromJson(QJsonObject{{"amount", 333.33}, {"paid_amount", 250.25}})), Money::fromCents(8308));
    EXPECT_EQ(BillDetailsValues::money(Money::fromWhole(15000)), "KSh 15,000.00");
    // The minus sign goes before the currency, not between it and the digits.
    EXPECT_EQ(BillDetailsValues::money(Money::fromWhole(-200)), "-KSh 200.00");
    EXPECT_EQ(BillDetailsValues::money(Money::fromCents(123456750)), "KSh 1,234,567.50");
    // A missing type counts as rent, case is ignored, and underscores become spaces with each word
    // capitalised.
    const QList<std::pair<OptText, QString>> types{{std::nullopt, "Rent"},      {OptText("RENT"), "Rent"},
                                                   {OptText("utility"), "Utility"}, {OptText("penalty"), "Penalty"},
                                                   {OptText("water"), "Water"}, {OptText("service_charge"), "Service Charge"}};
    for (const auto& [type, label] : types)
        EXPECT_EQ(BillDetailsValues::typeLabel(type), label);
}

TEST(BillDetailsValues, ItemAndPaymentCells)
{
    struct Item {
        QJsonObject item;
        QString qty;
        Money unit, line;
    };
    // Expected sums are parsed from text, so a value such as 0.33 never passes through a double on
    // the expected side.
    const auto m = [](const char* text) { return Money::parse(QString::fromLatin1(text)); };
    // A quantity that cannot be read falls back to 1, so "lots" at 250 gives 250. A readable
    // amount beats the product: 160 is kept although 1.5 x 100 is 150.
    const QList<Item> items{
        {QJsonObject{{"quantity", "3"}, {"unit_price", 250}}, "3", m("250"), m("750")},
        {QJsonObject{{"quantity", "lots"}, {"unit_price", "250"}}, "1", m("250"), m("250")},
        {QJsonObject{{"quantity", 1.5}, {"unit_price", 100}, {"amount", "160"}}, "1.5", m("100"), m("160")},
        {QJsonObject{{"quantity", 2}, {"amount", "n/a"}}, "2", m("0"), m("0")},
        {QJsonObject{}, "1", m("0"), m("0")},
        // The product rounded once, exactly: 1.5 x 0.33 is 0.495 (0.49499999999999994 as doubles).
        {QJsonObject{{"quantity", 1.5}, {"unit_price", 0.33}}, "1.5", m("0.33"), m("0.50")},
        {QJsonObject{{"quantity", 3}, {"unit_price", "33.33"}}, "3", m("33.33"), m("99.99")},
    };
    for (const Item& k : items) {
        EXPECT_EQ(BillDetailsValues::quantityText(k.item), k.qty);
        EXPECT_EQ(BillDetailsValues::unitPrice(k.item), k.unit);
        EXPECT_EQ(BillDetailsValues::lineAmount(k.item), k.line);
    }
    EXPECT_EQ(BillDetailsValues::paymentDate(QJsonObject{{"paid_on", "2024-03-05"}}), QString("05/03/2024"));
    // A date that cannot be parsed is shown as it came, while a missing one gives no value at all.
    EXPECT_EQ(BillDetailsValues::paymentDate(QJsonObject{{"paid_on", "yesterday"}}), QString("yesterday"));
    EXPECT_FALSE(BillDetailsValues::paymentDate(QJsonObject{}));
    EXPECT_EQ(BillDetailsValues::paymentMethod(QJsonObject{{"payment_method", "mobile_money"}}), "Mobile Money");
    EXPECT_EQ(BillDetailsValues::paymentMethod(QJsonObject{}), "N/A");
    EXPECT_EQ(BillDetailsValues::paymentReference(QJsonObject{{"payment_code", "QK12AB"}}), "QK12AB");
    // When both fields are present, payment_reference takes precedence over payment_code.
    EXPECT_EQ(BillDetailsValues::paymentReference(QJsonObject{{"payment_reference", "REF-1"}, {"payment_code", "QK"}}), "REF-1");
    EXPECT_EQ(BillDetailsValues::paymentAmount(QJsonObject{{"amount", "x"}}), Money());
}

TEST(BillDetailsValues, LatestReceiptByPaidOnThenId)
{
    using P = QList<QJsonObject>;
    // The newest payment sits in the middle, so picking simply the first or the last entry would
    // fail.
    EXPECT_EQ(BillDetailsValues::latestReceiptId(P{{{"id", 3}, {"paid_on", "2025-01-01"}},
                                                   {{"id", 9}, {"paid_on", "2025-03-01"}},
                                                   {{"id", 5}, {"paid_on", "2025-02-01"}}}),
              QString("9"));
    // A tie on the day goes to the higher id; an entry without an id is never chosen.
    EXPECT_EQ(BillDetailsValues::latestReceiptId(P{{{"id", 12}, {"paid_on", "2025-03-01"}},
                                                   {{"id", 4}, {"paid_on", "2025-03-01"}},
                                                   {{"paid_on", "2025-04-01"}}}),
              QString("12"));
    // Any dated payment beats an undated one, even when the undated one has the higher id.
    EXPECT_EQ(BillDetailsValues::latestReceiptId(P{{{"id", 2}}, {{"id", 1}, {"paid_on", "2020-01-01"}}}), QString("1"));
    EXPECT_FALSE(BillDetailsValues::latestReceiptId(P{{{"paid_on", "2025-01-01"}}}));
    EXPECT_FALSE(BillDetailsValues::latestReceiptId({}));
}

// Runs the same bill through both layouts, with a fresh window and page for each width, so nothing
// built for the wide layout can satisfy the narrow checks.
TEST(BillDetailsScreen, ShowsCardsWideAndNarrowWithDrawerTiles)
{
    BdtFixture f;
    // The markup in the description must appear literally. A QLabel left to detect the format
    // could render it as bold, hence the later check for plain text.
    QJsonObject bill = bdtBill(7, {{"bill_type", "water"}, {"description", "<b>March</b> water"}});
    bill.insert("items", QJsonArray{QJsonObject{{"description", "Water"}, {"quantity", "3"}, {"unit_price", 250}}});
    bill.insert("payments", QJsonArray{QJsonObject{{"id", 1}, {"amount", 400}, {"paid_on", "2025-03-05"},
                                                   {"payment_method", "mobile_money"}, {"payment_code", "QK1"}}});
    f.server.on("GET", "/api/agent/billing/bills/7", bdtAnswer(bill));
    for (const int width : {1280, 800}) {
        BdtWindow w(width);
        auto* page = w.open("7");
        ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::Record; }));
        EXPECT_EQ(page->isWide(), width == 1280);
        EXPECT_EQ(bdtText(page, "detailTitle"), "BILL-7");
        EXPECT_EQ(bdtText(page, "billHeaderType"), "Water");
        EXPECT_TRUE(bdtText(page, "billStatusChip").endsWith("Issued"));
        EXPECT_EQ(bdtText(page, "billInfoTenant"), "Grace Achieng");
        // The bill has no unit_label, so the row must be left out altogether rather than shown
        // blank.
        EXPECT_EQ(bdtText(page, "billInfoUnit"), "<none>");
        EXPECT_EQ(bdtText(page, "billInfoDueDate"), "05/03/2025");
        EXPECT_EQ(bdtText(page, "billInfoDescription"), "<b>March</b> water");
        EXPECT_EQ(page->findChild<QLabel*>("billInfoDescription")->textFormat(), Qt::PlainText);
        EXPECT_EQ(bdtText(page, "billOutstanding"), "KSh 600.00");
        EXPECT_EQ(bdtText(page, "billItemQuantity"), "Qty: 3 x KSh 250.00");
        EXPECT_EQ(bdtText(page, "billItemAmount"), "KSh 750.00");
        EXPECT_EQ(bdtText(page, "billPaymentReference"), "QK1");
        EXPECT_EQ(bdtText(page, "billPaymentMethod"), "Mobile Money  •  05/03/2025");
        // Wide: information beside the amounts; narrow: the amounts above the information.
        auto* info = page->findChild<QWidget*>("billInfoCard");
        auto* amounts = page->findChild<QWidget*>("billAmountCard");
        // Geometry is only meaningful once the layout has run in the event loop. Until then both
        // cards may still share the same default rectangle.
        ASSERT_TRUE(spinUntil([&] { return info->isVisible() && info->geometry() != amounts->geometry(); }));
        // x() and y() are relative to the parent widget, so these comparisons require both cards
        // to stay in the same parent.
        if (width == 1280) {
            EXPECT_EQ(info->y(), amounts->y());
            EXPECT_LT(info->x(), amounts->x());
            EXPECT_GT(info->width(), amounts->width());
        } else {
            EXPECT_LT(amounts->y(), info->y());
        }
        auto* more = page->findChild<QToolButton*>("actionsButton");
        ASSERT_TRUE(more->isVisible());
        more->click();
        ASSERT_TRUE(spinUntil([&] { return page->drawer() && page->drawer()->isOpen(); }));
        EXPECT_EQ(page->drawer()->sheet()->width(), 320);
        EXPECT_EQ(bdtText(page->drawer(), "drawerSubtitle"), "BILL-7");
        // The tile keys double as button object names. Collecting the names in drawerTiles() order
        // checks the sequence as well as the wording.
        QStringList names;
        for (const QString& key : page->drawerTiles())
            names << page->drawer()->findChild<QPushButton*>(key)->accessibleName();
        EXPECT_EQ(names, QStringList({"Edit Bill", "Record Payment", "Refresh Details", "Download Latest Receipt",
                                      "Back To Bills"}));
        // Waits until the page has let go of the drawer, so the window is not torn down in the
        // middle of closing.
        page->drawer()->findChild<QPushButton*>("drawerCloseActions")->click();
        ASSERT_TRUE(spinUntil([&] { return page->drawer() == nullptr; }));
    }
}

TEST(BillDetailsScreen, EmptyListsAndNoReceipt)
{
    BdtFixture f;
    f.server.on("GET", "/api/agent/billing/bills/7", bdtAnswer(bdtBill(7, {{"unit_label", "A4"}})));
    BdtWindow w(1280);
    auto* page = w.open("7");
    ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::Record; }));
    EXPECT_EQ(bdtText(page, "billInfoUnit"), "A4");
    EXPECT_EQ(bdtText(page, "billItemsEmpty"), "No bill items available.");
    EXPECT_EQ(bdtText(page, "billPaymentsEmpty"), "No payments recorded yet");
    // Taken after the bill has loaded, so an unchanged count later proves that the missing receipt
    // was noticed locally, without asking the server.
    const int before = f.server.requestCount();
    runTask(page->downloadLatestReceipt());
    // Stops the test here if no message was shown, because last() must not be called on an empty
    // list.
    ASSERT_FALSE(f.ui.shown.isEmpty());
    EXPECT_EQ(f.ui.shown.last().title, "No Receipt");
    EXPECT_EQ(f.ui.shown.last().message, "No payment receipt is available for this bill yet.");
    EXPECT_EQ(f.server.requestCount(), before);
}

TEST(BillDetailsScreen, LatestReceiptTileDownloadsTheNewestPayment)
{
    BdtFixture f;
    QTemporaryDir folder;
    f.ui.saveFolder = folder.path();
    QJsonObject bill = bdtBill(7);
    bill.insert("payments", QJsonArray{QJsonObject{{"id", 3}, {"amount", 100}, {"paid_on", "2025-01-10"}},
                                       QJsonObject{{"id", 8}, {"amount", 300}, {"paid_on", "2025-02-10"}}});
    f.server.on("GET", "/api/agent/billing/bills/7", bdtAnswer(bill));
    // Only payment 8 gets a receipt answer, as its date of 2025-02-10 is later than payment 3's.
    f.server.on("GET", "/api/agent/billing/payments/8/receipt", FixtureResponse::text(200, "%PDF-1.4"));
    BdtWindow w(1280);
    auto* page = w.open("7");
    ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::Record; }));
    page->openActions();
    ASSERT_TRUE(spinUntil([&] { return page->drawer() && page->drawer()->isOpen(); }));
    page->drawer()->findChild<QPushButton*>(BillDetailsScreen::kReceiptTile)->click();
    ASSERT_TRUE(spinUntil([&] { return f.count("/api/agent/billing/payments/8/receipt") == 1; }));
    // The request reaching the server does not mean the file is saved yet, so the save is awaited
    // separately.
    ASSERT_TRUE(spinUntil([&] { return f.ui.messages("save").size() == 1; }));
    EXPECT_TRUE(f.ui.messages("save")[0].startsWith("payment-receipt-8-"));
    EXPECT_EQ(f.count("/api/agent/billing/payments/3/receipt"), 0);
}

TEST(BillDetailsScreen, SlowBillThenAnotherShowsOnlyTheNewOne)
{
    BdtFixture f;
    f.server.on("GET", "/api/agent/billing/bills/7", bdtAnswer(bdtBill(7), 400));
    // The amounts differ from bill 7's so that stale data would show: 600.00 for bill 7 against
    // 5,000.00 here.
    f.server.on("GET", "/api/agent/billing/bills/8", bdtAnswer(bdtBill(8, {{"amount", 5000}, {"paid_amount", 0}})));
    BdtWindow w(1280);
    auto* first = w.open("7");
    // Waiting for the request to arrive ensures the page is deleted while its load is really in
    // flight, not before it was sent.
    ASSERT_TRUE(spinUntil([&] { return f.count("/api/agent/billing/bills/7") == 1; }));
    delete first;
    auto* page = w.open("8");
    // The load of bill 8 is not turned away while bill 7's runs.
    ASSERT_TRUE(spinUntil([&] { return f.count("/api/agent/billing/bills/8") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::Record; }));
    // Bill 7's late answer arrives (before a later request with the same delay) and is dropped.
    runTask([](AgentBillingApiService& api) -> QCoro::Task<void> { co_await api.getBillDetailsRaw("7"); }(f.c().api()));
    // The controller outlives both pages, so its selected bill is checked as well as the labels.
    EXPECT_EQ(f.c().selectedBill()->id, 8);
    EXPECT_EQ(bdtText(page, "detailTitle"), "BILL-8");
    EXPECT_EQ(bdtText(page, "billOutstanding"), "KSh 5,000.00");
    EXPECT_TRUE(f.c().holdsBill("8"));
    EXPECT_FALSE(f.c().holdsBill("7"));
}

TEST(BillDetailsScreen, RouteIdsThatAreNotIntegersSendNothing)
{
    BdtFixture f;
    BdtWindow w(1280);
    // Covers text, an empty id and a path-like id; placed in a URL unchecked, "7/../8" could
    // resolve to bill 8.
    for (const char* id : {"abc", "", "7/../8"}) {
        auto* page = w.open(id);
        ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::NotFound; })) << id;
        EXPECT_EQ(bdtText(page, "notFoundText"), "Bill not found");
        // The button exists but stays hidden, as there is no record to act on.
        EXPECT_FALSE(page->findChild<QToolButton*>("actionsButton")->isVisible());
        EXPECT_EQ(bdtText(page, "detailTitle"), "Bill Details");
        delete page;
    }
    // Counts across all three ids, so a single request from any of them fails the test.
    EXPECT_EQ(f.server.requestCount(), 0);
}

TEST(BillDetailsScreen, FailureShowsNotFoundAndRetryLoadsAgain)
{
    BdtFixture f;
    // Queued answers are used in order: the first load gets the 404 and the retry gets the bill.
    f.server.enqueue(FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Bill not found"})")));
    f.server.enqueue(bdtAnswer(bdtBill(7)));
    BdtWindow w(1280);
    auto* page = w.open("7");
    ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::NotFound; }));
    EXPECT_EQ(f.ui.count("error"), 1);
    page->findChild<QPushButton*>("notFoundRetryButton")->click();
    ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::Record; }));
    // Exactly two requests means the page did not retry by itself before the button was clicked.
    EXPECT_EQ(f.server.requestCount(), 2);
}

TEST(BillDetailsScreen, BackToBillsReloadsThenNavigates)
{
    BdtFixture f;
    f.server.on("GET", "/api/agent/billing/bills/7", bdtAnswer(bdtBill(7)));
    f.server.on("GET", "/api/agent/billing/bills",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[],"pagination":{"page":1,"limit":5,"total":0,"totalPages":1}}})")));
    BdtWindow w(1280);
    auto* page = w.open("7");
    ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::Record; }));
    runTask(page->backToBills());
    EXPECT_EQ(f.count("/api/agent/billing/bills"), 1);
    // The router starts at "/agent/billing/bills/7", so this location can only come from
    // navigation.
    EXPECT_EQ(w.router.currentLocation(), "/agent/billing/bills");
}
