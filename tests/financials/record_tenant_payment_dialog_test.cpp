/*
 * Drives the tenant payment dialog against a local fixture HTTP server, and checks its static
 * balance, text and colour helpers directly. A test builds a RecordWindow, which routes the
 * answers and fills the registry, then opens the dialog through a helper that stops at a given
 * step: opened, tenant chosen, or banks listed. Answers arrive through the event loop, so a test
 * spins until a state is reached before it reads widgets. Routes are replaced between steps to
 * stage failures and retries. What was sent is read back from the server, what the user was told
 * from the recording bridge.
 */
#include "banking/api/agent_banking_api_service.h"
#include "lookups/api/lookups_api_service.h"
#include "ui/forms/bank_account_pickers.h"
#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "financials/controllers/unpaid_bills.h"
#include "financials/screens/payment_selection.h"
#include "financials/screens/record_tenant_payment_dialog.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/busy_button.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <memory>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kRecordBillsPath = QStringLiteral("/api/agent/billing/bills");
const QString kRecordPaymentsPath = QStringLiteral("/api/agent/billing/payments");

// Pastes the rows unescaped into the answer's envelope, so they must be a complete JSON array,
// brackets included. The pagination names page 1 of 1, which leaves no further page to ask for.
QByteArray recordBills(const char* rows)
{
    return QByteArray(R"({"success":true,"data":{"data":)") + rows + R"(,"pagination":{"page":1,"totalPages":1}}})";
}

// INV-21 states no balance, so it has to be worked out as 5000 - 1500 = 3500; INV-22 states 9000
// outright and has neither property nor type. INV-23 is paid and must be left out, so the bill box
// ends up with three entries: the prompt and two bills.
const char* const kRecordTenantBills =
    R"([{"id":21,"bill_code":"INV-21","property_name":"Ruaka","bill_type":"rent","amount":5000,"total_paid":1500,"status":"partially_paid"},
        {"id":22,"bill_code":"INV-22","amount":9000,"outstanding_balance":9000,"status":"PENDING"},
        {"id":23,"bill_code":"INV-23","amount":9000,"status":"paid"}])";

// Holds everything one dialog test needs. The server is declared first and therefore destroyed
// last, after the window. The dialog pointer does not own anything: it is set by open() and must
// not be used once the dialog has closed.
struct RecordWindow {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    DialogWindow window{QSize(1280, 900)};
    RecordTenantPaymentDialog* dialog = nullptr;
    RecordWindow()
    {
        // Answers requests that have no route of their own with an empty success. Posting a
        // payment relies on this in tests that do not route the POST themselves.
        server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")); });
        server.on("GET", kRecordBillsPath, FixtureResponse::json(200, recordBills(kRecordTenantBills)));
        server.on("GET", "/api/agent/banking/banks",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":1,"name":"Equity"},{"id":2,"name":"KCB"}]})")));
        // Bank 1 answers after 400 ms, which leaves time to choose another bank while this request
        // is still under way.
        server.on("GET", "/api/agent/banking/banks/1/accounts", [](const RecordedRequest&) {
            FixtureResponse slow = FixtureResponse::json(
                200, QByteArray(R"({"success":true,"data":[{"id":11,"account_name":"Equity Rent","current_balance":"1000.5"}]})"));
            slow.delayMs = 400;
            return slow;
        });
        // Neither account has a name, and the second has no number either, so the two exercise the
        // successive fallbacks of the account label.
        server.on("GET", "/api/agent/banking/banks/2/accounts",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":31,"account_number":"0042"},
                                                            {"id":32,"current_balance":250}]})")));
        // The services are pointed at the fixture server's address and must be in the registry
        // before open() shows a dialog that uses them.
        Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<BillingController>();
    }
    // A destructor's body runs before the members are destroyed, so the registry is emptied while
    // the server is still there. It also keeps these services from leaking into the next test.
    ~RecordWindow() { Registry::instance().reset(); }
    RecordTenantPaymentDialog* open()
    {
        RecordTenantPaymentDialog::show(window.window.get());
        // The condition stores the dialog as it polls, so the member is set as soon as the window
        // has its content. EXPECT is used because ASSERT cannot return from a function with a
        // result; on a timeout the caller gets null.
        EXPECT_TRUE(spinUntil([this] { return (dialog = window.content<RecordTenantPaymentDialog>()) != nullptr; }));
        return dialog;
    }
    // A tenant chosen and its bills read.
    RecordTenantPaymentDialog* openWithTenant(qint64 id = 7)
    {
        auto* d = open();
        d->chooseTenant(id, "Amina");
        EXPECT_TRUE(spinUntil([d] { return d->unpaidBills()->hasLoaded(); }));
        return d;
    }
    // A bill chosen, the bank method chosen and its banks listed.
    RecordTenantPaymentDialog* openAtBanks()
    {
        auto* d = openWithTenant();
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice.
        // The tests therefore set the index and then emit the signal by hand; either one alone
        // would not imitate a user. Entry 0 is the prompt, so 1 is INV-21.
        d->billBox()->setCurrentIndex(1);
        Q_EMIT d->billBox()->activated(1);
        d->chooseMethod("bank");
        BankAccountPickers* p = d->pickers();
        // Three entries are the prompt, Equity and KCB. Checking the count as well as the flag
        // keeps a load that ended without banks from passing as ready.
        EXPECT_TRUE(spinUntil([p] { return !p->loadingBanks() && p->banks()->count() == 3; }));
        return d;
    }
    // The server records reads as well as writes, so payments are picked out by method and path.
    // An empty list means that no payment was sent.
    QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == kRecordPaymentsPath)
                out.append(r);
        return out;
    }
};

} // namespace

TEST(RecordTenantPaymentDialog, OutstandingBalanceStatusColoursAndTexts)
{
    auto bill = [](const char* json) { return BillListItem::fromJson(QJsonDocument::fromJson(QByteArray(json)).object()); };
    // Without a stated balance the result is amount less total paid: 5000 - 1500 = 3500. A bill
    // with no figures at all owes zero rather than failing.
    EXPECT_EQ(RecordTenantPaymentDialog::outstandingOf(bill(R"({"amount":5000,"total_paid":1500})")), Money::fromWhole(3500));
    EXPECT_EQ(RecordTenantPaymentDialog::outstandingOf(bill(R"({})")), Money());
    // A balance stated by the server wins over the difference: 4200 is returned although 5000 -
    // 1500 would give 3500.
    EXPECT_EQ(RecordTenantPaymentDialog::outstandingOf(bill(R"({"amount":5000,"total_paid":1500,"outstanding_balance":4200})")), Money::fromWhole(4200));
    // A difference a double gets wrong.
    EXPECT_EQ(RecordTenantPaymentDialog::outstandingOf(bill(R"({"amount":333.33,"total_paid":250.25})")), Money::fromCents(8308));
    // A missing code becomes "N/A" here, and property and type are joined by a bullet. In the next
    // case the missing type takes its bullet with it and the missing property has a text of its
    // own.
    EXPECT_EQ(RecordTenantPaymentDialog::closedBillText(bill(R"({"amount":5000,"total_paid":1500,"bill_type":"rent","property_name":"Ruaka"})")),
              QString("N/A - Ruaka • rent - KSh 3500.00"));
    EXPECT_EQ(RecordTenantPaymentDialog::closedBillText(bill(R"({"bill_code":"INV-1"})")), QString("INV-1 - No Property - KSh 0.00"));
    // Statuses match whatever their case, but the underscore counts: "partially_paid" is orange
    // while "partially paid" with a space falls through to grey, the same colour as a missing
    // status.
    const std::pair<const char*, QColor> colours[] = {{"PAID", Material::green600}, {"partially_paid", Material::orange},
                                                      {"Pending", Material::blue}, {"overdue", Material::red},
                                                      {"partially paid", Material::grey600}};
    for (const auto& [status, colour] : colours)
        EXPECT_EQ(RecordTenantPaymentDialog::_getStatusColor(QString(status)), colour) << status;
    EXPECT_EQ(RecordTenantPaymentDialog::_getStatusColor(std::nullopt), Material::grey600);
    // Spaces around the number are ignored and the amount is shown with two decimals. A text that
    // does not parse, such as one with a thousands comma, gives the general wording without an
    // amount.
    EXPECT_EQ(RecordTenantPaymentDialog::creditText(" 2500 "),
              QString("The full payment of KSh 2500.00 will be recorded as tenant credit and automatically used for future bills."));
    EXPECT_TRUE(RecordTenantPaymentDialog::creditText("1,500").startsWith("This tenant has no pending bills"));
}

TEST(RecordTenantPaymentDialog, BillsStillOwingAreOfferedAnIssuedOneIncluded)
{
    // Payable means pending, issued, partially_paid or overdue, in any case. Draft and cancelled
    // bills are left out along with paid ones, and so are an empty, missing or misspelt status.
    const std::pair<const char*, bool> cases[] = {{"pending", true},        {"ISSUED", true},     {"issued", true},
                                                  {"partially_paid", true}, {"Overdue", true},    {"paid", false},
                                                  {"draft", false},         {"cancelled", false}, {"partially paid", false},
                                                  {"", false}};
    for (const auto& [status, payable] : cases)
        EXPECT_EQ(UnpaidBills::isUnpaid(QString(status)), payable) << status;
    EXPECT_FALSE(UnpaidBills::isUnpaid(std::nullopt));
}

TEST(RecordTenantPaymentDialog, StepsOpenOnlyAfterASuccessfulBillLoad)
{
    RecordWindow w;
    auto* d = w.open();
    EXPECT_FALSE(d->findChild<QWidget*>("billStep")->isVisible());
    EXPECT_FALSE(d->detailsStep()->isVisible());
    EXPECT_FALSE(d->submitButton()->isEnabled());
    // Replaces the fixture's bill route before a tenant is chosen, so the very first bill load
    // fails.
    w.server.on("GET", kRecordBillsPath, FixtureResponse::json(500, QByteArray(R"({"message":"Bills are down"})")));
    d->chooseTenant(7, "Amina");
    ASSERT_TRUE(spinUntil([d] { return !d->unpaidBills()->isLoading() && !d->unpaidBills()->error().isEmpty(); }));
    EXPECT_TRUE(d->billsError()->isVisible());
    // A failed load also leaves no bills to show, but it must not be taken for a tenant who owes
    // nothing: the payment would then be recorded as credit while real bills stay open.
    EXPECT_FALSE(d->_willRecordAsCreditOnly());
    EXPECT_FALSE(d->detailsStep()->isVisible());
    EXPECT_FALSE(d->submitButton()->isEnabled());
    w.server.on("GET", kRecordBillsPath, FixtureResponse::json(200, recordBills(kRecordTenantBills)));
    // The retry needs no second choice of tenant; the dialog still knows whose bills to read.
    d->findChild<QPushButton*>("billsRetryButton")->click();
    ASSERT_TRUE(spinUntil([d] { return d->unpaidBills()->hasLoaded(); }));
    // Two unpaid bills: the drop-down, and step 3 only once one is chosen.
    ASSERT_EQ(d->billBox()->count(), 3);
    EXPECT_EQ(d->billBox()->itemText(0), QString("Please select a bill"));
    EXPECT_EQ(d->billBox()->itemText(1), QString("INV-21 - Ruaka • rent - KSh 3500.00"));
    EXPECT_FALSE(d->detailsStep()->isVisible());
    // Choosing INV-21 opens step 3 and writes its whole balance into the amount, so paying in full
    // needs no typing.
    d->billBox()->setCurrentIndex(1);
    Q_EMIT d->billBox()->activated(1);
    EXPECT_TRUE(d->detailsStep()->isVisible());
    EXPECT_EQ(d->amountField()->text(), QString("3500.00"));
    EXPECT_EQ(d->findChild<QLabel*>("billOutstanding")->text(), QString("KSh 3500.00"));
    EXPECT_TRUE(d->submitButton()->isEnabled());
    // Going back to the prompt must undo both effects, or the old bill's amount would stay behind
    // with no bill chosen.
    d->billBox()->setCurrentIndex(0);
    Q_EMIT d->billBox()->activated(0);
    EXPECT_EQ(d->amountField()->text(), QString("0.00"));
    EXPECT_FALSE(d->detailsStep()->isVisible());

    // A tenant with only paid bills: credit, step 3 at once.
    w.server.on("GET", kRecordBillsPath, FixtureResponse::json(200, recordBills(R"([{"id":1,"status":"paid"}])")));
    // The wait below means something because a new tenant drops the loaded state left by tenant 7;
    // otherwise it would end at once on the old bills.
    d->chooseTenant(8, "Baraka");
    ASSERT_TRUE(spinUntil([d] { return d->unpaidBills()->hasLoaded(); }));
    EXPECT_TRUE(d->_willRecordAsCreditOnly());
    EXPECT_TRUE(d->detailsStep()->isVisible());
    EXPECT_TRUE(d->findChild<QWidget*>("creditInfoCardDetails")->isVisible());
}

TEST(RecordTenantPaymentDialog, AmountRulesAndTheMaxShortcut)
{
    RecordWindow w;
    auto* d = w.openWithTenant();
    // Blank texts get the "enter" message, and other texts that are not a plain positive decimal
    // get the "valid" one. The forms inf, nan and 1e3 are listed because Qt's own text-to-double
    // conversion accepts them. An empty message means the text passed.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Please enter payment amount"},   {"  ", "Please enter payment amount"}, {"abc", "Please enter a valid amount"},
        {"0", "Please enter a valid amount"},  {"-1", "Please enter a valid amount"}, {"1,500", "Please enter a valid amount"},
        {"inf", "Please enter a valid amount"}, {"nan", "Please enter a valid amount"}, {"1e3", "Please enter a valid amount"},
        {"1500.50", ""},
    };
    for (const Case& c : cases) {
        d->amountField()->setText(c.text);
        d->amountField()->validate();
        EXPECT_EQ(d->amountField()->message(), QString(c.message)) << c.text;
    }
    // "max" without a bill does nothing; with one it writes the balance.
    d->amountField()->setText("MAX");
    EXPECT_EQ(d->amountField()->text(), QString("MAX"));
    // Entry 2 is INV-22, which owes 9000, so the shortcut below must write 9000.00.
    d->billBox()->setCurrentIndex(2);
    Q_EMIT d->billBox()->activated(2);
    d->amountField()->setText("Max");
    EXPECT_EQ(d->amountField()->text(), QString("9000.00"));
    // The shortcut takes the bare word in any case; with a leading space the text stays as typed.
    d->amountField()->setText(" max");
    EXPECT_EQ(d->amountField()->text(), QString(" max"));
}

TEST(RecordTenantPaymentDialog, BanksThenTheAccountsOfTheBankChosenNow)
{
    RecordWindow w;
    auto* d = w.openAtBanks();
    BankAccountPickers* p = d->pickers();
    ASSERT_EQ(p->banks()->count(), 3);
    EXPECT_EQ(p->banks()->itemText(0), QString("Please select a bank"));
    // Equity's accounts are slow; KCB is chosen meanwhile and only its accounts show.
    p->banks()->setCurrentIndex(1);
    Q_EMIT p->banks()->activated(1);
    // Chosen straight after Equity with no spinning in between, so Equity's answer is still
    // outstanding.
    p->banks()->setCurrentIndex(2);
    Q_EMIT p->banks()->activated(2);
    ASSERT_TRUE(spinUntil([p] { return !p->loadingAccounts(); }));
    // Waits longer than Equity's 400 ms delay. Without this the checks could pass simply because
    // the late answer had not yet had its chance to replace KCB's accounts.
    spinFor(500);
    ASSERT_EQ(p->accounts()->count(), 3);
    // The label falls back from name to number, and from number to the plain word "Account". Entry
    // 0 is again a prompt.
    EXPECT_EQ(p->accounts()->itemText(1), QString("0042"));
    EXPECT_EQ(p->accounts()->itemText(2), QString("Account"));
    EXPECT_EQ(p->accounts()->findText("Equity Rent"), -1);
    p->accounts()->setCurrentIndex(2);
    Q_EMIT p->accounts()->activated(2);
    ASSERT_EQ(d->currentBalance(), std::optional<Money>(Money::fromWhole(250)));
    EXPECT_TRUE(d->balanceBox()->isVisible());
    d->amountField()->setText("100.25");
    // The payment comes into the account, so it is added to the balance: 250 + 100.25 = 350.25.
    EXPECT_EQ(d->balanceBox()->findChild<QLabel*>("projectedBalanceValue")->text(), QString("KSh 350.25"));
    // Back to cash: bank, account and balance gone, and none of them is sent.
    d->chooseMethod("cash");
    EXPECT_FALSE(d->pickers()->bank());
    EXPECT_FALSE(d->pickers()->account());
    EXPECT_FALSE(d->currentBalance());
    // The key must be absent, not null, since a cash payment has no bank to name.
    EXPECT_FALSE(FormBody::keysOf(d->requestBody()).contains("bank_id"));
}

TEST(RecordTenantPaymentDialog, TheBodyKeysInOrderWithNullsForEmptyTexts)
{
    RecordWindow w;
    auto* d = w.openWithTenant(7);
    d->billBox()->setCurrentIndex(1);
    Q_EMIT d->billBox()->activated(1);
    d->chooseMethod("cash");
    d->amountField()->setText("3500");
    // Order is checked on the key list, because comparing QJsonObjects ignores it.
    EXPECT_EQ(FormBody::keysOf(d->requestBody()),
              (QStringList{"tenant_id", "amount", "payment_method", "paid_on", "notes", "reference_number", "bill_id"}));
    const QJsonObject body = FormBody::toObject(d->requestBody());
    // Ids are sent as texts although the bills arrive with numeric ids, while the amount is sent
    // as a number.
    EXPECT_EQ(body.value("tenant_id"), QJsonValue("7"));
    EXPECT_EQ(body.value("bill_id"), QJsonValue("21"));
    EXPECT_EQ(body.value("amount"), QJsonValue(3500.0));
    EXPECT_EQ(body.value("paid_on"), QJsonValue(QDate::currentDate().toString("yyyy-MM-dd")));
    // Texts left empty keep their keys and carry null instead of an empty string.
    EXPECT_TRUE(body.value("notes").isNull());
    EXPECT_TRUE(body.value("reference_number").isNull());
    // The amount equals INV-21's balance, so this is no overpayment. The POST has no route here
    // and gets the fallback's success.
    d->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return w.posts().size() == 1; }));
    EXPECT_EQ(w.posts().first().jsonBody(), body);
    // A closed dialog shows as a window without this content. From here on the dialog pointer must
    // not be used.
    ASSERT_TRUE(spinUntil([&] { return w.window.content<RecordTenantPaymentDialog>() == nullptr; }));
    // The notice follows the closed dialog.
    ASSERT_TRUE(spinUntil([&] { return w.ui.messages("success").contains("Payment recorded successfully"); }));
}

TEST(RecordTenantPaymentDialog, AnExceedingAmountDeclinedSendsNothingAndKeepsTheForm)
{
    RecordWindow w;
    // Set before the submit, since the bridge gives this answer as soon as the dialog asks.
    w.ui.confirmAnswer = false;
    auto* d = w.openWithTenant();
    d->billBox()->setCurrentIndex(1);
    Q_EMIT d->billBox()->activated(1);
    d->chooseMethod("cash");
    d->amountField()->setText("4000");
    d->submitButton()->click();
    // 4000 is more than the 3500 owed, so a question comes first. Waiting for the busy state to
    // end as well ensures that the submit has run its course before the absence of a POST is
    // checked.
    ASSERT_TRUE(spinUntil([&] { return w.ui.count("confirm") == 1 && !d->isBusy(); }));
    EXPECT_EQ(w.ui.shown.last().title, QString("Amount Exceeds Outstanding"));
    EXPECT_EQ(w.ui.shown.last().message,
              QString("The payment amount (KSh 4000.00) exceeds the outstanding balance (KSh 3500.00). Do you want to proceed?"));
    EXPECT_TRUE(w.posts().isEmpty());
    EXPECT_EQ(d->amountField()->text(), QString("4000"));
    EXPECT_NE(w.window.content<RecordTenantPaymentDialog>(), nullptr);
}

// While the payment posts the dialog says so and no way out works (Esc, a
// click outside, Cancel, the close button); a refusal keeps every field.
TEST(RecordTenantPaymentDialog, NoWayOutWhilePostingAndARefusalKeepsEveryField)
{
    RecordWindow w;
    // The refusal comes with HTTP status 200 and is told by the body alone, so a check of the
    // status would take it for a recorded payment.
    FixtureResponse refused = FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Bill is closed"})"));
    // The delay holds the dialog in its posting state long enough to try the ways out.
    refused.delayMs = 300;
    w.server.on("POST", kRecordPaymentsPath, refused);
    auto* d = w.openWithTenant();
    d->billBox()->setCurrentIndex(1);
    Q_EMIT d->billBox()->activated(1);
    d->chooseMethod("cash");
    d->findChild<QLineEdit*>("referenceField")->setText("CHQ-1");
    auto* notice = d->findChild<QWidget*>("postingNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    d->submitButton()->click();
    // Checked without spinning first: the click itself must set the busy state, or a second click
    // could slip in before the request starts.
    ASSERT_TRUE(d->isBusy());
    EXPECT_TRUE(notice->isVisible());
    // With yes as the answer, a way out that wrongly asked would also close the dialog, so a slip
    // shows up twice.
    w.ui.confirmAnswer = true;
    QTest::keyClick(w.window.top(), Qt::Key_Escape);
    w.window.tapOutside();
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    EXPECT_FALSE(d->closeButton()->isEnabled());
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    // Lets queued events run, yet stays far below the 300 ms delay, so the payment is still being
    // posted when the count is read.
    spinFor(20);
    EXPECT_EQ(w.ui.count("confirm"), 0);
    ASSERT_TRUE(spinUntil([&] { return !d->isBusy(); }));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(w.ui.messages("error"), QStringList{"Bill is closed"});
    EXPECT_NE(w.window.content<RecordTenantPaymentDialog>(), nullptr);
    EXPECT_EQ(d->amountField()->text(), QString("3500.00"));
    EXPECT_EQ(d->findChild<QLineEdit*>("referenceField")->text(), QString("CHQ-1"));
    EXPECT_EQ(d->billBox()->currentIndex(), 1);
    EXPECT_EQ(d->methodBox()->currentData().toString(), QString("cash"));
    // Now a way out asks first.
    w.ui.confirmAnswer = false;
    // Same key as before, but the dialog is idle now, so it asks. The answer no must leave the
    // dialog open.
    QTest::keyClick(w.window.top(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return w.ui.count("confirm") == 1; }));
    EXPECT_EQ(w.ui.shown.last().title, QString("Cancel Payment"));
    EXPECT_NE(w.window.content<RecordTenantPaymentDialog>(), nullptr);
}

TEST(RecordTenantPaymentDialog, OpenBillEntriesHoldTwoLinesAndAStatusChip)
{
    RecordWindow w;
    auto* d = w.openWithTenant();
    QComboBox* box = d->billBox();
    ASSERT_EQ(box->count(), 3); // "Please select a bill" and the two unpaid bills
    // The open entries are drawn from data roles rather than from the entry's text. INV-22 shows
    // the fallbacks: "N/A" for the property and a type label with nothing after it. The status is
    // shown in capitals whatever case it arrived in.
    struct Case {
        int index;
        const char *code, *balance, *property, *type, *status;
        QColor colour;
    } cases[] = {
        {1, "INV-21", "KSh 3500.00", "Ruaka", "Type: rent", "PARTIALLY_PAID", Material::orange},
        {2, "INV-22", "KSh 9000.00", "N/A", "Type: ", "PENDING", Material::blue},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box->itemData(c.index, RecordTenantPaymentDialog::BillCodeRole).toString(), QString(c.code));
        EXPECT_EQ(box->itemData(c.index, RecordTenantPaymentDialog::BillBalanceRole).toString(), QString(c.balance));
        EXPECT_EQ(box->itemData(c.index, RecordTenantPaymentDialog::BillPropertyRole).toString(), QString(c.property));
        EXPECT_EQ(box->itemData(c.index, RecordTenantPaymentDialog::BillTypeRole).toString(), QString(c.type));
        EXPECT_EQ(box->itemData(c.index, RecordTenantPaymentDialog::BillStatusRole).toString(), QString(c.status));
        EXPECT_EQ(box->itemData(c.index, RecordTenantPaymentDialog::BillStatusColorRole).value<QColor>(), c.colour);
    }
    // The closed box keeps the one-line text; the open entries are taller than the first one.
    EXPECT_EQ(box->itemText(1), QString("INV-21 - Ruaka • rent - KSh 3500.00"));
    // No view is drawing here, so the test fills in the style option that a view would normally
    // supply.
    QStyleOptionViewItem option;
    option.font = box->font();
    option.rect = QRect(0, 0, 400, 20);
    const int first = box->itemDelegate()->sizeHint(option, box->model()->index(0, 0)).height();
    const int bill = box->itemDelegate()->sizeHint(option, box->model()->index(1, 0)).height();
    EXPECT_GT(bill, first);
    QPixmap canvas(400, bill);
    // Declared after the pixmap so that it is destroyed first; a painter must finish before its
    // device goes. The painted result is not compared: the call just takes the delegate's drawing
    // path through a real bill.
    QPainter painter(&canvas);
    option.rect = QRect(0, 0, 400, bill);
    box->itemDelegate()->paint(&painter, option, box->model()->index(1, 0));
}

TEST(RecordTenantPaymentDialog, BankChosenAgainReadsTheBanksAndAFailureKeepsThem)
{
    RecordWindow w;
    auto* d = w.openAtBanks();
    BankAccountPickers* p = d->pickers();
    ASSERT_EQ(p->banks()->count(), 3);
    d->chooseMethod("cash");
    // Set after the first bank load has succeeded, so only the second read fails.
    w.server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(500, QByteArray(R"({"message":"Banks are down"})")));
    d->chooseMethod("bank");
    // Read right after the choice, with no spinning: the loading state must begin with the call
    // itself.
    EXPECT_TRUE(p->loadingBanks());
    EXPECT_FALSE(p->banks()->isEnabled()) << "off while the banks load";
    ASSERT_TRUE(spinUntil([&] { return !p->loadingBanks() && w.ui.count("error") == 1; }));
    EXPECT_EQ(w.ui.shown.last().message, QString("Banks are down"));
    EXPECT_EQ(p->banks()->count(), 3) << "the banks listed before stay";
    EXPECT_EQ(p->banks()->itemText(2), QString("KCB"));
    EXPECT_TRUE(p->banks()->isEnabled());
    // The list survives the failure, but the earlier choice of method does not bring a bank back
    // with it.
    EXPECT_FALSE(p->bank());
    // Adds one for each request to the exact bank path, leaving out account reads. Two means one
    // read per choice of "bank" and none for cash.
    int bankReads = 0;
    for (const auto& r : w.server.requests())
        bankReads += r.path == "/api/agent/banking/banks";
    EXPECT_EQ(bankReads, 2);
}

// A tenant's name is shown in the tenant box's tooltip as written, as the
// tooltip would draw it: markup in a name is text, not formatting.
TEST(PaymentSelection, TheTenantTooltipShowsTheNameAsWritten)
{
    // Imitates how Qt shows a tooltip: a text that looks like rich text is parsed as HTML, and
    // others are shown unchanged. Comparing the tooltip's raw text would fail for a name that was
    // correctly escaped.
    const auto drawn = [](const QString& tip) {
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument doc;
        doc.setHtml(tip);
        return doc.toPlainText();
    };
    for (const QString& name : {QString("<b>Achieng</b> & Sons"), QString("Wanjiru <i>K.</i>"), QString("Grace Achieng")}) {
        // The control has no parent to delete it, so the test owns it.
        std::unique_ptr<QPushButton> box(PaymentSelection::tenantControl("Select Tenant"));
        PaymentSelection::showTenant(box.get(), "Select Tenant", name);
        EXPECT_EQ(drawn(box->toolTip()), name) << name.toStdString();
        // The accessible name is expected with the name unescaped, unlike the tooltip.
        EXPECT_EQ(box->accessibleName(), "Tenant: " + name);
    }
}
