/*
 * Drives the expense details page and its edit and payment dialogs against a canned server, mostly
 * for expense 7. Details sets up the server, the window and short delays, and its open, shows and
 * press are used in that order: create the page, wait for the record, choose an action in the
 * drawer. Edit opens the edit dialog without the page and keeps the outcome its coroutine returns.
 * Tests replace a route's answer just before they act, so that the next fetch sees the new state,
 * then compare texts and count requests. Loops that build either struct again reset the Registry
 * first.
 */
#include "expenses_test_support.h"

#include "banking/api/cash_api_service.h"
#include "expenses/expenses_timings.h"
#include "expenses/screens/edit_expense_dialog.h"
#include "expenses/screens/expense_details_screen.h"
#include "expenses/screens/expense_payment_dialog.h"
#include "foundation/list/detail_state.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/theme/material_colors.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <memory>

using namespace expensetest;

namespace {

// Wraps one record in the success envelope. The delay lets a test look at the page while it loads,
// or make an earlier request finish after a later one.
FixtureResponse one(const QJsonObject& e, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", e}});
    r.delayMs = delayMs;
    return r;
}

// The details page of `id` in a window of `width`.
struct Details {
    // Members are destroyed in reverse order, so the window with its page goes first, then the
    // shortened delays, and the server last.
    Fixture f;
    // Optional because the override can only be made in the constructor's body; it is held here to
    // last as long as the struct.
    std::optional<Durations::TestOverride> fast;
    PageWindow w;
    ExpenseDetailsScreen* page = nullptr;

    // The window is built before the body runs, but the page only in open(). The delays, the cash
    // service and the route set here are therefore in place before the page can use them, and a
    // test may still replace the route before it calls open().
    explicit Details(int width = 1280) : w("/agent/financials/expenses/general/7", width, 900, true)
    {
        Durations d = Durations::current();
        d.of<ExpensesTimings>().tileDelay = std::chrono::milliseconds(1);
        fast.emplace(Durations::overrideForTesting(d));
        Registry::instance().put(new CashApiService(HttpHelper(f.server.baseUrl())));
        f.server.on("GET", "/api/agent/expenses/general/7", one(expense(7, 1000, 0)));
    }
    ExpenseDetailsScreen* open(const QString& id = QStringLiteral("7"))
    {
        page = w.put(new ExpenseDetailsScreen(id));
        return page;
    }
    // Checks the id and not just that something is shown, so an expense left over from before does
    // not end the wait.
    bool shows(qint64 id) { return spinUntil([&] { return page->shown() && page->shown()->id == id; }); }
    QList<RecordedRequest> fetches(int id) const { return f.requests("GET", QString("/api/agent/expenses/general/%1").arg(id)); }
    // Opens the drawer and presses a tile.
    void press(const QString& key)
    {
        page->openActions();
        QPushButton* tile = nullptr;
        // The tile is looked up only once the drawer is fully open. A failed ASSERT leaves this
        // helper but not the test that called it, which goes on with its next line.
        ASSERT_TRUE(spinUntil([&] {
            auto* panel = w.top<SlideUpPanel>();
            return panel && panel->isOpen() && (tile = panel->findChild<QPushButton*>(key)) != nullptr;
        }));
        tile->click();
    }
};

} // namespace

TEST(ExpenseDetailsScreen, ReadsThePaymentStateFromTheAmounts)
{
    struct Case {
        QJsonObject json;
        const char* badge;
        const char* status;
    };
    QJsonObject flagged = expense(1, 1000, 0);
    flagged.insert("paid", true);
    QJsonObject noAmount{{"id", 1}, {"paid_amount", 50}};
    // The badge follows the amounts: the flagged record has nothing paid and reads "Pending"
    // although its status row says "Paid". Paying 1200 of 1000 is still "Fully Paid", while 999.99
    // is one cent short and only partial. A record without an amount counts as covered by the 50
    // paid.
    const Case cases[] = {
        {flagged, "Pending", "Paid"},
        {expense(1, 1000, 1000), "Fully Paid", "Paid"},
        {expense(1, 1000, 1200), "Fully Paid", "Paid"},
        {expense(1, 1000, 999.99), "Partially Paid", "Unpaid"},
        {noAmount, "Fully Paid", "Unpaid"},
    };
    for (const Case& c : cases) {
        Registry::instance().reset();
        Details d;
        // The cases carry id 1 but the page asks for 7, so the id is replaced; otherwise the wait
        // for expense 7 would never end.
        d.f.server.on("GET", "/api/agent/expenses/general/7", one([&] {
            QJsonObject e = c.json;
            e.insert("id", 7);
            return e;
        }()));
        d.open();
        ASSERT_TRUE(d.shows(7));
        EXPECT_EQ(d.page->badge()->text(), c.badge);
        EXPECT_EQ(*d.page->value("Payment Status"), c.badge);
        EXPECT_EQ(*d.page->value("Status"), c.status);
    }
    EXPECT_EQ(ExpenseDetailsScreen::paymentStatus(GeneralExpense::fromJson(expense(1, 10, 5))).colour, Material::blue);
}

TEST(ExpenseDetailsScreen, WritesEachRowWithItsFallbacks)
{
    Details d;
    // Mixes the ways a field can be missing: an empty text and an absent key both read "N/A", a
    // creator known only by id reads "3", and an updater with a name shows the name. The paid date
    // has no time and gets 00:00, while the expense date is written without one.
    d.f.server.on("GET", "/api/agent/expenses/general/7", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{
        "id":7,"amount":12500,"paid_amount":0,"category_name":"Legal Fees","payment_method":"bank_transfer",
        "reference_type":"","reference_id":42,"created_by":3,"updated_by_name":"Brian Otieno",
        "paid_date":"2025-03-05","expense_date":"2025-03-05","created_at":"2025-03-05T14:30:00"}})")));
    d.open();
    ASSERT_TRUE(d.shows(7));
    const std::pair<const char*, const char*> rows[] = {
        {"Category", "Legal Fees"},         {"Description", "N/A"},          {"Amount", "KSh 12,500.00"},
        {"Expense Date", "05/03/2025"},   {"Receipt Number", "N/A"},        {"Payment Method", "Bank Transfer"},
        {"Paid Amount", "KSh 0.00"},        {"Pending Amount", "KSh 12,500.00"}, {"Paid Date", "05/03/2025 00:00"},
        {"Bank Name", "N/A"},               {"Reference Type", "N/A"},        {"Reference", "42"},
        {"Created By", "3"},                {"Updated By", "Brian Otieno"},   {"Created At", "05/03/2025 14:30"},
        {"Updated At", "N/A"},
    };
    for (const auto& [label, value] : rows)
        EXPECT_EQ(d.page->value(label).value_or("<none>"), QString(value)) << label;
    // Each underscore becomes a space of its own, so two of them leave two spaces between the
    // capitalised words.
    EXPECT_EQ(ExpenseDetailsScreen::_prettyText(QString("a__b")), "A  B");
    EXPECT_EQ(ExpenseDetailsScreen::_prettyText(std::nullopt), "N/A");
}

TEST(ExpenseDetailsScreen, AnIdThatIsNoIntegerIsNotFoundAtOnce)
{
    Details d;
    d.open("abc");
    spinFor(50);
    EXPECT_EQ(d.page->scaffold()->body(), DetailPageScaffold::Body::NotFound);
    EXPECT_TRUE(d.f.requests("GET", "/api/agent/expenses/general/abc").isEmpty());
    // The button is looked for by object name first and by its text if there is none with that
    // name.
    auto* retry = d.page->scaffold()->findChild<QPushButton*>("notFoundRetryButton");
    if (!retry)
        for (QPushButton* b : d.page->scaffold()->findChildren<QPushButton*>())
            if (b->text() == "Retry")
                retry = b;
    ASSERT_NE(retry, nullptr);
    retry->click();
    spinFor(50);
    EXPECT_EQ(d.page->scaffold()->body(), DetailPageScaffold::Body::NotFound);
    // Looks at the common prefix and not just at "abc", because a failed conversion to a number
    // yields 0 in Qt and a request for expense 0 would escape the check above.
    for (const RecordedRequest& r : d.f.server.requests())
        EXPECT_FALSE(r.path.startsWith("/api/agent/expenses/general/")) << r.path.toStdString();
}

TEST(ExpenseDetailsScreen, ShowsAndActsOnTheRoutesExpenseOnly)
{
    Details d;
    // Expense 7 is answered after 300 ms and expense 8 at once, so the answer for 7 arrives when
    // the page has already moved on to 8.
    d.f.server.on("GET", "/api/agent/expenses/general/7", one(expense(7, 1000, 0), 300));
    d.f.server.on("GET", "/api/agent/expenses/general/8", one(expense(8, 2000, 0)));
    d.open("7");
    // While it loads: the spinner and its text, no expense.
    EXPECT_EQ(d.page->scaffold()->body(), DetailPageScaffold::Body::Loading);
    auto* loading = d.page->scaffold()->findChild<PlainLabel*>("loadingStateText");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->text(), "Loading expense...");
    d.page->setExpenseId("8");
    ASSERT_TRUE(d.shows(8));
    // Outlasts the 300 ms delay, so the late answer for 7 has come in by now and must not have
    // replaced 8.
    spinFor(400);
    EXPECT_EQ(d.page->shown()->id, 8);
    EXPECT_EQ(d.page->badge()->text(), "Pending");
    // B fails after A was shown: not found, and the drawer offers nothing for A.
    d.f.server.on("GET", "/api/agent/expenses/general/9", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
    d.page->setExpenseId("9");
    // The failed load also has to empty what the page shows. Otherwise the drawer would offer to
    // edit, pay or delete expense 8 on the route of expense 9.
    ASSERT_TRUE(spinUntil([&] { return d.page->scaffold()->body() == DetailPageScaffold::Body::NotFound; }));
    EXPECT_FALSE(d.page->shown());
    EXPECT_EQ(d.f.ui.messages("error").last(), "Failed to load expense: Down");
    d.page->openActions();
    spinFor(50);
    EXPECT_EQ(d.w.top<SlideUpPanel>(), nullptr);
}

TEST(ExpenseDetailsScreen, RefusesToEditWhatWasPaidAndDeletesAfterAsking)
{
    Details d;
    // 400 of 1000 is paid, which is enough to refuse the edit: an error is shown and no form
    // opens.
    d.f.server.on("GET", "/api/agent/expenses/general/7", one(expense(7, 1000, 400)));
    d.open();
    ASSERT_TRUE(d.shows(7));
    d.press("edit");
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("error") == 1; }));
    EXPECT_EQ(d.f.ui.shown.last().title, "Cannot Edit Expense");
    EXPECT_EQ(d.f.ui.shown.last().message, "This expense cannot be edited because it has been paid or partially paid.");
    EXPECT_EQ(d.w.top<FormDialog>(), nullptr);

    d.f.server.on("DELETE", "/api/agent/expenses/general/7", FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    const int lists = int(d.f.listRequests().size());
    // The recording bridge answers the question with this value. The first round says no and must
    // send nothing, and the second says yes and must send exactly one DELETE.
    d.f.ui.confirmAnswer = false;
    d.press("delete");
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("confirm") == 1; }));
    spinFor(50);
    EXPECT_TRUE(d.f.requests("DELETE", "/api/agent/expenses/general/7").isEmpty());
    EXPECT_EQ(d.f.ui.shown.last().title, "Delete Expense");
    EXPECT_EQ(d.f.ui.shown.last().message, "Are you sure you want to delete this expense? This action cannot be undone.");
    d.f.ui.confirmAnswer = true;
    d.press("delete");
    ASSERT_TRUE(spinUntil([&] { return d.w.router.currentLocation() == "/agent/financials/expenses/general"; }));
    EXPECT_EQ(d.f.requests("DELETE", "/api/agent/expenses/general/7").size(), 1);
    EXPECT_EQ(d.f.ui.messages("success").last(), "Expense deleted successfully");
    // Deleting reloads the expense list once, so the page the user lands on no longer holds the
    // old rows, and the selection is emptied with it.
    EXPECT_EQ(int(d.f.listRequests().size()), lists + 1);
    EXPECT_FALSE(Registry::instance().find<ExpensesController>().selectedExpense());
}

TEST(ExpenseDetailsScreen, APaymentRefreshesThePageBeforeTheDialogCloses)
{
    Details d;
    d.f.server.on("GET", "/api/agent/cash",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"balance_after":5000}]}})")));
    d.f.server.on("PUT", "/api/agent/expenses/general/7/mark-paid", one(expense(7, 1000, 1000)));
    d.open();
    ASSERT_TRUE(d.shows(7));
    d.press("pay");
    FormDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = d.w.top<FormDialog>()) != nullptr; }));
    auto* form = dialog->findChild<ExpensePaymentDialog*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->amountField()->text(), "1000.00");
    // Changing the index in code does not emit "activated", which QComboBox keeps for choices by
    // the user, so the signal is sent separately. The balance is then awaited before the form is
    // submitted.
    form->methodBox()->setCurrentIndex(2);
    form->methodBox()->activated(2);
    ASSERT_TRUE(spinUntil([&] { return form->cashBalance().has_value(); }));
    // Switched only now, so that "Fully Paid" can come from nothing but a fetch made after the
    // payment.
    d.f.server.on("GET", "/api/agent/expenses/general/7", one(expense(7, 1000, 1000)));
    int fetchesWhenClosed = -1;
    // Notes the number of fetches at the moment the dialog is destroyed; -1 means that this has
    // not happened yet. The lambda writes to a local variable, so the test waits below until it
    // has run.
    QObject::connect(dialog, &QObject::destroyed, [&] { fetchesWhenClosed = int(d.fetches(7).size()); });
    const int before = int(d.fetches(7).size());
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return d.w.top<FormDialog>() == nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return fetchesWhenClosed >= 0; }));
    // One more fetch had reached the server before the dialog was gone. A refresh begun only after
    // the closing would leave the count at its old value.
    EXPECT_EQ(fetchesWhenClosed, before + 1);
    ASSERT_TRUE(spinUntil([&] { return d.page->badge()->text() == "Fully Paid"; }));
}

TEST(ExpenseDetailsScreen, LaysItsCardsOutByWidth)
{
    // The cards stand one above the other up to 1024 px and side by side from 1025 px.
    for (const auto& [width, side] : QList<QPair<int, bool>>{{1024, false}, {1025, true}}) {
        Registry::instance().reset();
        Details d(width);
        d.open();
        ASSERT_TRUE(d.shows(7));
        EXPECT_EQ(d.page->cardsSideBySide(), side) << width;
    }
}

namespace {

// The edit dialog of expense 7, opened from a window; the outcome once it closed.
struct Edit {
    Fixture f;
    PageWindow w;
    EditExpenseDialog* form = nullptr;
    // Shared with the opening coroutine, which may finish after this struct has gone.
    std::shared_ptr<std::optional<EditExpenseDialog::Outcome>> closed = std::make_shared<std::optional<EditExpenseDialog::Outcome>>();
    // Refers to the value inside the shared pointer, so that member has to be declared, and thus
    // initialised, before this one.
    const std::optional<EditExpenseDialog::Outcome>& outcome = *closed;

    explicit Edit(const QJsonObject& e = expense(7, 1500, 0)) : w("/agent/financials/expenses/general/7", 1280)
    {
        // Saving and the reload after it give back the same record, unless the test sets another
        // answer.
        f.server.on("PUT", "/api/agent/expenses/general/7", one(e));
        f.server.on("GET", "/api/agent/expenses/general/7", one(e));
        auto& c = f.controller();
        // What the coroutine needs is passed as arguments, because these are copied into its
        // frame. Captures would belong to the lambda object, which is gone after this statement
        // while the coroutine still waits for the dialog to close.
        fireAndForget([](std::shared_ptr<std::optional<EditExpenseDialog::Outcome>> closed, ExpensesController* c,
                         GeneralExpense e, QWidget* window) -> QCoro::Task<void> {
            *closed = co_await EditExpenseDialog::open(c, e, window);
        }(closed, &c, GeneralExpense::fromJson(e), w.window.get()), "test");
        EXPECT_TRUE(spinUntil([&] { return w.top<FormDialog>() != nullptr; }));
        form = w.top<FormDialog>()->findChild<EditExpenseDialog*>();
    }
};

} // namespace

TEST(EditExpenseDialog, OpensOnTheRecordAndChecksItsFields)
{
    // The edit form writes an amount with at least one decimal and no needless zeros: 1250050
    // cents become "12500.5" and 10 cents "0.1". No amount gives an empty field.
    EXPECT_EQ(EditExpenseDialog::amountText(Money::fromWhole(1500)), "1500.0");
    EXPECT_EQ(EditExpenseDialog::amountText(Money::fromCents(1250050)), "12500.5");
    EXPECT_EQ(EditExpenseDialog::amountText(Money::fromCents(10)), "0.1");
    EXPECT_EQ(EditExpenseDialog::amountText(std::nullopt), "");
    QJsonObject undated = expense(7, 1500, 0);
    undated.remove("expense_date");
    undated.insert("category_id", 6);
    undated.insert("category_name", "Listing Adverts");
    Edit d(undated);
    EXPECT_EQ(d.form->amountField()->text(), "1500.0");
    // A record without an expense date opens on today's date.
    EXPECT_EQ(d.form->dateField()->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_FALSE(d.form->dialog()->closeButton()->isVisible());
    // The inactive category shows its own name and is sent unless another is chosen.
    EXPECT_EQ(d.form->categoryField()->comboBox()->currentText(), "Listing Adverts");
    EXPECT_EQ(FormBody::toObject(d.form->body()).value("category_id").toInteger(), 6);
    // An empty message means that the text is accepted. A comma between the thousands is allowed,
    // while nothing, zero and letters are refused with the same message.
    const std::pair<const char*, const char*> amounts[] = {{"", "Enter a valid amount"}, {"0", "Enter a valid amount"},
                                                           {"abc", "Enter a valid amount"}, {"1,500", ""},
                                                           {"1000000000000000", ""},
                                                           // Beyond what an amount can hold: refused, not sent.
                                                           {"99999999999999999", "Enter a valid amount"}};
    for (const auto& [text, message] : amounts) {
        d.form->amountField()->setText(text);
        d.form->dialog()->validate();
        EXPECT_EQ(d.form->amountField()->message(), QString(message)) << text;
    }
    // Spaces alone count as no description.
    d.form->descriptionField()->setText("   ");
    d.form->dialog()->validate();
    EXPECT_EQ(d.form->descriptionField()->message(), "Description is required");
}

TEST(EditExpenseDialog, SendsFiveKeysWithPaidAsHeldAndAsksForThePaymentWhenTicked)
{
    for (const bool ticked : {false, true}) {
        Registry::instance().reset();
        Edit d;
        d.form->amountField()->setText("1,750");
        d.form->descriptionField()->setText("  Guards for March  ");
        // The tick does not change what is saved: "paid" goes out as false in both rounds, and the
        // wish to pay comes back only in the outcome, for the caller to act on.
        d.form->paidBox()->setChecked(ticked);
        d.form->dialog()->submit();
        ASSERT_TRUE(spinUntil([&] { return d.outcome.has_value(); })) << ticked;
        const QList<RecordedRequest> puts = d.f.requests("PUT", "/api/agent/expenses/general/7");
        ASSERT_EQ(puts.size(), 1);
        const QJsonObject body = puts.first().jsonBody();
        // QJsonObject returns its keys sorted, so the expected names are in alphabetical order.
        // Comparing the full list also fails on a sixth key.
        EXPECT_EQ(QStringList(body.keys()), (QStringList{"amount", "category_id", "description", "expense_date", "paid"}));
        EXPECT_EQ(body.value("paid"), QJsonValue(false)) << ticked;
        EXPECT_EQ(body.value("amount").toDouble(), 1750);
        EXPECT_EQ(body.value("description").toString(), "Guards for March");
        EXPECT_EQ(body.value("expense_date").toString(), "2025-03-07");
        EXPECT_EQ(d.outcome->result, int(ModalHost::Accepted));
        EXPECT_EQ(d.outcome->paymentRequested, ticked);
        ASSERT_TRUE(d.outcome->updated);
        // The dialog opens from the record it is given, so this single fetch is the one that
        // follows the save.
        EXPECT_EQ(d.f.requests("GET", "/api/agent/expenses/general/7").size(), 1);
        EXPECT_EQ(d.f.ui.messages("success").last(), "Expense updated successfully");
    }
}

TEST(EditExpenseDialog, AFailureKeepsTheValues)
{
    Edit d;
    d.f.server.on("PUT", "/api/agent/expenses/general/7",
                  FixtureResponse::json(409, QByteArray(R"({"success":false,"message":"This expense cannot be edited because it has been paid or partially paid."})")));
    d.form->amountField()->setText("1800");
    d.form->dialog()->submit();
    // Waits for the form to be usable again as well as for the message. The missing outcome then
    // shows that the dialog is still open, with the typed amount in place for another try.
    ASSERT_TRUE(spinUntil([&] { return d.f.ui.count("error") == 1 && !d.form->dialog()->isBusy(); }));
    EXPECT_FALSE(d.outcome);
    EXPECT_EQ(d.form->amountField()->text(), "1800");
    EXPECT_TRUE(d.f.requests("GET", "/api/agent/expenses/general/7").isEmpty());
}

// From the details page: a ticked update opens the payment dialog on the updated expense, an unticked one does not.
TEST(ExpenseDetailsScreen, ATickedEditGoesOnToThePayment)
{
    for (const bool ticked : {false, true}) {
        Registry::instance().reset();
        Details d;
        // The page opens on an amount of 1000 and the update answers with 1500, so the amount in
        // the payment dialog tells which of the two records it was given.
        d.f.server.on("PUT", "/api/agent/expenses/general/7", one(expense(7, 1500, 0)));
        d.open();
        ASSERT_TRUE(d.shows(7));
        d.press("edit");
        FormDialog* dialog = nullptr;
        // Both dialogs are FormDialogs, so the object name tells them apart.
        ASSERT_TRUE(spinUntil([&] { return (dialog = d.w.top<FormDialog>()) && dialog->objectName() == "EditExpenseDialog"; }));
        auto* form = dialog->findChild<EditExpenseDialog*>();
        form->amountField()->setText("1500");
        form->paidBox()->setChecked(ticked);
        d.f.server.on("GET", "/api/agent/expenses/general/7", one(expense(7, 1500, 0)));
        // Held weakly: the payment dialog may come at the address the edit dialog had.
        const QPointer<FormDialog> edit(dialog);
        dialog->submit();
        ASSERT_TRUE(spinUntil([&] { return !edit || d.w.top<FormDialog>() != edit.data(); })) << ticked;
        // Gives the payment dialog time to appear in the ticked round, and a wrongly opened one
        // time to show itself in the other.
        spinFor(100);
        FormDialog* next = d.w.top<FormDialog>();
        if (ticked) {
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->objectName(), "ExpensePaymentDialog");
            EXPECT_EQ(next->findChild<ExpensePaymentDialog*>()->amountField()->text(), "1500.00");
        } else {
            EXPECT_EQ(next, nullptr);
        }
    }
}
