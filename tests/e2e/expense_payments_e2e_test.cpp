/*
 * Walks unpaid expenses through payment, editing and deletion in an offscreen window, checking
 * what the pages show against what the sandbox server stores. A step goes from openFromList to a
 * details page, through pressTile into its drawer, and through openForm to the modal that opens;
 * submitting is taken as done when topForm finds no form left. The steps share one signed-in app
 * and a list of expenses captured at the start, and they build on each other: the refused edit
 * needs the expense that the two payments settled. Server figures need its access token, so
 * sign-in comes first.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "expenses/controllers/expenses_controller.h"
#include "expenses/screens/edit_expense_dialog.h"
#include "expenses/screens/expense_form_parts.h"
#include "expenses/screens/expense_details_screen.h"
#include "expenses/screens/expense_payment_dialog.h"
#include "expenses/screens/expenses_overview_tab.h"
#include "expenses/screens/expenses_screen.h"
#include "expenses/screens/general_expenses_tab.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/forms/bank_account_pickers.h"
#include "support/test_app.h"
#include "ui/charts/grouped_bar_chart.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/widgets/pill_strip.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;
using e2e::text;

namespace {


// Null both when no modal is up and when the topmost one holds something other than a FormDialog,
// such as a slide-up drawer.
FormDialog* topForm(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<FormDialog*>(host->content()) : nullptr;
}

// Waits for a form dialog that has a `Form` among its children. The result of the wait is not
// needed: `form` stays null until the condition holds, so a timeout returns null and the caller's
// ASSERT_NE reports it.
template <class Form>
Form* openForm(QWidget* window)
{
    Form* form = nullptr;
    spinUntil([&] {
        FormDialog* d = topForm(window);
        return d && (form = d->findChild<Form*>()) != nullptr;
    }, 8000);
    return form;
}

// The sandbox's cash in hand (its newest ledger row).
double sandboxCash(E2eApp& app)
{
    // Asks the server directly instead of the app's controllers, so the figure is independent of
    // what the window believes. The token is dereferenced, so this works only while somebody is
    // signed in.
    const auto reply = app.sandbox().request("GET", QStringLiteral("/api/agent/cash?page=1&limit=1"), {},
                                             app.auth().accessToken()->toUtf8());
    // The rows sit two levels deep, in a "data" array inside the reply's "data" object. With no
    // rows the result is -1, which the caller's check that the cash exceeds the payment then
    // rejects.
    const QJsonArray rows = reply.body.value("data").toObject().value("data").toArray();
    return rows.isEmpty() ? -1 : rows.first().toObject().value("balance_after").toDouble();
}

// Opens the details page's drawer and presses a tile.
bool pressTile(QWidget* window, ExpenseDetailsScreen* page, const QString& key)
{
    page->scaffold()->actionsButton()->click();
    QPushButton* tile = nullptr;
    // Other drawers may exist closed in the window, so a panel counts only when it is open and has
    // a button whose object name is `key`. The click has to wait for that, because the drawer may
    // not be open right after its button is pressed.
    if (!spinUntil([&] {
            for (auto* panel : window->findChildren<SlideUpPanel*>())
                if (panel->isOpen() && (tile = panel->findChild<QPushButton*>(key)) != nullptr)
                    return true;
            return false;
        }))
        return false;
    tile->click();
    return true;
}

ExpensesController& expenses() { return Registry::instance().find<ExpensesController>(); }

// The list's status filter at "Unpaid".
bool showUnpaid(ExpensesScreen* page)
{
    // Qt emits activated for a user's choice, not for setCurrentIndex, so the signal is emitted by
    // hand after the index is set. The other combo box helpers here do the same.
    QComboBox* status = page->generalTab()->toolbar()->findChild<QComboBox*>("expenseStatusBox");
    const int unpaid = status->findText("Unpaid");
    status->setCurrentIndex(unpaid);
    Q_EMIT status->activated(unpaid);
    // Both halves matter: an idle list alone could still be the unfiltered one, and a filter alone
    // says nothing about whether its rows have arrived.
    return spinUntil([&] { return expenses().hasExpenseFilters() && !expenses().list()->state()->isBusy(); }, 8000);
}

// The general list's row of `id` (among the unpaid ones) opens its details page.
ExpenseDetailsScreen* openFromList(QWidget* window, qint64 id)
{
    // Needs the general list to be the page on show, or about to be. It searches just the rows
    // loaded in the table and does not turn pages, so `id` has to be among those of the current
    // list page.
    ExpensesScreen* list = nullptr;
    int row = -1;
    spinUntil([&] {
        list = e2e::shownPage<ExpensesScreen>(window);
        return list && list->generalTab() && !expenses().list()->state()->isBusy();
    }, 10000);
    if (!list || !list->generalTab())
        return nullptr;
    // A list opened anew starts without filters.
    if (!expenses().hasExpenseFilters() && !showUnpaid(list))
        return nullptr;
    // The page and its rows are fetched again on each try, because the model may still be filling
    // after a return to the list or a filter change. `row` stays -1 until the id turns up.
    spinUntil([&] {
        list = e2e::shownPage<ExpensesScreen>(window);
        if (!list || !list->generalTab())
            return false;
        const QList<GeneralExpense>& rows = list->generalTab()->model()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].id == id)
                row = i;
        return row >= 0;
    }, 10000);
    if (row < 0)
        return nullptr;
    // Emits the model's own row action signal in place of a click on the row, so no cell has to be
    // scrolled into view or hit by coordinates.
    Q_EMIT list->generalTab()->model()->rowActionRequested(row, QStringLiteral("view"));
    ExpenseDetailsScreen* page = nullptr;
    // The page can be visible before its expense is loaded, so the wait also asks for the expense
    // and compares its id with the one requested.
    spinUntil([&] { return (page = e2e::shownPage<ExpenseDetailsScreen>(window)) && page->shown() && page->shown()->id == id; },
              10000);
    return page && page->shown() ? page : nullptr;
}

// Returns void because gtest's ASSERT macros leave the current function with a plain return. A
// failure in here ends this helper and not the test that called it.
void chooseCollections(ExpensePaymentDialog* form)
{
    QComboBox* banks = form->pickers()->banks();
    // The banks may arrive after the form opens. The bank must be chosen before the accounts are
    // searched, since the accounts box is read for an entry that belongs to it.
    ASSERT_TRUE(spinUntil([&] { return banks->findText("Equity Bank Kenya") >= 0; }, 8000));
    banks->setCurrentIndex(banks->findText("Equity Bank Kenya"));
    Q_EMIT banks->activated(banks->findText("Equity Bank Kenya"));
    QComboBox* accounts = form->pickers()->accounts();
    int collections = -1;
    // Matched by prefix, as the text goes on after the dash. The index found here is used for both
    // the selection and the signal.
    ASSERT_TRUE(spinUntil([&] {
        for (int i = 0; i < accounts->count(); ++i)
            if (accounts->itemText(i).startsWith("Makao Homes Collections - "))
                collections = i;
        return collections >= 0;
    }, 8000));
    accounts->setCurrentIndex(collections);
    Q_EMIT accounts->activated(collections);
}

// `method` must equal an entry's text; findText gives -1 for an unknown one, which stops the
// helper before an invalid index reaches the box.
void chooseMethod(ExpensePaymentDialog* form, const QString& method)
{
    const int index = form->methodBox()->findText(method);
    ASSERT_GE(index, 0) << text(method);
    form->methodBox()->setCurrentIndex(index);
    Q_EMIT form->methodBox()->activated(index);
}

} // namespace

// The primary administrator pays an unpaid expense in two parts (cash, then a
// bank account), is refused an edit of it, edits a second one's amount, edits a
// third with "Mark as paid" ticked and pays it in the payment dialog that
// follows, deletes a fourth, then reads the overview by week and by year.
TEST(ExpensesE2e, PaysEditsAndDeletesFromTheDetailsPageAndReadsTheOverview)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(1400, 900)), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();

    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/expenses/general"));
    ExpensesScreen* listPage = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (listPage = e2e::shownPage<ExpensesScreen>(window)) && listPage->generalTab(); }));
    // Five rows make a full page of the list. Waiting for the idle state as well keeps the filter
    // from being applied while the first load is still under way.
    ASSERT_TRUE(spinUntil([&] { return expenses().list()->rows().size() == 5 && !expenses().list()->state()->isBusy(); }, 10000))
        << text(app.shownErrors());
    // Only the unpaid ones: the first four are the expenses of this walk.
    ASSERT_TRUE(showUnpaid(listPage));
    ASSERT_EQ(expenses().list()->rows().size(), 5);
    QList<GeneralExpense> unpaid;
    // An expense without an amount counts as zero and drops out, so the later dereferences of id
    // and amount are covered for everything kept. Anything already partly paid is left out too,
    // since step 1 expects the "Pending" badge.
    for (const GeneralExpense& e : expenses().list()->rows())
        if (e.id && e.paidAmount.isZero() && e.amount.value_or(Money()) > Money::fromWhole(1000))
            unpaid << e;
    // The steps below take the entries 0 to 3, one expense each, so that a payment or deletion in
    // one step does not disturb the next.
    ASSERT_GE(unpaid.size(), 4);

    // 1. Half from the cash box: "Partially Paid", and the cash in hand fell.
    const GeneralExpense first = unpaid[0];
    // Rounding the half down keeps the first part a whole number, and the second takes whatever is
    // left. For an amount of 2501.50, half is 1250 and the remainder 1251.50.
    const double amount = first.amount->toDouble();
    const double half = std::floor(amount / 2);
    ExpenseDetailsScreen* details = openFromList(window, *first.id);
    ASSERT_NE(details, nullptr) << text(app.shownErrors());
    EXPECT_EQ(details->badge()->text(), "Pending");
    // Read before the payment is opened, as the later check compares the drop against it. The cash
    // must exceed the half, or the payment could not be covered.
    const double cashBefore = sandboxCash(app);
    ASSERT_GT(cashBefore, half);
    ASSERT_TRUE(pressTile(window, details, "pay"));
    auto* pay = openForm<ExpensePaymentDialog>(window);
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(pay->amountField()->text(), first.amount->plain());
    chooseMethod(pay, "Cash");
    // The balance is empty until it has been loaded for the cash method, so it is awaited before
    // being compared with the server's figure.
    ASSERT_TRUE(spinUntil([&] { return pay->cashBalance().has_value(); }, 8000));
    EXPECT_EQ(*pay->cashBalance(), Money::of(cashBefore));
    pay->amountField()->setText(QString::number(half, 'f', 2));
    pay->referenceField()->setText("QKA12B34C5");
    pay->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return topForm(window) == nullptr; }, 10000)) << text(app.shownErrors());
    // The form closing and the details page updating are separate events, so the badge gets a wait
    // of its own.
    ASSERT_TRUE(spinUntil([&] { return details->badge()->text() == "Partially Paid"; }, 8000));
    // The amounts pass through doubles, so half a cent of tolerance replaces exact equality.
    EXPECT_NEAR(sandboxCash(app), cashBefore - half, 0.005);

    // 2. The rest from Makao Homes Collections: "Fully Paid".
    ASSERT_TRUE(pressTile(window, details, "pay"));
    pay = openForm<ExpensePaymentDialog>(window);
    ASSERT_NE(pay, nullptr);
    // The field is filled with what is still owed, not with the full amount: 1251.50 in the
    // example of 2501.50.
    EXPECT_EQ(pay->amountField()->text(), QString::number(amount - half, 'f', 2));
    chooseMethod(pay, "Bank");
    chooseCollections(pay);
    ASSERT_TRUE(spinUntil([&] { return pay->bankBox()->isVisibleTo(pay->dialog()); }, 8000));
    EXPECT_FALSE(pay->bankBox()->isShort());
    pay->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return topForm(window) == nullptr; }, 10000)) << text(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return details->badge()->text() == "Fully Paid"; }, 8000));
    EXPECT_EQ(*details->value("Status"), "Paid");

    // 3. A paid expense cannot be edited.
    const int errors = app.ui().count("error");
    // No error dialog has been shown up to here, so the refusal below is the first one and can be
    // told apart by the count rising by one.
    ASSERT_EQ(app.shownErrors(), QString());
    ASSERT_TRUE(pressTile(window, details, "edit"));
    // The refusal arrives as a recorded error dialog, and the edit form must not open behind it.
    ASSERT_TRUE(spinUntil([&] { return app.ui().count("error") == errors + 1; }, 8000));
    EXPECT_EQ(app.ui().shown.last().title, "Cannot Edit Expense");
    EXPECT_EQ(topForm(window), nullptr);

    // 4. Back to the list; another unpaid expense gets a new amount.
    details->scaffold()->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == "/agent/financials/expenses/general"; }, 8000));
    details = openFromList(window, *unpaid[1].id);
    ASSERT_NE(details, nullptr) << text(app.shownErrors());
    ASSERT_TRUE(pressTile(window, details, "edit"));
    auto* edit = openForm<EditExpenseDialog>(window);
    ASSERT_NE(edit, nullptr);
    // Typed with a thousands separator to show that the form accepts one; the details page formats
    // the same value with its currency.
    edit->amountField()->setText("4,321.50");
    edit->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return topForm(window) == nullptr; }, 10000)) << text(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return details->value("Amount") == QString("KSh 4,321.50"); }, 8000));
    EXPECT_EQ(details->badge()->text(), "Pending");

    // 5. A third with "Mark as paid" ticked: the update, then its payment from the bank.
    details->scaffold()->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == "/agent/financials/expenses/general"; }, 8000));
    const GeneralExpense third = unpaid[2];
    details = openFromList(window, *third.id);
    ASSERT_NE(details, nullptr) << text(app.shownErrors());
    ASSERT_TRUE(pressTile(window, details, "edit"));
    edit = openForm<EditExpenseDialog>(window);
    ASSERT_NE(edit, nullptr);
    edit->paidBox()->setChecked(true);
    edit->dialog()->submit();
    // Waiting for no form at all would not work here, because the payment dialog follows the edit
    // dialog. The object name tells the two apart.
    ASSERT_TRUE(spinUntil([&] {
        FormDialog* d = topForm(window);
        return d && d->objectName() == "ExpensePaymentDialog";
    }, 10000)) << text(app.shownErrors());
    pay = openForm<ExpensePaymentDialog>(window);
    ASSERT_NE(pay, nullptr);
    // Ticking the box has paid nothing yet: the payment dialog still offers the full amount.
    EXPECT_EQ(pay->amountField()->text(), third.amount->plain());
    chooseMethod(pay, "Bank");
    chooseCollections(pay);
    pay->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return topForm(window) == nullptr; }, 10000)) << text(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return details->badge()->text() == "Fully Paid"; }, 8000));

    // 6. A fourth is deleted: back on the list, without it.
    details->scaffold()->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == "/agent/financials/expenses/general"; }, 8000));
    const qint64 fourth = *unpaid[3].id;
    details = openFromList(window, fourth);
    ASSERT_NE(details, nullptr) << text(app.shownErrors());
    // No dialog is clicked for the confirmation; the recording bridge stands in for it, and its
    // text is checked further down.
    ASSERT_TRUE(pressTile(window, details, "delete"));
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == "/agent/financials/expenses/general"; }, 10000))
        << text(app.shownErrors());
    EXPECT_TRUE(app.ui().messages("confirm").contains("Are you sure you want to delete this expense? This action cannot be undone."));
    EXPECT_TRUE(app.ui().messages("success").contains("Expense deleted successfully"));
    // The list lacking the row would not prove the deletion, so the server is asked for the
    // expense itself and has to answer 404.
    const auto gone = app.sandbox().request("GET", QStringLiteral("/api/agent/expenses/general/%1").arg(fourth), {},
                                            app.auth().accessToken()->toUtf8());
    EXPECT_EQ(gone.status, 404);
    ASSERT_TRUE(spinUntil([&] { return !expenses().list()->state()->isBusy(); }, 8000));
    for (const GeneralExpense& e : expenses().list()->rows())
        EXPECT_NE(e.id, fourth);

    // 7. The overview, Monthly first, then Weekly and Yearly.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/expenses/overview"));
    ExpensesScreen* overviewPage = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (overviewPage = e2e::shownPage<ExpensesScreen>(window)) && overviewPage->overviewTab(); }));
    ExpensesOverviewTab* overview = overviewPage->overviewTab();
    ExpensesController& c = expenses();
    // The trend and the summary are both awaited, since either may arrive after the other.
    ASSERT_TRUE(spinUntil([&] { return !c.trendExpenses().isEmpty() && c.expenseSummary(); }, 10000)) << text(app.shownErrors());
    EXPECT_EQ(overview->pills()->selected(), "Monthly");
    for (const char* type : {"Weekly", "Yearly"}) {
        overview->pills()->pill(type)->click();
        // Trend data from the previous period could satisfy the first condition by itself, so the
        // selected type and the drawn heading, such as "Weekly Breakdown", must match as well.
        ASSERT_TRUE(spinUntil([&] {
            return !c.trendExpenses().isEmpty() && c.selectedChartType() == type &&
                   overview->text("expenseBreakdownHeading") == QString(type) + " Breakdown";
        }, 10000)) << type << text(app.shownErrors());
        EXPECT_EQ(overview->pills()->selected(), type);
        EXPECT_FALSE(overview->chart()->groups().isEmpty());
    }
    // These two checks describe the state left by the last pass of the loop, the yearly view, and
    // depend on "Yearly" coming last.
    EXPECT_EQ(overview->breakdownLabels().size(), 5);
    EXPECT_EQ(overview->text("expenseHeroPeriod"), "This Year");
    // The refused edit was the walk's only error.
    EXPECT_EQ(app.ui().count("error"), errors + 1) << text(app.shownErrors());
}
