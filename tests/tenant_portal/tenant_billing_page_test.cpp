/*
 * Runs the tenant billing screens against a local fixture HTTP server and compares the requests it
 * recorded with what the model and the widgets show. A test registers its canned answers first and
 * then calls open(), because opening a section sends the first fetch and open() waits for it to
 * finish. Results arrive through the event loop, so steps spin until a condition holds; a short
 * fixed spin is used where the point is that nothing more happens. Request counts add up through a
 * test, so later steps compare with a count taken earlier. Window width picks the layout: 1280
 * gives the table and its side fields, 800 the cards and the filter sheet.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "tenant_portal/screens/tenant_billing_look.h"
#include "tenant_portal/screens/tenant_billing_section_screen.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/forms/date_text_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/balance_badge.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Section = TenantBillingSection;

// calls() compares these with the recorded path exactly, so they carry no query string.
const QString kBillsPath = QStringLiteral("/api/tenant/billing/bills");
const QString kStatementPath = QStringLiteral("/api/tenant/billing/account-statement");

// `total` rows numbered from page and size, each made by `row`.
QJsonObject tbpPage(int page, int limit, int total, const std::function<QJsonObject(int)>& row,
                    QJsonObject summary = {})
{
    // Page 3 at limit 5 of 12 rows starts at index 10 and stops at 12, giving two rows. A page
    // past the end gives none.
    QJsonArray rows;
    const int first = (page - 1) * limit;
    for (int i = first; i < std::min(total, first + limit); ++i)
        rows.append(row(i));
    // Rounds up: 12 rows at 5 is (12 + 4) / 5 = 3 pages. No rows still count as one page. The
    // limit divides here, so it must not be 0.
    const int pages = std::max(1, (total + limit - 1) / limit);
    QJsonObject data{{"data", rows},
                     {"pagination", QJsonObject{{"page", page}, {"limit", limit}, {"total", total}, {"totalPages", pages}}}};
    // Without a summary the key is left out altogether rather than sent as an empty object.
    if (!summary.isEmpty())
        data.insert("summary", summary);
    // The rows end up two levels down, at data.data, beside data.pagination.
    return {{"success", true}, {"data", data}};
}

// The index counts from 0 and the id and code from 1, so index 10 becomes BIL-11.
QJsonObject tbpBill(int i) { return {{"id", i + 1}, {"bill_code", QStringLiteral("BIL-%1").arg(i + 1)}, {"status", "unpaid"}}; }

// Holds the server and the recorder of UI messages for one test, with helpers that register
// answers, open a section and read its state back.
class TenantBillingPageTest : public ::testing::Test {
protected:
    // The server member is already built when this body runs, so its address is known. The service
    // has to be registered before a screen is made, or the requests would not reach the fixture.
    TenantBillingPageTest() { Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl()))); }

    // Bills: `total` rows at the size asked.
    void serveBills(int total)
    {
        // The total is captured by value because the handler runs long after this function has
        // returned. Page and limit are read from the request itself, so a test sees the effect of
        // the size the screen asked for.
        server.on("GET", kBillsPath, [total](const RecordedRequest& r) {
            return FixtureResponse::json(
                200, tbpPage(r.queryValue("page").toInt(), r.queryValue("limit").toInt(), total, &tbpBill));
        });
    }
    // The statement: one entry per filter sent, its type as sent (or "charge"), its description the search.
    void serveStatement(QStringList types = {"payment", "charge", "Refund", "charge"})
    {
        // The type filter matches the raw text exactly, case included, and an absent filter lets
        // all rows through. Ids come from the unfiltered position: "charge" on the default list
        // returns ids 2 and 4 with a total of 2. The search only comes back as the description and
        // filters nothing.
        server.on("GET", kStatementPath, [types](const RecordedRequest& r) {
            const QString type = r.queryValue("entry_type");
            QJsonArray rows;
            for (int i = 0; i < types.size(); ++i)
                if (type.isEmpty() || types.at(i) == type)
                    rows.append(QJsonObject{{"id", i + 1},
                                            {"entry_type", types.at(i)},
                                            {"description", r.queryValue("search")},
                                            {"amount", -2500},
                                            {"balance_after", -2500}});
            return FixtureResponse::json(
                200, QJsonObject{{"success", true},
                                 {"data", QJsonObject{{"data", rows},
                                                      {"pagination", QJsonObject{{"page", 1}, {"total", rows.size()},
                                                                                 {"totalPages", 1}}},
                                                      {"summary", QJsonObject{{"current_balance", -2500}}}}}});
        });
    }
    // Keeps the order in which the requests were recorded, which the tests on page sequences rely
    // on.
    QList<RecordedRequest> calls(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    // Waits for the request count as well as for loading to end, since a list that has not begun
    // its fetch is not loading either. The count covers the whole test, so opening the same
    // section again needs the running total in `requests`. EXPECT is used because ASSERT cannot
    // return from a function that yields a value; after a timeout the page is still returned.
    TenantBillingSectionScreen* open(PageWindow& w, Section section, const QString& path, int requests = 1)
    {
        auto* page = w.put(TenantBillingSectionScreen::make(section));
        EXPECT_TRUE(spinUntil([&] { return calls(path).size() >= requests && !stateOf(page, section)->isLoading(); }));
        return page;
    }
    static const PagedListState* stateOf(TenantBillingSectionScreen* page, Section section)
    {
        return page->controller()->list(section)->state();
    }
    // An invalid index or a role without data reads as an empty string, so a missing cell shows up
    // as a failed comparison.
    static QString cell(TenantBillingModel* m, int row, int column, int role = Qt::DisplayRole)
    {
        return m->data(m->index(row, column), role).toString();
    }

    FixtureHttpServer server;
    RecordingUiBridge ui;
};

// Feeds the four sections incomplete and oddly typed rows and compares headings, cell texts and
// titles. The expected rows stop before the Actions or View column, which is checked by its
// heading only.
TEST_F(TenantBillingPageTest, TheFourTablesWriteTheirCellsAsTheRowsHoldThem)
{
    // The second lease has nothing but an id: its texts are expected as "-" and its money as KSh
    // 0.00. The first sends its deposit as the string "1500.6", which still reads as KSh 1,500.60.
    server.on("GET", "/api/tenant/billing/leases", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[
        {"id":1,"lease_code":"LSE-1","property_name":"Westlands Court","unit_label":"C7","lease_status":"terminated",
         "rent_amount":83500,"deposit_amount":"1500.6","lease_start_date":"2025-03-01","lease_end_date":null},
        {"id":2}],"pagination":{"page":1,"total":2,"totalPages":1}}})")));
    // The amount "1,500" with its comma is not taken as a number and shows KSh 0.00. The total of
    // 12 against two rows proves that the title counts the total, not the rows loaded.
    server.on("GET", kBillsPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[
        {"id":1,"bill_code":"BIL-1","bill_type":"service_charge","amount":"1,500","due_date":"2025-03-10","status":"Partially_Paid"},
        {"id":2,"amount":99.6,"status":"PAID"}],"pagination":{"page":1,"total":12,"totalPages":3}}})")));
    // The Reference column prefers payment_reference: the second row shows SGK4H7Q2LM although it
    // has a code, while the first falls back to PAY-1. A negative amount puts its minus before the
    // currency, as in -KSh 500.00.
    server.on("GET", "/api/tenant/billing/payments", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[
        {"id":1,"payment_code":"PAY-1","payment_method":"mpesa","amount":"1500.6","paid_on":"2025-03-01T10:15:00Z"},
        {"id":2,"payment_reference":"SGK4H7Q2LM","payment_code":"PAY-2","bill_code":"BIL-9","amount":-500}],
        "pagination":{"page":1,"total":2,"totalPages":1}}})")));
    // An amount of -0.0 must show no minus sign, and the tags in the description must stay as
    // plain characters.
    server.on("GET", kStatementPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[
        {"id":1,"created_at":"2025-03-01T10:15:00Z","entry_type":"late_fee","description":"Late <b>fee</b>","amount":-0.0,
         "balance_after":-2500}],"pagination":{"page":1,"total":1,"totalPages":1},"summary":{"current_balance":-2500}}})")));
    // One window serves all four cases; its route stays on the leases while the sections change.
    PageWindow w("/tenant/leases", 1280);
    const struct {
        Section section;
        const char* path;
        QStringList headers;
        QList<QStringList> rows;
        QString title;
    } cases[] = {
        {Section::leases, "/api/tenant/billing/leases",
         {"Lease Code", "Property / Unit", "Status", "Rent", "Deposit", "Start Date", "End Date", "Actions"},
         {{"LSE-1", "Westlands Court / C7", "Terminated", "KSh 83,500.00", "KSh 1,500.60", "01/03/2025", "-"},
          {"-", "- / -", "-", "KSh 0.00", "KSh 0.00", "-", "-"}},
         "Leases (2)"},
        {Section::bills, "/api/tenant/billing/bills",
         {"Bill Code", "Type", "Amount", "Due Date", "Status"},
         {{"BIL-1", "Service Charge", "KSh 0.00", "10/03/2025", "Partially Paid"}, {"-", "-", "KSh 99.60", "-", "Paid"}},
         "Bills (12)"},
        {Section::payments, "/api/tenant/billing/payments",
         {"Reference", "Method", "Amount", "Paid On", "Bill", "Actions"},
         {{"PAY-1", "M-Pesa", "KSh 1,500.60", "01/03/2025", "-"}, {"SGK4H7Q2LM", "-", "-KSh 500.00", "-", "BIL-9"}},
         "Payments (2)"},
        {Section::account, "/api/tenant/billing/account-statement",
         {"Date", "Entry Type", "Description", "Amount", "Balance After", "View"},
         {{"01/03/2025 10:15", "Late Fee", "Late <b>fee</b>", "KSh 0.00", "-KSh 2,500.00"}},
         "Account Statement (1)"},
    };
    for (const auto& c : cases) {
        // Names the section in failure messages, which would otherwise look alike for the four
        // cases.
        SCOPED_TRACE(toString(c.section).toStdString());
        TenantBillingSectionScreen* page = open(w, c.section, c.path);
        TenantBillingModel* m = page->model();
        // The cells are read by index below, so the test stops here if the row count is wrong.
        ASSERT_TRUE(spinUntil([&] { return m->rowCount() == int(c.rows.size()); }));
        QStringList headers;
        for (int i = 0; i < m->columnCount(); ++i)
            headers << m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(headers, c.headers);
        for (int r = 0; r < c.rows.size(); ++r)
            for (int col = 0; col < c.rows.at(r).size(); ++col)
                EXPECT_EQ(cell(m, r, col), c.rows.at(r).at(col)) << "row " << r << " column " << col;
        auto* title = page->findChild<PlainLabel*>("tenantBillingTitleText");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), c.title);
        // The account statement has no title row on a wide window: its own header instead.
        EXPECT_EQ(title->isVisible(), c.section != Section::account);
        // The next case puts its own page into the same window, so this one has to go first.
        delete page;
    }
}

// The first lease is already terminated and the second active; both must offer the action. The
// test then follows the table's button to the confirmation and cancels it.
TEST_F(TenantBillingPageTest, EveryLeaseRowAndCardOffersToTerminateTheLease)
{
    server.on("GET", "/api/tenant/billing/leases", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[
        {"id":1,"lease_code":"LSE-1","property_name":"Westlands Court","unit_label":"C7","lease_status":"terminated"},
        {"id":2,"lease_code":"LSE-2","property_name":"Kilimani Heights","unit_label":"A4","lease_status":"active"}],
        "pagination":{"page":1,"total":2,"totalPages":1}}})")));
    PageWindow w("/tenant/leases", 1280);
    TenantBillingSectionScreen* page = open(w, Section::leases, "/api/tenant/billing/leases");
    ASSERT_EQ(page->model()->rowCount(), 2);
    // The card offers the same action as the table's red button.
    for (int r = 0; r < 2; ++r) {
        // The card is built straight from the model's row, so it can be checked without narrowing
        // the window. Its button sits second of two, and its tooltip writes "Lease" with a capital
        // where the table's button does not.
        const AccentCard card = TenantBillingLook::card(Section::leases, page->model()->row(r));
        ASSERT_EQ(card.buttons.size(), 2);
        EXPECT_EQ(card.buttons.at(1).key, "terminate");
        EXPECT_EQ(card.buttons.at(1).tooltip, "Terminate Lease");
    }
    QAbstractButton* terminate = nullptr;
    // The button may be created only after the rows have arrived, hence the wait. The row in its
    // name counts from 0, so row1 is LSE-2.
    ASSERT_TRUE(spinUntil([&] { return (terminate = page->findChild<QAbstractButton*>("tenant-leases-row1_terminate")) != nullptr; }));
    EXPECT_EQ(terminate->toolTip(), "Terminate lease");
    QTest::mouseClick(terminate, Qt::LeftButton);
    QWidget* confirm = nullptr;
    // There may be no dialog at all for the first few spins, so the host is tested for null before
    // its content is read.
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(w.window.get());
        confirm = h ? h->content() : nullptr;
        return confirm && confirm->objectName() == "terminateLeaseDialog";
    }));
    auto* message = confirm->findChild<PlainLabel*>("terminateLeaseMessage");
    ASSERT_NE(message, nullptr);
    // Kilimani Heights belongs to row 1 alone, so this shows that the clicked row reached the
    // dialog and not the first one.
    EXPECT_TRUE(message->text().contains("Kilimani Heights")) << message->text().toStdString();
    QTest::mouseClick(confirm->findChild<QPushButton*>("terminateLeaseCancel"), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return ModalHost::topDialog(w.window.get()) == nullptr; }));
    delete page;
}

TEST_F(TenantBillingPageTest, StatusChipsAndTheBalanceBadgeTakeTheirColours)
{
    // The statuses vary in case and in surrounding blanks, and the fifth bill has none. " paid "
    // must still come out green, and the missing status takes the same grey as "terminated".
    server.on("GET", kBillsPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[
        {"id":1,"status":"Partially_Paid"},{"id":2,"status":" paid "},{"id":3,"status":"overdue"},{"id":4,"status":"terminated"},
        {"id":5}],"pagination":{"page":1,"total":5,"totalPages":1}}})")));
    serveStatement();
    PageWindow w("/tenant/bills", 1280);
    TenantBillingSectionScreen* bills = open(w, Section::bills, kBillsPath);
    TenantBillingModel* m = bills->model();
    ASSERT_EQ(m->rowCount(), 5);
    const QColor expected[] = {Material::orange, Material::green600, Material::red600, Material::grey600, Material::grey600};
    for (int r = 0; r < 5; ++r) {
        // Column 4 is the Status column of the bills table. The badge flag is expected even on the
        // row without a status.
        EXPECT_TRUE(m->data(m->index(r, 4), ColumnModelBase::BadgeRole).toBool());
        EXPECT_EQ(m->data(m->index(r, 4), Qt::ForegroundRole).value<QColor>(), expected[r]) << r;
    }
    EXPECT_EQ(cell(m, 3, 4), "Terminated");
    delete bills;

    // This path has had no request so far, so the default of one is the right number to wait for.
    TenantBillingSectionScreen* account = open(w, Section::account, kStatementPath);
    auto* badge = account->findChild<BalanceBadge*>("accountBalanceBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), "-KSh 2,500.00");
    // The summary's balance is -2500, and a negative balance is expected in red.
    EXPECT_EQ(badge->colour(), Material::red600);
    // The four entries are the default rows of serveStatement(), whose total is the number of rows
    // it returns.
    EXPECT_EQ(account->findChild<PlainLabel*>("accountEntriesText")->text(), QString("4 entries  \u2022  Current Balance: "));
}

TEST_F(TenantBillingPageTest, AnEmptySectionSaysNoRecordsFoundWithoutAPagerAndRefreshGoesBackToFive)
{
    server.on("GET", kBillsPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[],
        "pagination":{"page":1,"total":0,"totalPages":0}}})")));
    PageWindow w("/tenant/bills", 1280);
    TenantBillingSectionScreen* page = open(w, Section::bills, kBillsPath);
    ListPageScaffold* s = page->scaffold();
    EXPECT_EQ(s->body(), ListPageScaffold::Body::Empty);
    EXPECT_TRUE(s->emptyPanel()->isVisible());
    EXPECT_TRUE(s->table()->isVisible()) << "the headings stay above the empty state";
    bool said = false;
    // The text is looked for among all labels of the panel, so its place there may change freely.
    for (QLabel* l : s->emptyPanel()->findChildren<QLabel*>())
        said = said || l->text() == "No records found";
    EXPECT_TRUE(said);
    // One page or none: the pager draws nothing.
    EXPECT_TRUE(!s->pager()->isVisible() || s->pager()->height() == 0);
    EXPECT_EQ(s->pager()->findChild<QWidget*>("nextPage"), nullptr);

    // Takes the place of the empty answer for later requests. Thirty rows are enough for sizes 20
    // and 5 to give different results.
    serveBills(30);
    // With no rows there is no pager to click, so the scaffold's signal is emitted directly.
    Q_EMIT s->pageSizeRequested(20);
    // Both halves are needed: loading alone reads false before the new request starts, and the
    // request is recorded before its answer has been taken in.
    ASSERT_TRUE(spinUntil([&] { return server.lastRequest().queryValue("limit") == "20" && !stateOf(page, Section::bills)->isLoading(); }));
    QToolButton* refresh = s->headerButton("refreshButton");
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    // Refresh drops the size of 20 just chosen and asks for page 1 at 5 again, which leaves 5 of
    // the 30 rows in the model.
    ASSERT_TRUE(spinUntil([&] { return server.lastRequest().queryValue("limit") == "5" && !stateOf(page, Section::bills)->isLoading(); }));
    EXPECT_EQ(server.lastRequest().queryValue("page"), "1");
    EXPECT_EQ(page->model()->rowCount(), 5);
}

// Follows three separate things: what the fields hold, what was last applied, and what a request
// carries. Only Apply and Clear Filters may change the applied set here.
TEST_F(TenantBillingPageTest, TheStatementFiltersApplyOnlyWhenAskedAndAPageMadeAgainShowsThem)
{
    serveStatement();
    PageWindow w("/tenant/account", 1280);
    TenantBillingSectionScreen* page = open(w, Section::account, kStatementPath);
    auto* search = page->findChild<QLineEdit*>("accountSearch");
    auto* types = page->findChild<QComboBox*>("accountEntryType");
    ASSERT_TRUE(search && types);
    // The options follow the rows: distinct, sorted case-sensitively, shown capitalised.
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown << types->itemText(i);
    // The raw types sort as "Refund", "charge", "payment" because capitals come before small
    // letters; sorting the shown names would put Charge first. The second "charge" row adds no
    // option.
    EXPECT_EQ(shown, QStringList({"All Entry Types", "Refund", "Charge", "Payment"}));

    // Typing fetches nothing; "Refresh statement" reloads with the filters applied (none yet).
    const int before = server.requestCount();
    QTest::keyClicks(search, "rent");
    // Gives a request sent by mistake the time to reach the server before the count is compared.
    spinFor(50);
    EXPECT_EQ(server.requestCount(), before);
    page->findChild<QToolButton*>("refreshStatementButton")->click();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == before + 1 && !stateOf(page, Section::account)->isLoading(); }));
    // The field reads "rent" by now, but it was never applied, so the key must be absent.
    EXPECT_FALSE(server.lastRequest().hasQueryKey("search"));

    // Apply carries the fields; the options then hold only the type chosen.
    types->setCurrentIndex(2);
    // Setting the index in code does not emit activated(), which QComboBox keeps for a user's
    // choice, so it is sent by hand. Index 2 is Charge, after All Entry Types and Refund.
    Q_EMIT types->activated(2);
    auto* from = page->findChild<DateTextField*>("accountStartDate");
    ASSERT_NE(from, nullptr);
    from->setText("2025-03-01");
    // The edit signal is sent by hand to go with the text, as for the combo box above.
    Q_EMIT from->dateEdited(QDate(2025, 3, 1));
    page->findChild<QPushButton*>("accountApplyButton")->click();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == before + 2 && !stateOf(page, Section::account)->isLoading(); }));
    const RecordedRequest applied = server.lastRequest();
    EXPECT_EQ(applied.queryValue("search"), "rent");
    // The request carries the raw "charge", not the capitalised name in the list.
    EXPECT_EQ(applied.queryValue("entry_type"), "charge");
    EXPECT_EQ(applied.queryValue("date_from"), "2025-03-01");
    // A date left blank is omitted from the query, not sent as an empty value.
    EXPECT_FALSE(applied.hasQueryKey("date_to"));
    // The filtered answer holds only charge rows, so two options remain: All Entry Types and
    // Charge.
    EXPECT_EQ(types->count(), 2);
    EXPECT_EQ(types->currentText(), "Charge");

    // An edit without Apply, then Refresh statement: the applied filters go.
    search->setText("other");
    // QLineEdit::setText() does not emit textEdited(), so the user's edit is completed by hand.
    Q_EMIT search->textEdited("other");
    page->findChild<QToolButton*>("refreshStatementButton")->click();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == before + 3 && !stateOf(page, Section::account)->isLoading(); }));
    // The field says "other" while the request still carries "rent", the text last applied.
    EXPECT_EQ(server.lastRequest().queryValue("search"), "rent");

    // Across 1024/1025 the fields stay (the narrow search shows the same text).
    w.window->resize(900, 900);
    auto* narrow = page->findChild<QLineEdit*>("accountNarrowSearch");
    ASSERT_TRUE(spinUntil([&] { return narrow->isVisible(); }));
    // The narrow field shows the unapplied edit, so both layouts share the text of the field and
    // not the applied filter.
    EXPECT_EQ(narrow->text(), "other");
    EXPECT_TRUE(page->findChild<QToolButton*>("accountFiltersButton")->property("marked").toBool());
    w.window->resize(1280, 900);
    ASSERT_TRUE(spinUntil([&] { return search->isVisible(); }));
    EXPECT_EQ(search->text(), "other");
    EXPECT_EQ(from->text(), "2025-03-01");

    // A page made again shows the filters its requests carry.
    delete page;
    // The first load and three reloads have been recorded by now, so the new page's own fetch
    // makes the total before + 4. With the default of 1 the wait could end before that fetch was
    // sent.
    page = open(w, Section::account, kStatementPath, before + 4);
    // The widgets are looked up anew because the earlier pointers died with the old page. "rent"
    // comes back and "other" does not: applied filters outlive the page, unapplied edits go with
    // it.
    EXPECT_EQ(page->findChild<QLineEdit*>("accountSearch")->text(), "rent");
    EXPECT_EQ(page->findChild<DateTextField*>("accountStartDate")->text(), "2025-03-01");
    EXPECT_EQ(page->findChild<QComboBox*>("accountEntryType")->currentText(), "Charge");
    EXPECT_EQ(server.lastRequest().queryValue("entry_type"), "charge");

    // Clear Filters empties the fields and fetches.
    const int cleared = server.requestCount();
    page->findChild<QPushButton*>("accountClearFiltersButton")->click();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == cleared + 1 && !stateOf(page, Section::account)->isLoading(); }));
    EXPECT_FALSE(server.lastRequest().hasQueryKey("search"));
    EXPECT_FALSE(server.lastRequest().hasQueryKey("entry_type"));
    EXPECT_TRUE(page->findChild<QLineEdit*>("accountSearch")->text().isEmpty());
    // Again with nothing set: it still fetches.
    page->findChild<QPushButton*>("accountClearFiltersButton")->click();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == cleared + 2 && !stateOf(page, Section::account)->isLoading(); }));
}

// Twelve bills at five a page make pages of 5, 5 and 2, fetched one after another as the cards are
// scrolled to their end.
TEST_F(TenantBillingPageTest, NarrowCardsLoadTheNextPagesAtTheirEndAndNothingBeyond)
{
    serveBills(12);
    PageWindow w("/tenant/bills", 800, 700);
    TenantBillingSectionScreen* page = open(w, Section::bills, kBillsPath);
    ListPageScaffold* s = page->scaffold();
    EXPECT_FALSE(s->isWide());
    EXPECT_EQ(s->loadMoreRow()->objectName(), "tenant-bills-load-more");
    ListCardView* cards = s->cards();
    // The scroll is repeated inside the condition because each page added raises the maximum; a
    // single jump would stop at the end of the first page.
    ASSERT_TRUE(spinUntil([&] {
        cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
        return page->model()->rowCount() == 12 && !stateOf(page, Section::bills)->isLoadingMore();
    }));
    // Leaves time for a fourth request, which the exact list of pages below would reveal.
    spinFor(50);
    QStringList pages;
    for (const RecordedRequest& r : calls(kBillsPath))
        pages << r.queryValue("page");
    EXPECT_EQ(pages, QStringList({"1", "2", "3"}));
    EXPECT_FALSE(s->loadMoreRow()->isVisible());

    // Widened holding three pages: the page the pager names, alone.
    w.window->resize(1280, 900);
    // Page 3 holds only bills 11 and 12. The rows gathered while narrow must be replaced by that
    // page, so the count falls from 12 to 2.
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 2 && !stateOf(page, Section::bills)->isLoading(); }));
    EXPECT_EQ(server.lastRequest().queryValue("page"), "3");
    EXPECT_EQ(stateOf(page, Section::bills)->page(), 3);
}

// Covers the two ways loading more comes to rest: a single page with nothing to follow, and a
// failure that must not be repeated until the user asks.
TEST_F(TenantBillingPageTest, OnePageShowsNoLoadMoreAndAFailedLoadMoreWaitsForTryAgain)
{
    serveBills(3);
    PageWindow w("/tenant/bills", 800, 700);
    TenantBillingSectionScreen* page = open(w, Section::bills, kBillsPath);
    spinFor(50);
    EXPECT_FALSE(page->scaffold()->loadMoreRow()->isVisible());
    EXPECT_EQ(calls(kBillsPath).size(), 1);
    delete page;

    // Empties the request log as well, so the counts below start again from zero and open() can
    // wait for one request.
    server.clear();
    // Page 2 fails each time it is asked for, the retry included; other pages are served from 12
    // bills.
    server.on("GET", kBillsPath, [](const RecordedRequest& r) {
        if (r.queryValue("page") == "2")
            return FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Bills are resting"})"));
        return FixtureResponse::json(200, tbpPage(r.queryValue("page").toInt(), r.queryValue("limit").toInt(), 12, &tbpBill));
    });
    page = open(w, Section::bills, kBillsPath);
    QPushButton* retry = page->scaffold()->loadMoreRetryButton();
    // Nothing is scrolled here: the request for page 2 follows the first page by itself, and its
    // failure brings up the retry button.
    ASSERT_TRUE(spinUntil([&] { return retry->isVisible(); }));
    spinFor(100);
    // One request for page 1 and one for the failed page 2. A list that retried by itself would
    // have sent more during the spin.
    EXPECT_EQ(calls(kBillsPath).size(), 2) << "no loop of requests";
    EXPECT_EQ(ui.messages("error"), QStringList({"Bills are resting"}));
    // The failed page leaves the first five bills in place.
    EXPECT_EQ(page->model()->rowCount(), 5);
    retry->click();
    // The retry fails too, so only the third request and the end of loading can be awaited, not
    // new rows.
    ASSERT_TRUE(spinUntil([&] { return calls(kBillsPath).size() == 3 && !stateOf(page, Section::bills)->isLoadingMore(); }));
    EXPECT_EQ(calls(kBillsPath).last().queryValue("page"), "2");
}

TEST_F(TenantBillingPageTest, TheNarrowSearchAppliesAtOnceAndShowsTheLatestTextsRows)
{
    int n = 0;
    // The counter is captured by reference and lives in the test body, so requests must be over
    // when the test returns.
    server.on("GET", kStatementPath, [&n](const RecordedRequest& r) {
        const QString search = r.queryValue("search");
        // One row whose description repeats the search, so the cell tells which request's answer
        // is on show.
        FixtureResponse answer = FixtureResponse::json(
            200, tbpPage(1, 5, 1, [search](int) { return QJsonObject{{"id", 1}, {"description", search}}; }));
        // The first search answers late.
        answer.delayMs = search == "r" && n++ == 0 ? 300 : 0;
        return answer;
    });
    PageWindow w("/tenant/account", 800);
    TenantBillingSectionScreen* page = open(w, Section::account, kStatementPath);
    auto* search = page->findChild<QLineEdit*>("accountNarrowSearch");
    ASSERT_TRUE(search && search->isVisible());
    search->setFocus();
    // The two keys come one after the other. If "r" is sent on its own, its answer is held for 300
    // ms and can arrive after the one for "re", and it must not replace those rows.
    QTest::keyClicks(search, "re");
    ASSERT_TRUE(spinUntil([&] {
        return !stateOf(page, Section::account)->isLoading() && page->model()->rowCount() == 1 &&
               cell(page->model(), 0, 2) == "re";
    }));
    spinFor(50);
    EXPECT_EQ(cell(page->model(), 0, 2), "re");
    EXPECT_EQ(server.lastRequest().queryValue("search"), "re");
    // The hidden wide field follows the narrow one, so widening the window would show the same
    // text.
    EXPECT_TRUE(page->findChild<QLineEdit*>("accountSearch")->text() == "re");
}

// Contrasts the sheet's two ways out: clearing and closing sends no request, while Apply Filters
// sends exactly one.
TEST_F(TenantBillingPageTest, TheFilterSheetMarksTheButtonAndClearAllFetchesNothing)
{
    serveStatement();
    PageWindow w("/tenant/account", 800);
    TenantBillingSectionScreen* page = open(w, Section::account, kStatementPath);
    auto* button = page->findChild<QToolButton*>("accountFiltersButton");
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_FALSE(button->property("marked").toBool());
    button->click();
    SlideUpPanel* panel = nullptr;
    // The panel is searched for from the window, not the page, and appears only after the click
    // has been handled.
    ASSERT_TRUE(spinUntil([&] { return (panel = w.window->findChild<SlideUpPanel*>("accountFilterSheetPanel")) != nullptr; }));
    auto* types = panel->findChild<QComboBox*>("accountSheetEntryType");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(1);
    Q_EMIT types->activated(1);
    // The mark follows the choice in the sheet at once, before anything is applied.
    EXPECT_TRUE(button->property("marked").toBool());
    // isVisibleTo() asks whether the dot would show along with its button, whatever the state of
    // the windows above.
    EXPECT_TRUE(page->findChild<QWidget*>("accountFiltersDot")->isVisibleTo(button));
    const int before = server.requestCount();
    panel->findChild<QPushButton*>("accountSheetClearAll")->click();
    EXPECT_FALSE(button->property("marked").toBool());
    panel->findChild<QToolButton*>("accountSheetClose")->click();
    // The old panel has to be gone before the sheet is opened again, or the next search could find
    // it instead of the new one.
    ASSERT_TRUE(spinUntil([&] { return !w.window->findChild<SlideUpPanel*>("accountFilterSheetPanel"); }));
    spinFor(50);
    EXPECT_EQ(server.requestCount(), before);

    // Apply Filters applies what the sheet holds and closes at once.
    button->click();
    ASSERT_TRUE(spinUntil([&] { return (panel = w.window->findChild<SlideUpPanel*>("accountFilterSheetPanel")) != nullptr; }));
    types = panel->findChild<QComboBox*>("accountSheetEntryType");
    // The options carry the raw type as data. findData() gives -1 when it is missing and 0 is the
    // All entry, so only a result above 0 will do.
    const int refund = types->findData("Refund");
    ASSERT_GT(refund, 0);
    types->setCurrentIndex(refund);
    Q_EMIT types->activated(refund);
    panel->findChild<QPushButton*>("accountSheetApply")->click();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == before + 1 && !stateOf(page, Section::account)->isLoading(); }));
    EXPECT_EQ(server.lastRequest().queryValue("entry_type"), "Refund");
    ASSERT_TRUE(spinUntil([&] { return !w.window->findChild<SlideUpPanel*>("accountFilterSheetPanel"); }));
    // The mark stays after the sheet has closed, because the type is now an applied filter.
    EXPECT_TRUE(button->property("marked").toBool());
}

} // namespace
