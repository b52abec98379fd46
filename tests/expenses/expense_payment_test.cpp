/*
 * Tests the dialog that records a payment against one expense, from the prefilled amount to the
 * request body. The helper registers the canned routes, opens the dialog in a coroutine and waits
 * until it is on screen; the test then picks a method, waits for that source's balance, and
 * submits. An amount has to pass two kinds of limit: what is still pending, checked in the form,
 * and the balance of the chosen bank account or the cash box, checked on submit. Submitting is
 * asynchronous, so tests wait for the result, or for an error and the end of the busy state,
 * before they go on.
 */
#include "expenses_test_support.h"

#include "banking/api/cash_api_service.h"
#include "support/money_limit_cases.h"
#include "expenses/screens/expense_form_parts.h"
#include "expenses/screens/expense_payment_dialog.h"
#include "ui/forms/bank_account_pickers.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QPushButton>

using namespace expensetest;

namespace {

// The balance is spliced in without quotes, so it reaches the dialog as a JSON number, unlike the
// text balance of bank account 11. The list is nested in a second "data", and its one row carries
// the balance.
FixtureResponse cashAnswer(const char* balance, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(
        200, QByteArray(R"({"success":true,"data":{"data":[{"id":1,"balance_after":)") + balance + "}]}}");
    r.delayMs = delayMs;
    return r;
}

// The payment dialog over a window, for one expense; `after` counts the runs of what follows a payment.
struct Pay {
    Fixture f;
    PageWindow w;
    ExpensePaymentDialog* form = nullptr;
    // Shared with the opening coroutine: a dialog still open when the case ends is
    // dismissed with its window, and that answer comes on a later pass of the loop.
    std::shared_ptr<std::optional<int>> answer = std::make_shared<std::optional<int>>();
    // Refers to the value inside the shared pointer, so it has to be declared after `answer`,
    // which is initialised first. It stays empty for as long as the dialog hasn't been answered.
    const std::optional<int>& result = *answer;
    int afterRuns = 0;

    explicit Pay(const QJsonObject& expense = expensetest::expense(7, 1000, 400)) : w("/agent/financials/expenses/general", 1280)
    {
        // The service is given the fixture server's address, so that cash reads can reach the
        // route registered below.
        Registry::instance().put(new CashApiService(HttpHelper(f.server.baseUrl())));
        f.server.on("GET", "/api/agent/banking/banks",
                    FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":1,"name":"Equity"}]})")));
        // The two accounts differ on purpose: 11 has its current balance as text, 12 has only an
        // available balance.
        f.server.on("GET", "/api/agent/banking/banks/1/accounts", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[
            {"id":11,"account_name":"Collections","account_number":"0180","current_balance":"500"},
            {"id":12,"account_name":"Available only","available_balance":9000}]})")));
        f.server.on("GET", "/api/agent/cash", cashAnswer("500"));
        // The path contains id 7, so an expense passed to this helper needs that id for its
        // payment to be answered.
        f.server.on("PUT", "/api/agent/expenses/general/7/mark-paid",
                    FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", expensetest::expense(7, 1000, 1000)}}));
        auto& c = f.controller();
        ExpensePaymentDialog::After after = [this]() -> QCoro::Task<void> {
            ++afterRuns;
            co_return;
        };
        // Everything is handed over as parameters, not captures. A coroutine copies its parameters
        // into its own frame, but captures live in the lambda object, which is gone after this
        // statement while the dialog is still open.
        fireAndForget([](std::shared_ptr<std::optional<int>> answer, ExpensesController* c, GeneralExpense e,
                         ExpensePaymentDialog::After after, QWidget* window) -> QCoro::Task<void> {
            *answer = co_await ExpensePaymentDialog::open(c, e, after, window);
        }(answer, &c, GeneralExpense::fromJson(expense), after, w.window.get()), "test");
        // The dialog appears in the course of the event loop, so the form can't be looked up
        // before this wait.
        EXPECT_TRUE(spinUntil([&] { return w.top<FormDialog>() != nullptr; }));
        form = w.top<FormDialog>()->findChild<ExpensePaymentDialog*>();
    }
    FormDialog* dialog() const { return form->dialog(); }
    // Index 1 is bank and 2 is cash. Setting the index from code doesn't emit activated(), which
    // Qt reserves for a user's choice, so the helper emits it as well.
    void method(int index)
    {
        form->methodBox()->setCurrentIndex(index);
        form->methodBox()->activated(index);
    }
    // Two waits are needed: the banks have to be loaded before one can be picked, and the accounts
    // are listed only after that. A failed ASSERT here leaves this helper, not the test that
    // called it.
    void chooseAccount(qint64 account)
    {
        QComboBox* banks = form->pickers()->banks();
        ASSERT_TRUE(spinUntil([&] { return banks->count() > 0; }));
        banks->activated(0);
        QComboBox* accounts = form->pickers()->accounts();
        ASSERT_TRUE(spinUntil([&] { return accounts->findData(QVariant::fromValue<qint64>(account)) >= 0; }));
        accounts->setCurrentIndex(accounts->findData(QVariant::fromValue<qint64>(account)));
        accounts->activated(accounts->currentIndex());
    }
    QList<RecordedRequest> payments() const { return f.requests("PUT", "/api/agent/expenses/general/7/mark-paid"); }
};

} // namespace

TEST(ExpensePaymentDialog, StartsFromWhatIsPending)
{
    struct Case {
        double amount, paid;
        const char* prefill;
    };
    // Pending is the amount minus what is paid, 1000 - 400 = 600, and the prefill stops at 0.00
    // when more was paid than owed, as with 100 and 150.
    const Case cases[] = {{1000, 400, "600.00"}, {1000, 1000, "0.00"}, {100, 150, "0.00"}, {1500, 0, "1500.00"}};
    for (const Case& c : cases)
        EXPECT_EQ(ExpensePaymentDialog::prefillOf(GeneralExpense::fromJson(expense(1, c.amount, c.paid))), c.prefill)
            << c.amount << "/" << c.paid;
    // The record's own pending amount is not read.
    QJsonObject odd = expense(1, 1000, 400);
    // Contradicts the 600 that follows from amount and paid, so reading this field would show.
    odd.insert("pending_amount", 5);
    EXPECT_EQ(ExpensePaymentDialog::pendingOf(GeneralExpense::fromJson(odd)), Money::fromWhole(600));

    Pay overpaid(expense(7, 100, 150));
    EXPECT_EQ(overpaid.form->amountField()->text(), "0.00");
    EXPECT_EQ(overpaid.form->dateField()->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    overpaid.form->amountField()->setText("5");
    overpaid.dialog()->validate();
    // The prefill is held at zero but the limit isn't: 100 - 150 = -50, so even 5 is too much.
    EXPECT_EQ(overpaid.form->amountField()->message(), "Cannot exceed pending amount (-50.00)");
}

TEST(ExpensePaymentDialog, ChecksTheAmountAndTheMethod)
{
    Pay d;
    EXPECT_EQ(d.form->amountField()->text(), "600.00");
    // The limit is inclusive: 600 passes and 600.01 doesn't. Commas are dropped wherever they
    // stand, so "1,00.5" counts as 100.5 and passes, while "1,250.50" is 1250.50 and exceeds the
    // limit. "inf" is listed because common number parsers accept it.
    const std::pair<const char*, const char*> amounts[] = {
        {"600.01", "Cannot exceed pending amount (600.00)"},
        {"600", ""},
        {"250.50", ""},
        {"1,250.50", "Cannot exceed pending amount (600.00)"},
        {"1,00.5", ""},
        {"0", "Enter a valid amount"},
        {"", "Enter a valid amount"},
        {"abc", "Enter a valid amount"},
        {"inf", "Enter a valid amount"},
    };
    for (const auto& [text, message] : amounts) {
        d.form->amountField()->setText(text);
        d.dialog()->validate();
        EXPECT_EQ(d.form->amountField()->message(), QString(message)) << text;
    }
    auto* methodMessage = d.dialog()->findChild<PlainLabel*>("paymentMethodError");
    ASSERT_NE(methodMessage, nullptr);
    // No method has been chosen yet, so the validations above have already set this message.
    EXPECT_EQ(methodMessage->text(), "Payment method is required");
    d.method(1);
    d.dialog()->validate();
    // Bank and account are reported separately, each in its own label.
    EXPECT_EQ(d.dialog()->findChild<PlainLabel*>("paymentBankError")->text(), "Bank is required");
    EXPECT_EQ(d.dialog()->findChild<PlainLabel*>("paymentAccountError")->text(), "Bank account is required");
    EXPECT_TRUE(d.payments().isEmpty());
}

TEST(ExpensePaymentDialog, ReadsEachSourcesBalanceAndRefusesMoreThanIt)
{
    Pay d;
    // Bank: banks once, the balance as text counts, one cent more is refused.
    d.method(1);
    d.chooseAccount(11);
    EXPECT_EQ(d.form->bankBalance(), Money::fromWhole(500));
    ASSERT_TRUE(d.form->bankBox()->isVisibleTo(d.dialog()));
    EXPECT_EQ(d.form->bankBox()->balanceText()->text(), "KSh 500.00");
    EXPECT_EQ(d.form->bankBox()->labelText()->text(), "Current Balance");
    // Still below the pending 600, so only the account's balance can be what makes the box short.
    // The box reacts to the typing itself; no validate() is called.
    d.form->amountField()->setText("500.01");
    EXPECT_TRUE(d.form->bankBox()->isShort());
    EXPECT_EQ(d.form->bankBox()->warningText()->text(), "Insufficient balance. Available: KSh 500.00, Required: KSh 500.01");
    d.chooseAccount(12);
    EXPECT_EQ(d.form->bankBalance(), Money()); // no current_balance: the available one is not read
    d.chooseAccount(11);
    d.form->amountField()->setText("500.00");
    // Cash and back: the choices go, the banks are not asked again.
    d.method(2);
    ASSERT_TRUE(spinUntil([&] { return d.form->cashBox()->isVisibleTo(d.dialog()); }));
    EXPECT_EQ(d.form->cashBox()->labelText()->text(), "Available Cash Balance");
    EXPECT_EQ(d.form->cashBox()->balanceText()->text(), "KSh 500.00");
    d.method(1);
    // Leaving Bank clears the choice, which is why the account has to be chosen again further
    // down.
    EXPECT_FALSE(d.form->pickers()->bank());
    EXPECT_EQ(d.f.requests("GET", "/api/agent/banking/banks").size(), 1);
    // Each choice of Cash reads the balance again.
    d.method(2);
    // The second request shows that the balance isn't kept from the first choice of Cash.
    ASSERT_TRUE(spinUntil([&] { return d.f.requests("GET", "/api/agent/cash").size() == 2; }));
    d.form->amountField()->setText("500.01");
    ASSERT_TRUE(spinUntil([&] { return d.form->cashBox()->isShort(); }));
    EXPECT_EQ(d.form->cashBox()->warningText()->text(), "Insufficient cash. Available: KSh 500.00, Required: KSh 500.01");
    // The form's own check lets 500.01 through, as 600 is pending; the refusal comes from the cash
    // balance and is shown as an error.
    d.dialog()->submit();
    // The end of the busy state matters as much as the error: a submit made while the dialog is
    // busy is dropped.
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("error") == 1 && !d.dialog()->isBusy(); }));
    EXPECT_EQ(d.f.ui.shown.last().title, "Insufficient Cash");
    EXPECT_EQ(d.f.ui.shown.last().message, "The payment amount exceeds the available cash balance.");
    d.method(1);
    d.chooseAccount(11);
    d.dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("error") == 2 && !d.dialog()->isBusy(); }));
    EXPECT_EQ(d.f.ui.shown.last().title, "Insufficient Funds");
    EXPECT_EQ(d.f.ui.shown.last().message, "The payment amount exceeds the available balance in the selected bank account.");
    // Both refusals happened before any request was sent.
    EXPECT_TRUE(d.payments().isEmpty());
    // An equal balance passes; the page's own reload runs before the dialog closes.
    d.form->amountField()->setText("500");
    d.dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return d.result.has_value(); }));
    EXPECT_EQ(*d.result, int(ModalHost::Accepted));
    EXPECT_EQ(d.afterRuns, 1);
    ASSERT_EQ(d.payments().size(), 1);
}

TEST(ExpensePaymentDialog, AnUnknownCashBalanceAsksForARetry)
{
    Pay d;
    // Replacing the route after the dialog has opened is early enough, because the cash balance is
    // read only when Cash is chosen.
    d.f.server.on("GET", "/api/agent/cash", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
    d.method(2);
    ASSERT_TRUE(spinUntil([&] { return d.form->cashUnknown()->isVisibleTo(d.dialog()); }));
    EXPECT_FALSE(d.form->cashBox()->isVisibleTo(d.dialog()));
    // Unknown is an empty value, not zero; the retry below gives a real zero, and the two lead to
    // different errors.
    EXPECT_FALSE(d.form->cashBalance());
    d.dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("error") == 1 && !d.dialog()->isBusy(); }));
    EXPECT_EQ(d.f.ui.shown.last().title, "Cash Balance Unavailable");
    EXPECT_TRUE(d.payments().isEmpty());
    // A real zero is a balance: any amount is refused as the box says.
    d.f.server.on("GET", "/api/agent/cash", cashAnswer("0", 150));
    d.form->cashRetry()->click();
    EXPECT_TRUE(d.form->cashSpinner()->isVisibleTo(d.dialog()));
    ASSERT_TRUE(spinUntil([&] { return d.form->cashBox()->isVisibleTo(d.dialog()); }));
    EXPECT_EQ(d.form->cashBalance(), Money());
    // The amount is still the prefilled 600, against a balance of 0.
    d.dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("error") == 2 && !d.dialog()->isBusy(); }));
    EXPECT_EQ(d.f.ui.shown.last().title, "Insufficient Cash");
}

TEST(ExpensePaymentDialog, SendsEachPaymentAsItWasChosen)
{
    struct Case {
        const char* name;
        int method;
        const char* reference;
        QJsonObject body;
    };
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // The reference is trimmed, and its key is left out when nothing remains. Only a bank payment
    // names an account.
    const Case cases[] = {
        {"bank with a reference", 1, "  FT2503  ",
         {{"paid_amount", 250.5}, {"paid_date", today}, {"bank_account_id", 11}, {"payment_method", "bank"}, {"payment_reference", "FT2503"}}},
        {"cash", 2, "", {{"paid_amount", 250.5}, {"paid_date", today}, {"payment_method", "cash"}}},
        {"a reference of blanks", 2, "   ", {{"paid_amount", 250.5}, {"paid_date", today}, {"payment_method", "cash"}}},
    };
    for (const Case& c : cases) {
        // The registry is shared by the whole process, so each case starts from an empty one.
        Registry::instance().reset();
        Pay d;
        d.method(c.method);
        // Either branch waits for the balance. Submitting Cash while it is unknown would end in an
        // error instead of a payment.
        if (c.method == 1)
            d.chooseAccount(11);
        else
            ASSERT_TRUE(spinUntil([&] { return d.form->cashBalance().has_value(); }));
        d.form->amountField()->setText("250.50");
        d.form->referenceField()->setText(c.reference);
        d.dialog()->submit();
        ASSERT_TRUE(spinUntil([&] { return d.result.has_value(); })) << c.name;
        ASSERT_EQ(d.payments().size(), 1) << c.name;
        // The whole body is compared, so an extra key fails as well as a missing one.
        EXPECT_EQ(d.payments().first().jsonBody(), c.body) << c.name;
    }
}

TEST(ExpensePaymentDialog, ADoublePressSendsOnceAndAFailureKeepsTheValues)
{
    Pay d;
    // The 200 ms delay keeps the first request in flight while the second submit is made.
    d.f.server.on("PUT", "/api/agent/expenses/general/7/mark-paid", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Insufficient cash balance"})"));
        r.delayMs = 200;
        return r;
    });
    d.method(2);
    ASSERT_TRUE(spinUntil([&] { return d.form->cashBalance().has_value(); }));
    // Within both the pending 600 and the 500 in cash, so the refusal can only come from the
    // server.
    d.form->amountField()->setText("300");
    d.form->referenceField()->setText("RCT-1");
    d.dialog()->submit();
    d.dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("error") == 1 && !d.dialog()->isBusy(); }));
    EXPECT_EQ(d.payments().size(), 1);
    EXPECT_EQ(d.f.ui.messages("error").last(), "Insufficient cash balance");
    // No result means the dialog is still open, and the page's follow-up runs only after a payment
    // that succeeded.
    EXPECT_FALSE(d.result);
    EXPECT_EQ(d.afterRuns, 0);
    EXPECT_EQ(d.form->amountField()->text(), "300");
    EXPECT_EQ(d.form->referenceField()->text(), "RCT-1");
    EXPECT_EQ(d.form->methodBox()->currentIndex(), 2);
}

// The dialog's three limits (what is pending, the bank account, the cash box)
// against the shared cases: the exact amount passes, one cent more does not,
// also where the pending amount is a difference doubles get wrong.
TEST(ExpensePaymentDialog, LimitRulesTakeTheExactAmount)
{
    for (const MoneyLimitCases::Case& k : MoneyLimitCases::cases()) {
        const std::string name = k.name.toStdString();
        // Subtracted as Money, so this is the exact difference, while the expense below is built
        // from doubles and has to lead to the same limit.
        const Money limit = k.total - k.paid;
        Pay d(expense(7, k.total.toDouble(), k.paid.toDouble()));
        // The sources hold exactly what is pending.
        d.f.server.on("GET", "/api/agent/banking/banks/1/accounts",
                      FixtureResponse::json(200, QJsonObject{{"success", true},
                                                             {"data", QJsonArray{QJsonObject{{"id", 11},
                                                                                             {"account_name", "Collections"},
                                                                                             {"current_balance", limit.toJson()}}}}}));
        // The pointer from constData() is valid only until the end of this statement; cashAnswer
        // copies the text into the body before that.
        d.f.server.on("GET", "/api/agent/cash", cashAnswer(limit.plain().toLatin1().constData()));
        EXPECT_EQ(d.form->amountField()->text(), limit.plain()) << name;
        d.form->amountField()->setText(k.typed.plain());
        d.dialog()->validate();
        EXPECT_EQ(d.form->amountField()->message(),
                  k.allowed ? QString() : QStringLiteral("Cannot exceed pending amount (%1)").arg(limit.plain()))
            << name;
        // The typed amount stays in the field, so the bank and then the cash box judge the same
        // figure as the form did. With equal limits, all three have to agree.
        d.method(1);
        d.chooseAccount(11);
        ASSERT_TRUE(d.form->bankBox()->isVisibleTo(d.dialog())) << name;
        EXPECT_EQ(d.form->bankBox()->isShort(), !k.allowed) << name;
        d.method(2);
        ASSERT_TRUE(spinUntil([&] { return d.form->cashBox()->isVisibleTo(d.dialog()); })) << name;
        EXPECT_EQ(d.form->cashBox()->isShort(), !k.allowed) << name;
        Registry::instance().reset();
    }
}

// 333.33 with 250.25 paid: the 83.08 it offers is what it pays, to the cent.
TEST(ExpensePaymentDialog, PaysAnInexactPendingAmountInFull)
{
    Pay d(expense(7, 333.33, 250.25));
    // The cash box holds exactly what is pending, so a difference of even a fraction of a cent on
    // either side could turn into a refusal.
    d.f.server.on("GET", "/api/agent/cash", cashAnswer("83.08"));
    EXPECT_EQ(d.form->amountField()->text(), "83.08");
    d.method(2);
    ASSERT_TRUE(spinUntil([&] { return d.form->cashBox()->isVisibleTo(d.dialog()); }));
    EXPECT_FALSE(d.form->cashBox()->isShort());
    // Nothing is typed: the amount sent is the prefilled one.
    d.dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return d.result.has_value(); }));
    EXPECT_EQ(*d.result, int(ModalHost::Accepted));
    EXPECT_TRUE(d.f.ui.messages("error").isEmpty());
    ASSERT_EQ(d.payments().size(), 1);
    // The body carries the cents shown, not 83.07999999999998.
    const QByteArray body = d.payments().first().body;
    // The raw text is checked because parsing would hide how the number was written. 83.0799...
    // fails the first test, and a tail such as 83.08000000000001 fails the second.
    EXPECT_TRUE(body.contains(R"("paid_amount":83.08)") && !body.contains("83.080")) << body.toStdString();
}
