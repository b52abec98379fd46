/*
 * Runs the billing screens against a local fixture server and checks what they show, send and
 * report. The plain cases feed JSON straight into table models or static helpers and compare text
 * and colours. The others build a BstFixture, which points the API service at the fixture server,
 * shows a window and takes in the tab under test. They then click widgets or start tasks and spin
 * the event loop until a request, a message or a widget state appears. The registry is shared by
 * the whole process, so a fixture must fill it before a controller is looked up and empty it once
 * its window is gone.
 */
#include "billing/controllers/billing_controller.h"
#include "billing/screens/billing_automation_tab.h"
#include "billing/screens/bills_list_tab.h"
#include "billing/screens/payments_list_tab.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/theme/material_colors.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"
#include "ui/list/delayed_search_field.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds one payment as the server would list it. Fields in extra are laid over the defaults, so a
// case names just what it varies.
QJsonObject bstPayment(int id, const QJsonObject& extra = {})
{
    QJsonObject o{{"id", id}, {"payment_reference", QString("REF-%1").arg(id)}, {"tenant_name", "Grace Achieng"},
                  {"bill_code", "BILL-7"}, {"property_name", "Kilimani Heights"}, {"amount", 1500.5},
                  {"payment_method", "cash"}, {"paid_on", "2025-03-05"}};
    // Inserting under an existing key replaces its value, so {"payment_method", "bank"} overrides
    // "cash" and a new key is simply added.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Answers one page of a made-up payment list whose ids run from 1 to total. Page 3 with limit 5
// and total 12 starts at index 10 and holds ids 11 and 12, with totalPages (12 + 4) / 5 = 3. The
// limit must be above zero because it is a divisor.
FixtureResponse bstPage(int page, int limit, int total, int delayMs = 0)
{
    QJsonArray rows;
    // Pages count from 1, so page 1 starts at index 0.
    const int first = (page - 1) * limit;
    // The smaller bound cuts the last page short; a page past the end gives an empty array rather
    // than an error.
    for (int i = first; i < std::min(total, first + limit); ++i)
        rows.append(bstPayment(i + 1));
    // Rounds up, and an empty list still reports one page: total 0 with limit 5 gives 4 / 5 = 0,
    // raised to 1.
    const int pages = std::max(1, (total + limit - 1) / limit);
    FixtureResponse r = FixtureResponse::json(
        200, QJsonObject{{"success", true},
                         {"data", QJsonObject{{"data", rows},
                                              {"pagination", QJsonObject{{"page", page}, {"limit", limit},
                                                                         {"total", total}, {"totalPages", pages}}}}}});
    r.delayMs = delayMs;
    return r;
}

// Wraps data in the success envelope. The "message" key is left out when no message is given, and
// a delay lets a test look at the screen while the request is still running.
FixtureResponse bstOk(const QJsonValue& data, int delayMs = 0, const QString& message = {})
{
    QJsonObject body{{"success", true}, {"data", data}};
    if (!message.isEmpty())
        body.insert("message", message);
    FixtureResponse r = FixtureResponse::json(200, body);
    r.delayMs = delayMs;
    return r;
}

// Holds what a screen test needs. The server is the first member and so is destroyed last, after
// the destructor body has removed the window and reset the registry.
struct BstFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The width chooses the layout under test: the cases use 1280 for the wide one, 800 for the
    // narrow one and 500 for mobile. The service goes into the registry before the controller.
    explicit BstFixture(int width = 1280)
    {
        Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<BillingController>();
        // A request with no route of its own gets a plain success, so a test registers just the
        // answers it cares about.
        server.setFallback([](const RecordedRequest&) { return bstOk(QJsonObject{}); });
        window->resize(width, 900);
        // A layout built with a widget as its parent installs itself on that widget; add() relies
        // on this when it calls window->layout().
        new QVBoxLayout(window.get());
        window->show();
        // Dialogs get this window as their root, which is what lets form() find them among its
        // children.
        DialogUtils::setRootWindow(window.get());
    }
    ~BstFixture()
    {
        // Cleared before the window is deleted, so that no pointer to a dead root is left behind
        // for the next fixture.
        DialogUtils::setRootWindow(nullptr);
        // The tabs were given the controller's address, so they must be destroyed before the
        // registry is reset.
        window.reset();
        // Cases of one test run one after another in this process.
        Registry::instance().reset();
    }
    BillingController& c() { return Registry::instance().find<BillingController>(); }
    // Picks the recorded requests with exactly this method and path, in the order the server lists
    // them. An empty result is how the tests show that nothing was sent.
    QList<RecordedRequest> sent(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
    // Adding to the layout makes the window the widget's parent and owner, so w must come from new
    // and must not be deleted by the test. The same pointer comes back with its own type.
    template <class W>
    W* add(W* w)
    {
        window->layout()->addWidget(w);
        return w;
    }
    // Looks a dialog up by object name at any depth and gives null when there is none. Tests
    // therefore wait for non-null to see it open and for null to see it gone; a pointer kept from
    // before is dead by then.
    FormDialog* form(const char* name) const { return window->findChild<FormDialog*>(QLatin1String(name)); }
};

} // namespace

// Checks how a payment turns into cells: first the method chip for each kind of method, then the
// headings, then a full row beside one with no fields.
TEST(PaymentsListTab, CellsAndMethodChips)
{
    struct Case {
        QJsonValue method;
        QString text, family;
    };
    // The raw values mix letter case on purpose: "PayBill" and "MPESA_Manual" must still be
    // recognised. An unknown method such as "crypto_coin" is split at the underscore, capitalised
    // and shown in grey, while null reads "N/A".
    const QList<Case> cases{
        {"cash", "Cash", "green"},
        {"bank", "Bank", "blue"},
        {"bank_transfer", "Bank Transfer", "blue"},
        {"PayBill", "Paybill", "teal"},
        {"MPESA_Manual", "M-Pesa (manual)", "orange"},
        {"mobile_money", "Mobile Money", "orange"},
        {"cheque", "Cheque", "purple"},
        {"check", "Check", "purple"},
        {"adjustment", "Adjustment", "brown"},
        {"card", "Card", "indigo"},
        {"crypto_coin", "Crypto Coin", "grey"},
        {QJsonValue(), "N/A", "grey"},
    };
    // The columns and row actions are static, so the model can be tested without a tab, window or
    // server.
    PaymentsModel model(PaymentsListTab::columns(), &PaymentsListTab::rowActions);
    QList<PaymentListItem> rows;
    for (const Case& k : cases)
        rows << PaymentListItem::fromJson(bstPayment(1, {{"payment_method", k.method}}));
    model.setRows(rows);
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(model.data(model.index(i, 5), Qt::DisplayRole).toString(), cases[i].text);
        // The family is checked on the parsed row and the cell's text colour is then compared with
        // that family's colour, so the chip and the helper cannot drift apart.
        EXPECT_EQ(PaymentsListTab::methodFamily(rows[i].paymentMethod), cases[i].family) << cases[i].text.toStdString();
        EXPECT_EQ(model.data(model.index(i, 5), Qt::ForegroundRole).value<QColor>(),
                  PaymentsListTab::familyColor(cases[i].family));
        EXPECT_TRUE(model.data(model.index(i, 5), ColumnModelBase::BadgeRole).toBool());
    }
    // This order gives meaning to the column numbers used here: 5 is the method, 4 the amount and
    // 7 the actions.
    QStringList headings;
    for (int c = 0; c < model.columnCount(); ++c)
        headings << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headings, QStringList({"REFERENCE", "TENANT", "BILL CODE", "PROPERTY", "AMOUNT", "METHOD", "PAID ON", "ACTIONS"}));

    // Replaces the chip rows with a complete payment and one read from an empty object, which must
    // parse without failing.
    model.setRows({PaymentListItem::fromJson(bstPayment(4, {{"paid_on", "2025-03-05T22:30:00Z"}})),
                   PaymentListItem::fromJson(QJsonObject{})});
    const QStringList full{"REF-4", "Grace Achieng", "BILL-7", "Kilimani Heights", "KSh 1,500.50", "Cash", "05/03/2025"};
    // A missing amount reads "N/A" like the other fields, not as a zero sum.
    const QStringList bare{"N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"};
    // Stops before column 7, the actions, which is checked by itself at the end.
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(model.data(model.index(0, c), Qt::DisplayRole).toString(), full[c]);
        EXPECT_EQ(model.data(model.index(1, c), Qt::DisplayRole).toString(), bare[c]);
    }
    // Cards: a whole amount, "Unassigned" for the missing names.
    EXPECT_EQ(model.data(model.index(0, 4), ColumnModelBase::CardTextRole).toString(), "KSh 1,500.50");
    EXPECT_EQ(model.data(model.index(1, 4), ColumnModelBase::CardTextRole).toString(), "N/A");
    // The same missing tenant reads "N/A" in the table and "Unassigned" on a card, so the two
    // roles need their own expectations.
    EXPECT_EQ(model.data(model.index(1, 1), ColumnModelBase::CardTextRole).toString(), "Unassigned");
    EXPECT_EQ(model.data(model.index(1, 3), ColumnModelBase::CardTextRole).toString(), "Unassigned");
    EXPECT_EQ(model.data(model.index(0, 1), ColumnModelBase::CardLabelRole).toString(), "Paid by");
    // A row without an id has no receipt button.
    EXPECT_EQ(model.data(model.index(0, 7), Qt::DisplayRole).toString(), "Download receipt");
    // The receipt request carries the payment's id in its path, so without an id there is nothing
    // to ask for.
    EXPECT_TRUE(model.rowActions(1).isEmpty());
}

// An instant late in the evening, UTC, is already the next day in Nairobi:
// the bills' due dates and the payments' paid-on dates both show that day.
TEST(BillingLists, ShowTheLocalDayOfAnInstant)
{
    // A null array means the variable was not set, which differs from set but empty; the restore
    // below depends on that difference.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Africa/Nairobi");
    // Makes the C library read TZ again; changing the variable alone may leave the former zone in
    // use.
    tzset();
    BillsModel bills(BillsListTab::columns());
    // One instant and one plain date for each list. 22:30 UTC plus three hours is 01:30 on the
    // next day, while a plain date has no time to shift and must keep its day.
    bills.setRows({BillListItem::fromJson(QJsonObject{{"due_date", "2025-03-31T22:30:00Z"}}),
                   BillListItem::fromJson(QJsonObject{{"due_date", "2025-03-31"}})});
    PaymentsModel payments(PaymentsListTab::columns(), &PaymentsListTab::rowActions);
    payments.setRows({PaymentListItem::fromJson(bstPayment(4, {{"paid_on", "2025-03-05T22:30:00Z"}})),
                      PaymentListItem::fromJson(bstPayment(5, {{"paid_on", "2025-03-05"}}))});
    // Column 6 holds the date in both lists, so one reader serves both models.
    const auto day = [](const QAbstractItemModel& m, int row) { return m.data(m.index(row, 6), Qt::DisplayRole).toString(); };
    // The texts are collected while the Nairobi zone is in force, since a model may format a cell
    // at the moment it is read.
    const QStringList shown{day(bills, 0), day(bills, 1), day(payments, 0), day(payments, 1)};
    // The former zone goes back before the check, so later tests in this process do not run in
    // Nairobi time.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    // The first bill also crosses a month: 31 March 22:30 UTC becomes 1 April.
    EXPECT_EQ(shown, (QStringList{"01/04/2025", "31/03/2025", "06/03/2025", "05/03/2025"}));
}

// Walks the pager over 23 payments, five pages of 5, along pages 1, 2, 4 and 3, then changes the
// page size, the method filter and the search.
TEST(PaymentsListTab, WideTabPagesAndFilters)
{
    BstFixture f(1280);
    // The answer is worked out from the page and limit in the request, so the rows shown prove
    // what the pager really sent.
    f.server.on("GET", "/api/agent/billing/payments", [](const RecordedRequest& r) {
        return bstPage(r.queryValue("page").toInt(), r.queryValue("limit").toInt(), 23);
    });
    auto* tab = f.add(new PaymentsListTab(&f.c()));
    runTask(f.c().payments()->refresh());
    // No page size has been chosen yet, so five rows also pins the default limit.
    ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 5; }));
    // The page's rows beside the list's total: "5 payments" over 23 would read as the whole.
    EXPECT_EQ(tab->countLabel()->text(), "5 of 23 payments");
    EXPECT_TRUE(tab->searchField()->isVisible());
    EXPECT_EQ(tab->searchField()->width(), 260);
    EXPECT_EQ(tab->methodBox()->width(), 180);
    EXPECT_EQ(tab->methodBox()->itemText(0), "All Methods");
    auto* pager = tab->page()->pager();
    // The pager is waited for because its buttons are clicked next.
    ASSERT_TRUE(spinUntil([&] { return pager->isVisible(); }));
    pager->findChild<QAbstractButton*>("nextPage")->click();
    ASSERT_TRUE(spinUntil([&] { return f.c().payments()->state()->page() == 2; }));
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "2");
    pager->findChild<QAbstractButton*>("page_4")->click();
    ASSERT_TRUE(spinUntil([&] { return f.c().payments()->state()->page() == 4; }));
    pager->findChild<QAbstractButton*>("previousPage")->click();
    ASSERT_TRUE(spinUntil([&] { return f.c().payments()->state()->page() == 3; }));
    auto* size = pager->findChild<QComboBox*>("pageSizeBox");
    // Emits the signal of a user's choice. Setting the current index from code would change the
    // box without sending it.
    size->activated(size->findText("10"));
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("limit") == "10"; }));
    // The list was on page 3 of five-row pages; with ten rows to a page that number means other
    // rows, so a new size starts again at page 1.
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "1");

    tab->methodBox()->activated(tab->methodBox()->findData("bank"));
    // Either query name for the filter is accepted; what matters is that the chosen method reaches
    // the server.
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("payment_method") == "bank"
                                       || f.server.lastRequest().queryValue("method") == "bank"; }));
    // A click into the field or a caret move sends nothing; typing searches.
    const int before = f.server.requestCount();
    tab->searchField()->setFocus();
    tab->searchField()->setCursorPosition(0);
    // With no request expected there is nothing to wait for, so the loop runs for a fixed time
    // before the count is compared.
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), before);
    tab->searchField()->setText("REF-2");
    // Typing is followed by a wait, not an immediate check, because the request does not have to
    // leave at the keystroke.
    ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() > before; }));
    EXPECT_EQ(f.c().payments()->searchText(), "REF-2");
}

// An empty list has two wordings: one for no payments at all and one for a search that found none.
TEST(PaymentsListTab, EmptyStateFollowsTheSearchInForce)
{
    BstFixture f(800);
    // One fixed answer serves both the first load and the search, as both must come back empty.
    f.server.on("GET", "/api/agent/billing/payments", bstPage(1, 5, 0));
    auto* tab = f.add(new PaymentsListTab(&f.c()));
    runTask(f.c().payments()->refresh());
    ASSERT_TRUE(spinUntil([&] { return tab->page()->body() == ListPageScaffold::Body::Empty; }));
    // Looks the label up anew at each call, so the wait below reads the title as it stands at that
    // moment.
    auto title = [&] { return tab->page()->findChild<QLabel*>("emptyStateTitle")->text(); };
    EXPECT_EQ(title(), "No payments found");
    EXPECT_EQ(tab->page()->findChild<QLabel*>("emptyStateMessage")->text(),
              "Payment history will appear here once payments are recorded");
    // At this width the tab's own field is hidden, so the search below goes through the controller
    // instead.
    EXPECT_FALSE(tab->searchField()->isVisible());
    // The narrow page's own search row sets the same search.
    runTask(f.c().searchPayments("nothing"));
    ASSERT_TRUE(spinUntil([&] { return title() == "No payments match search"; }));
    EXPECT_EQ(tab->countLabel()->text(), "0 payments");
}

// On a narrow page the cards grow instead of turning pages: 12 payments arrive as 5, then 10, then
// 12 rows.
TEST(PaymentsListTab, NarrowCardsAppendTheNextPage)
{
    BstFixture f(800);
    f.server.on("GET", "/api/agent/billing/payments", [](const RecordedRequest& r) {
        return bstPage(r.queryValue("page").toInt(), r.queryValue("limit").toInt(), 12);
    });
    auto* tab = f.add(new PaymentsListTab(&f.c()));
    runTask(f.c().payments()->refresh());
    // At least five, not exactly five, because the cards may already have asked for more by
    // themselves.
    ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() >= 5; }));
    EXPECT_EQ(tab->page()->body(), ListPageScaffold::Body::Rows);
    auto* cards = tab->page()->cards();
    // Scrolled to the end while pages remain: the next pages come after the cards held.
    for (int i = 0; i < 4 && tab->model()->rowCount() < 12; ++i) {
        cards->scrollToBottom();
        cards->checkNearEnd();
        // Round i waits for more than 5 * (i + 1) rows: above 5, then above 10. The result is
        // ignored, since a round that times out is followed by another and the row count after the
        // loop decides.
        spinUntil([&] { return !f.c().payments()->state()->isLoadingMore() && tab->model()->rowCount() > 5 * (i + 1); }, 2000);
    }
    ASSERT_EQ(tab->model()->rowCount(), 12);
    // Twelve rows running from id 1 to id 12 show that later pages were added at the end and did
    // not replace the first.
    EXPECT_EQ(tab->model()->row(0).id, 1);
    EXPECT_EQ(tab->model()->row(11).id, 12);
    const int before = f.server.requestCount();
    // With the last page held, reaching the end again must send nothing.
    cards->scrollToBottom();
    cards->checkNearEnd();
    spinFor(100);
    EXPECT_EQ(f.server.requestCount(), before);
    // Once all rows are held the label drops the "x of y" form used for a partial list.
    EXPECT_EQ(tab->countLabel()->text(), "12 payments");
}

// Asks for three receipts with different answers: a PDF, a JSON refusal with a message and an HTML
// error page with none.
TEST(PaymentsListTab, ReceiptsSaveUnderTheirNameAndReportFailures)
{
    BstFixture f(1280);
    QTemporaryDir folder;
    // The recording bridge writes saved files into this temporary folder, which is deleted with
    // its contents when the test ends.
    f.ui.saveFolder = folder.path();
    QJsonArray rows{bstPayment(90), bstPayment(91), bstPayment(92)};
    f.server.on("GET", "/api/agent/billing/payments",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"data", rows},
                                                                            {"pagination", QJsonObject{{"page", 1}, {"limit", 5}, {"total", 3}, {"totalPages", 1}}}}}}));
    FixtureResponse pdf = FixtureResponse::text(200, "%PDF-1.4 receipt", "application/pdf");
    f.server.on("GET", "/api/agent/billing/payments/90/receipt", pdf);
    f.server.on("GET", "/api/agent/billing/payments/91/receipt",
                FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Payment not found"})")));
    f.server.on("GET", "/api/agent/billing/payments/92/receipt",
                FixtureResponse::text(404, "<html>missing</html>", "text/html"));
    auto* tab = f.add(new PaymentsListTab(&f.c()));
    runTask(f.c().payments()->refresh());
    ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 3; }));
    tab->model()->requestRowAction(0, "receipt");
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("success") == 1; }));
    // value(0) gives an empty name if nothing was saved, so the check below fails with a message
    // instead of reading past the list.
    const QString name = f.ui.messages("save").value(0);
    // Compares just the start, which leaves room for something after the date.
    EXPECT_TRUE(name.startsWith("payment-receipt-90-" + QDate::currentDate().toString("yyyy-MM-dd"))) << name.toStdString();
    // The save dialog is offered the base name; the extension comes with the file type.
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], name + ".pdf");
    QFile saved(QDir(folder.path()).filePath(files[0]));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Reads the file back to show that the body of the answer was written, not merely that a file
    // was made.
    EXPECT_TRUE(saved.readAll().startsWith("%PDF-"));
    tab->model()->requestRowAction(1, "receipt");
    // Each failure is awaited before the next request goes out, which fixes the order of the two
    // messages compared below.
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    tab->model()->requestRowAction(2, "receipt");
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 2; }));
    // The server's own message is shown when the body carries one; the HTML page has none, so the
    // text falls back to the status code.
    EXPECT_EQ(f.ui.messages("error"), QStringList({"Payment not found", "Failed to download receipt (404)"}));
    for (const auto& s : f.ui.shown) {
        if (s.kind == "error") {
            EXPECT_EQ(s.title, "Download Error");
        }
    }
}

// Calls the tab's static readers directly, so none of this needs a window or a server.
TEST(BillingAutomationTab, ReadersOfDaysThresholdsDatesAndLines)
{
    // Blank text, letters and "2.5" are not whole numbers and fall back to 5. A negative number is
    // a real but forbidden answer, so it gives no value and the dialog can refuse it. Zero is
    // allowed and surrounding spaces are ignored.
    const QList<std::pair<QString, std::optional<int>>> thresholds{{"", 5}, {"abc", 5}, {"-3", std::nullopt}, {"0", 0},
                                                                     {" 12 ", 12}, {"2.5", 5}};
    for (const auto& [text, days] : thresholds)
        EXPECT_EQ(BillingAutomationTab::thresholdOf(text), days) << text.toStdString();
    // Unlike the threshold, the day has no default: blank text and letters are refused just like 0
    // and 32, and both ends of 1 to 31 are accepted.
    const QList<std::pair<QString, std::optional<int>>> daysOfMonth{{"0", std::nullopt}, {"32", std::nullopt},
                                                                      {"abc", std::nullopt}, {"", std::nullopt},
                                                                      {"1", 1}, {"31", 31}};
    for (const auto& [text, day] : daysOfMonth)
        EXPECT_EQ(BillingAutomationTab::dayOf(text), day) << text.toStdString();
    EXPECT_EQ(BillingAutomationTab::_formatDate("2025-03-05"), "05/03/2025");
    EXPECT_EQ(BillingAutomationTab::_formatDate("2025-12-31T23:30:00Z"), "31/12/2025");
    // A missing date becomes a dash, while text that is no date is shown as it came.
    EXPECT_EQ(BillingAutomationTab::_formatDate(QJsonValue()), "-");
    EXPECT_EQ(BillingAutomationTab::_formatDate("soon"), "soon");
    // Letter case does not matter for a known status, and an unknown one gets grey.
    EXPECT_EQ(BillingAutomationTab::statusColour("Active"), Material::green800);
    EXPECT_EQ(BillingAutomationTab::statusColour("paused"), Material::orange800);
    EXPECT_EQ(BillingAutomationTab::statusColour("inactive"), Material::orange800);
    EXPECT_EQ(BillingAutomationTab::statusColour("cancelled"), Material::red800);
    EXPECT_EQ(BillingAutomationTab::statusColour("archived"), Material::grey800);
    // The bill line appears because last_bill_id is present; with neither tenant nor amount there
    // is no tenant line. The missing last run still keeps its line, with a dash.
    EXPECT_EQ(BillingAutomationTab::scheduleLines(QJsonObject{{"schedule_type", "monthly"}, {"day_of_month", 5},
                                                              {"next_run_date", "2025-03-05"}, {"last_bill_id", 44}}),
              QStringList({"Runs on day 5 (Monthly)", "Next run: 05/03/2025", "Last run: -", "Last bill ID: 44"}));
    // The day may arrive as text, and a schedule with a day but no type is described as monthly.
    // An amount alone is enough to bring in the tenant line, with a dash for the tenant.
    EXPECT_EQ(BillingAutomationTab::scheduleLines(QJsonObject{{"day_of_month", "7"}, {"amount", 1500}}),
              QStringList({"Runs on day 7 (Monthly)", "Next run: -", "Last run: -", "Tenant: - | Amount: KSh 1,500.00"}));
    // Without a day there is no "Runs on" sentence to build, so a general heading takes its place.
    EXPECT_EQ(BillingAutomationTab::scheduleLines(QJsonObject{{"tenant_id", 3}}).first(), "Schedule configuration");
    EXPECT_EQ(BillingAutomationTab::scheduleLines(QJsonObject{{"tenant_id", 3}}).last(), "Tenant: 3 | Amount: -");
}

// Takes threshold texts through the real dialog, to show that what the reader decides is what gets
// sent or refused.
TEST(BillingAutomationTab, ArrearsThresholdsAsSent)
{
    struct Case {
        const char* text;
        std::optional<int> sent;
    };
    for (const Case& k : {Case{"", 5}, Case{"abc", 5}, Case{"-3", std::nullopt}, Case{"0", 0}}) {
        // Each case has its own fixture, so request and message counts start at zero.
        BstFixture f;
        auto* tab = f.add(new BillingAutomationTab(&f.c()));
        // The task is started without waiting because the dialog it opens must be answered by the
        // lines that follow.
        fireAndForget(tab->triggerArrearsScan(), "test");
        ASSERT_TRUE(spinUntil([&] { return f.form("arrearsScanDialog") != nullptr; }));
        FormDialog* dialog = f.form("arrearsScanDialog");
        auto* field = dialog->findChild<QLineEdit*>("thresholdDays");
        EXPECT_EQ(field->text(), "5");
        field->setText(k.text);
        dialog->submitButton()->click();
        // A refused value puts its error beside the field, sends nothing and leaves the same
        // dialog open.
        if (!k.sent) {
            EXPECT_EQ(dialog->findChild<QLabel*>("thresholdDaysError")->text(), "Enter a whole number of days, 0 or more");
            spinFor(50);
            EXPECT_TRUE(f.sent("POST", "/api/agent/billing-automation/run/arrears").isEmpty());
            EXPECT_EQ(f.form("arrearsScanDialog"), dialog);
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return f.sent("POST", "/api/agent/billing-automation/run/arrears").size() == 1; })) << k.text;
        // The default of -1 matters for the "0" case: a missing or non-numeric field would
        // otherwise read as 0 and pass.
        EXPECT_EQ(f.sent("POST", "/api/agent/billing-automation/run/arrears")[0].jsonBody().value("threshold_days").toInt(-1),
                  *k.sent);
        // Waits for the run to finish before the fixture is torn down.
        ASSERT_TRUE(spinUntil([&] { return f.ui.count("success") == 1; }));
    }
}

// Follows the bill generation card through a declined confirmation, an accepted one and presses
// during the run, then checks that another card starts its own job.
TEST(BillingAutomationTab, ConfirmationsAndABusyCard)
{
    BstFixture f(1280);
    // Half a second keeps the run open long enough to look at the busy card and press it again.
    f.server.on("POST", "/api/agent/billing-automation/run/billing", bstOk(QJsonObject{}, 500));
    auto* tab = f.add(new BillingAutomationTab(&f.c()));
    const auto cards = tab->triggerCards();
    ASSERT_EQ(cards.size(), 3);
    ASSERT_TRUE(spinUntil([&] { return cards[0]->isVisible(); }));
    // Side by side from 1025.
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    // From here the bridge answers "no", so the click must ask and then send nothing.
    f.ui.confirmAnswer = false;
    cards[0]->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("confirm") == 1; }));
    EXPECT_EQ(f.ui.shown.last().title, "Trigger Bill Generation");
    EXPECT_EQ(f.ui.shown.last().message,
              "This will manually trigger bill generation for all active billing schedules. Continue?");
    spinFor(50);
    EXPECT_TRUE(f.sent("POST", "/api/agent/billing-automation/run/billing").isEmpty());
    f.ui.confirmAnswer = true;
    cards[0]->click();
    ASSERT_TRUE(spinUntil([&] { return f.c().isRunningBillGeneration(); }));
    // Just the running card is blocked and shows its ring; the second one stays usable.
    EXPECT_FALSE(cards[0]->isEnabled());
    EXPECT_TRUE(tab->findChild<QWidget*>("generateBillsCardRing")->isVisible());
    EXPECT_TRUE(cards[1]->isEnabled());
    // Two ways in during the run: a click on the disabled card and a direct call of the method
    // behind it. Neither may ask again, so the count stays at 2: one declined and one accepted.
    cards[0]->click();
    runTask(tab->triggerBillGeneration());
    EXPECT_EQ(f.ui.count("confirm"), 2);
    ASSERT_TRUE(spinUntil([&] { return !f.c().isRunningBillGeneration(); }));
    // The declined click and both attempts during the run left no request, so the accepted click
    // accounts for the single one.
    EXPECT_EQ(f.sent("POST", "/api/agent/billing-automation/run/billing").size(), 1);
    EXPECT_TRUE(cards[0]->isEnabled());
    f.ui.confirmAnswer = true;
    cards[2]->click();
    ASSERT_TRUE(spinUntil([&] { return f.sent("POST", "/api/agent/billing-automation/run/monthly-unpaid-summary").size() == 1; }));
    QStringList confirms;
    // Other kinds of message lie between the confirmations, so the titles are filtered by kind
    // before the last is read.
    for (const auto& s : f.ui.shown) {
        if (s.kind == "confirm")
            confirms << s.title;
    }
    EXPECT_EQ(confirms.last(), "Trigger Monthly Unpaid Summary Emails");
}

TEST(BillingAutomationTab, StackedBelowTheDesktopWidth)
{
    BstFixture f(800);
    auto* tab = f.add(new BillingAutomationTab(&f.c()));
    const auto cards = tab->triggerCards();
    // Waits for the positions as well as visibility, because the layout may settle after the cards
    // are first shown.
    ASSERT_TRUE(spinUntil([&] { return cards[0]->isVisible() && cards[1]->y() > cards[0]->y(); }));
    EXPECT_EQ(cards[0]->x(), cards[1]->x());
}

TEST(BillingAutomationTab, NewScheduleGoesUnderItsHeadingOnMobile)
{
    // One width on each side of 600, where the button moves from under the heading to beside it.
    for (int width : {500, 800}) {
        BstFixture f(width);
        auto* tab = f.add(new BillingAutomationTab(&f.c()));
        auto* section = tab->findChild<QWidget*>("billingSchedulesSection");
        auto* button = tab->findChild<QPushButton*>("newScheduleButton");
        ASSERT_TRUE(spinUntil([&] { return button->isVisible() && button->width() > 0; })) << width;
        // The section holds other labels too, so the heading is found by its text.
        PlainLabel* heading = nullptr;
        for (auto* label : section->findChildren<PlainLabel*>())
            if (label->text() == "Billing Schedules")
                heading = label;
        ASSERT_NE(heading, nullptr);
        // Positions are relative to each widget's own parent, so both are mapped into the section
        // before they are compared.
        const QRect h(heading->mapTo(section, QPoint(0, 0)), heading->size());
        const QRect b(button->mapTo(section, QPoint(0, 0)), button->size());
        if (width < 600) {
            EXPECT_GE(b.top(), h.bottom()) << "under the heading";
            // One pixel of slack allows for rounding in the layout.
            EXPECT_GE(b.width(), h.width() - 1) << "across the width";
        } else {
            // The button counts as beside the heading when it starts above the heading's lower
            // edge and to the right of its left edge.
            EXPECT_LT(b.top(), h.bottom()) << "beside the heading";
            EXPECT_GT(b.left(), h.left());
        }
    }
}

// A failed load must not look like an empty list: it offers a retry in place of the create button,
// and the retry must bring the rows back.
TEST(BillingAutomationTab, FailedLoadOffersTryAgainNotCreate)
{
    BstFixture f;
    // The queued answers are used in order: the refresh takes the failure and the retry takes the
    // list. An extra request in between would upset that pairing.
    f.server.enqueue(FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Schedules are down"})")));
    f.server.enqueue(bstOk(QJsonArray{QJsonObject{{"id", 1}, {"schedule_type", "monthly"}, {"status", "cancelled"},
                                                  {"day_of_month", 3}, {"next_run_date", "2025-03-05"}}}));
    auto* tab = f.add(new BillingAutomationTab(&f.c()));
    runTask(f.c().schedules()->refresh());
    EXPECT_EQ(tab->schedulesPage()->body(), ListPageScaffold::Body::Error);
    EXPECT_EQ(tab->findChild<QLabel*>("errorStateMessage")->text(), "Schedules are down");
    // The failure is told once, inside the page, and not also as a pop-up message.
    EXPECT_EQ(f.ui.count("error"), 0);
    // Asks whether the button would show if the tab did, so the check does not hang on the tab
    // itself being visible.
    EXPECT_FALSE(tab->findChild<QPushButton*>("emptyActionButton")->isVisibleTo(tab));
    tab->findChild<QPushButton*>("tryAgainButton")->click();
    ASSERT_TRUE(spinUntil([&] { return tab->schedulesPage()->body() == ListPageScaffold::Body::Rows; }));
    const AccentCard card = BillingAutomationTab::scheduleCard(tab->schedulesModel()->row(0));
    EXPECT_EQ(card.title, "Monthly");
    EXPECT_EQ(card.badge, "Cancelled");
    EXPECT_EQ(card.badgeColour, Material::red800);
    EXPECT_EQ(card.subtitle, "Runs on day 3 (Monthly)");
    EXPECT_EQ(card.rows.value(0), (QPair<QString, QString>{"Next run", "05/03/2025"}));
    // Each card's one action is "Edit": it opens the edit dialog for that schedule.
    const QList<RowAction> actions = tab->schedulesModel()->rowActions(0);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0].text, "Edit");
    // Uses the key the action itself carries, so the test does not depend on how the key is
    // spelled.
    tab->schedulesModel()->requestRowAction(0, actions[0].key);
    ASSERT_TRUE(spinUntil([&] { return f.form("editScheduleDialog") != nullptr; }));
}

// The counterpart of the failed load: a successful but empty answer does offer to create a
// schedule, and the button opens the dialog.
TEST(BillingAutomationTab, EmptyListOffersCreate)
{
    BstFixture f;
    f.server.on("GET", "/api/agent/billing-automation/schedules", bstOk(QJsonArray{}));
    auto* tab = f.add(new BillingAutomationTab(&f.c()));
    runTask(f.c().schedules()->refresh());
    EXPECT_EQ(tab->schedulesPage()->body(), ListPageScaffold::Body::Empty);
    EXPECT_EQ(tab->findChild<QLabel*>("emptyStateTitle")->text(), "No billing schedules");
    auto* create = tab->findChild<QPushButton*>("emptyActionButton");
    EXPECT_EQ(create->text(), "Create Schedule");
    create->click();
    ASSERT_TRUE(spinUntil([&] { return f.form("createScheduleDialog") != nullptr; }));
}

// Goes through the refusals of the create dialog, then presses twice and also presses a second
// dialog while the first save is running. One POST must be all that comes of it.
TEST(BillingAutomationTab, CreateRefusesBadInputAndSendsOnce)
{
    BstFixture f;
    // The delay holds the save open while the second press and the other dialog are tried.
    f.server.on("POST", "/api/agent/billing-automation/schedules", bstOk(QJsonObject{{"id", 5}}, 400));
    f.server.on("GET", "/api/agent/billing-automation/schedules", bstOk(QJsonArray{}));
    auto* tab = f.add(new BillingAutomationTab(&f.c()));
    fireAndForget(tab->showCreateScheduleDialog(), "test");
    ASSERT_TRUE(spinUntil([&] { return f.form("createScheduleDialog") != nullptr; }));
    FormDialog* dialog = f.form("createScheduleDialog");
    auto* type = dialog->findChild<QComboBox*>("scheduleTypeBox");
    auto* day = dialog->findChild<QLineEdit*>("scheduleDay");
    // No type is chosen beforehand, so the first submit must be refused for that reason, before
    // the day is looked at.
    EXPECT_EQ(type->currentIndex(), -1);
    dialog->submitButton()->click();
    ASSERT_EQ(f.ui.messages("error"), QStringList{"Please select a schedule type"});
    type->setCurrentIndex(type->findData("quarterly"));
    // Two numbers just outside the range and one text that is no number.
    for (const char* bad : {"0", "32", "abc"}) {
        day->setText(bad);
        dialog->submitButton()->click();
        EXPECT_EQ(f.ui.messages("error").last(), "Please enter a valid day of month (1-31)") << bad;
    }
    EXPECT_EQ(f.ui.shown.last().title, "Error");
    day->setText("31");
    dialog->submitButton()->click();
    // The second press comes before the first has finished and must not lead to a second request.
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.sent("POST", "/api/agent/billing-automation/schedules").size() == 1; }));
    // Another dialog's press while this one saves is refused by the shared flag.
    fireAndForget(tab->showEditScheduleDialog(QJsonObject{{"id", 9}, {"day_of_month", 2}}), "test");
    ASSERT_TRUE(spinUntil([&] { return f.form("editScheduleDialog") != nullptr; }));
    // Day 2 is a valid day, so the day check is not what holds this request back.
    f.form("editScheduleDialog")->submitButton()->click();
    // The create dialog closing marks the end of its save; the counts below are read after that.
    ASSERT_TRUE(spinUntil([&] { return f.form("createScheduleDialog") == nullptr; }));
    EXPECT_EQ(f.sent("POST", "/api/agent/billing-automation/schedules").size(), 1);
    EXPECT_TRUE(f.sent("PUT", "/api/agent/billing-automation/schedules/9").isEmpty());
    // The refused dialog stays open, so what was entered there is not lost.
    EXPECT_NE(f.form("editScheduleDialog"), nullptr);
    // The whole body is compared: the day goes out as a number and the status is "active" though
    // the test never chose one.
    EXPECT_EQ(f.sent("POST", "/api/agent/billing-automation/schedules")[0].jsonBody(),
              QJsonObject({{"schedule_type", "quarterly"}, {"day_of_month", 31}, {"status", "active"}}));
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Billing schedule created successfully"});
}

// A stored status missing from the status box must survive an edit of another field.
TEST(BillingAutomationTab, EditKeepsAStatusItDoesNotOffer)
{
    BstFixture f;
    f.server.on("PUT", "/api/agent/billing-automation/schedules/4", bstOk(QJsonObject{}));
    auto* tab = f.add(new BillingAutomationTab(&f.c()));
    fireAndForget(tab->showEditScheduleDialog(QJsonObject{{"id", 4}, {"schedule_type", "yearly"}, {"status", "cancelled"}}),
                  "test");
    ASSERT_TRUE(spinUntil([&] { return f.form("editScheduleDialog") != nullptr; }));
    FormDialog* dialog = f.form("editScheduleDialog");
    // No entry matches "cancelled", so the box shows no choice and does not fall back to its first
    // one.
    EXPECT_EQ(dialog->findChild<QComboBox*>("scheduleStatusBox")->currentIndex(), -1);
    EXPECT_EQ(dialog->findChild<QComboBox*>("scheduleTypeBox")->currentData().toString(), "yearly");
    auto* day = dialog->findChild<QLineEdit*>("scheduleDay");
    // The schedule has no day, which gives an empty field and not a 0; submitting it untouched is
    // refused.
    EXPECT_EQ(day->text(), "");
    dialog->submitButton()->click();
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Please enter a valid day of month (1-31)"});
    day->setText("1");
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.sent("PUT", "/api/agent/billing-automation/schedules/4").size() == 1; }));
    // The body still says "cancelled" although the box had nothing selected, so saving a new day
    // does not reactivate the schedule.
    EXPECT_EQ(f.sent("PUT", "/api/agent/billing-automation/schedules/4")[0].jsonBody(),
              QJsonObject({{"schedule_type", "yearly"}, {"day_of_month", 1}, {"status", "cancelled"}}));
    ASSERT_TRUE(spinUntil([&] { return f.form("editScheduleDialog") == nullptr; }));
}
