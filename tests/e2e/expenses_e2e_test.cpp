/*
 * Tests the general expenses list and the form that adds to it, once in a wide window and once in
 * a narrow one, each against a fresh sandbox. Both read the list through the shared
 * ExpensesController and wait until a condition holds and the list is idle before checking rows. A
 * new expense is confirmed by the list's total growing by one and by the first row. The paid one
 * is also checked against the bank balance the server holds, read before and after the submit.
 */
#include "app/my_app.h"
#include "e2e/e2e_app.h"
#include "expenses/controllers/expenses_controller.h"
#include "auth/controllers/auth_controller.h"
#include "expenses/screens/create_expense_dialog.h"
#include "expenses/screens/expense_form_parts.h"
#include "expenses/screens/expenses_screen.h"
#include "expenses/screens/general_expenses_tab.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/forms/bank_account_pickers.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

std::string expenseE2eText(const QString& s) { return s.toStdString(); }

// Gives the content of the topmost modal if it is a `T`, else null. The tests use it for forms and
// for the section drawer, and a null result after a submit is taken as the form having closed.
template <class T>
T* expenseLayer(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<T*>(host->content()) : nullptr;
}

// The current balance the sandbox holds for an account of a bank.
double sandboxBalance(E2eApp& app, qint64 bank, qint64 account)
{
    // Fetches the accounts from the server rather than from the form, so the figure does not
    // depend on what the app has cached. It needs a signed-in user for the token.
    const auto reply = app.sandbox().request("GET", QStringLiteral("/api/agent/banking/banks/%1/accounts?forDropdown=true").arg(bank),
                                             {}, app.auth().accessToken()->toUtf8());
    // An account that is not in the reply gives -1, which fails the caller's check that the
    // balance covers the expense.
    for (const QJsonValue& v : reply.body.value("data").toArray())
        if (v.toObject().value("id").toInteger() == account)
            return v.toObject().value("current_balance").toDouble();
    return -1;
}

} // namespace

// The primary administrator opens General Expenses from the side bar, pages
// to 2, filters by a category and "Unpaid", resets, and records an expense
// paid from a bank account: it heads page 1 and the account's balance fell.
TEST(ExpensesE2e, ListFiltersAndAnExpensePaidFromABank)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << expenseE2eText(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(1400, 900)), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();

    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/expenses/general"));
    ExpensesScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<ExpensesScreen>(window)) && page->generalTab(); }));
    auto& c = Registry::instance().find<ExpensesController>();
    ASSERT_TRUE(spinUntil([&] { return c.list()->rows().size() == 5 && !c.list()->state()->isBusy(); }, 10000)) << expenseE2eText(app.shownErrors());
    // With five rows a page, 13 pages mean at least 61 expenses: 12 full pages hold 60, and one
    // more starts the 13th.
    EXPECT_GE(c.list()->state()->totalPages(), 13);
    ListPageScaffold* list = page->generalTab()->scaffold();

    // Page 2 through the pager.
    ASSERT_TRUE(spinUntil([&] { return list->pager()->nextButton() && list->pager()->nextEnabled(); }));
    // Copied by value before the click, because the controller's rows are replaced when page 2
    // loads.
    const qint64 firstOnPage1 = *c.list()->rows().first().id;
    list->pager()->nextButton()->click();
    // The page number may change before the rows do, so the list must also be idle before its
    // first row is compared.
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->page() == 2 && !c.list()->state()->isBusy(); }, 8000));
    EXPECT_NE(c.list()->rows().first().id, firstOnPage1);

    // A category and "Unpaid", then "Reset".
    QWidget* bar = page->generalTab()->toolbar();
    auto* category = bar->findChild<QComboBox*>("expenseCategoryBox");
    auto* status = bar->findChild<QComboBox*>("expenseStatusBox");
    // The category box is filled by a load of its own, so a count above five serves as the sign
    // that the entries have arrived.
    ASSERT_TRUE(spinUntil([&] { return category->count() > 5; }));
    const int security = category->findText("Security Guards");
    ASSERT_GT(security, 0);
    category->setCurrentIndex(security);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so each
    // selection in these tests emits it by hand.
    Q_EMIT category->activated(security);
    ASSERT_TRUE(spinUntil([&] { return c.hasExpenseFilters() && !c.list()->state()->isBusy(); }, 8000));
    status->setCurrentIndex(status->findText("Unpaid"));
    Q_EMIT status->activated(status->findText("Unpaid"));
    // Two entries show that the status was added to the category filter and did not replace it.
    ASSERT_TRUE(spinUntil([&] { return c.expenseFilters().size() == 2 && !c.list()->state()->isBusy(); }, 8000));
    // The list stood on page 2 before filtering, so this shows that a filter takes it back to the
    // first page.
    EXPECT_EQ(c.list()->state()->page(), 1);
    for (const GeneralExpense& e : c.list()->rows()) {
        EXPECT_EQ(e.categoryName, QString("Security Guards"));
        EXPECT_FALSE(e.isPaid());
    }
    EXPECT_TRUE(list->filtersActive());
    page->generalTab()->resetButton()->click();
    // Waits for the filters to be gone and for a full page of five, since the rows of the filtered
    // list could otherwise be mistaken for the reset one.
    ASSERT_TRUE(spinUntil([&] { return !c.hasExpenseFilters() && !c.list()->state()->isBusy() && c.list()->rows().size() == 5; }, 8000));
    // Taken after the reset, so it counts the unfiltered list. A total from the filtered list
    // would make the later comparison with total + 1 meaningless.
    const int total = c.list()->state()->total();

    // "Add Expense": paid from Makao Homes Collections.
    list->primaryButton()->click();
    FormDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = expenseLayer<FormDialog>(window)) != nullptr; }));
    auto* form = dialog->findChild<CreateExpenseDialog*>();
    ASSERT_NE(form, nullptr);
    QComboBox* categories = form->categoryBox();
    const int painting = categories->findText("Painting");
    ASSERT_GE(painting, 0);
    categories->setCurrentIndex(painting);
    Q_EMIT categories->activated(painting);
    form->descriptionField()->setText("Repainting the gate - Kilimani Heights");
    form->amountField()->setText("12,750.50");
    form->paidBox()->setChecked(true);
    // The method is picked by position, not by its text, so this depends on the order of the
    // entries in the box.
    form->methodBox()->setCurrentIndex(1);
    Q_EMIT form->methodBox()->activated(1);
    QComboBox* banks = form->pickers()->banks();
    ASSERT_TRUE(spinUntil([&] { return banks->findText("Equity Bank Kenya") >= 0; }, 8000));
    Q_EMIT banks->activated(banks->findText("Equity Bank Kenya"));
    QComboBox* accounts = form->pickers()->accounts();
    int collections = -1;
    // The accounts are looked up after the bank has been activated and may arrive later. The
    // prefix is enough, as the entry's text continues after the dash.
    ASSERT_TRUE(spinUntil([&] {
        for (int i = 0; i < accounts->count(); ++i)
            if (accounts->itemText(i).startsWith("Makao Homes Collections - "))
                collections = i;
        return collections >= 0;
    }, 8000));
    accounts->setCurrentIndex(collections);
    Q_EMIT accounts->activated(collections);
    // The picker's ids are dereferenced, so this has to stay after both the bank and the account
    // have been chosen. They identify the account whose balance is read again after the submit.
    const qint64 bankId = *form->pickers()->bank(), accountId = *form->pickers()->account();
    const double before = sandboxBalance(app, bankId, accountId);
    // The balance must exceed the amount, or the form would have a shortfall to report and the
    // isShort check below could not hold.
    ASSERT_GT(before, 12750.5);
    EXPECT_TRUE(form->balanceBox()->isVisibleTo(dialog));
    EXPECT_FALSE(form->balanceBox()->isShort());
    dialog->submit();
    // The form closing is the sign that the submit went through; if it stays open, the failure
    // prints the error dialogs shown so far.
    ASSERT_TRUE(spinUntil([&] { return expenseLayer<FormDialog>(window) == nullptr; }, 10000)) << expenseE2eText(app.shownErrors());
    EXPECT_TRUE(app.ui().messages("success").contains("Expense created successfully"));
    // The list reloads after the form has closed, so the new total is awaited before the first row
    // is read.
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->total() == total + 1 && !c.list()->state()->isBusy(); }, 8000));
    EXPECT_EQ(c.list()->rows().first().description, QString("Repainting the gate - Kilimani Heights"));
    EXPECT_TRUE(c.list()->rows().first().isPaid());
    // For a balance of 50,000.00 before, 37,249.50 is expected after, within half a cent because
    // the values are doubles.
    EXPECT_NEAR(sandboxBalance(app, bankId, accountId), before - 12750.5, 0.005);
    EXPECT_EQ(router->currentLocation(), QString("/agent/financials/expenses/general"));
    EXPECT_EQ(app.shownErrors(), QString());
}

// At 800 px the page brings its bar: the section drawer moves between the
// tabs and the floating "+" opens the form as a page; an unpaid expense recorded there shows.
TEST(ExpensesE2e, NarrowWindowSectionsAndTheFloatingAdd)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << expenseE2eText(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(800, 900)), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();
    // Goes straight to the parent route, without the side bar, so that the section drawer is what
    // leads to the general tab.
    router->toNamed("/agent/financials/expenses");
    ExpensesScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<ExpensesScreen>(window)) != nullptr; }));
    EXPECT_TRUE(page->appBar()->isVisible());
    page->menuButton()->click();
    SlideUpPanel* drawer = nullptr;
    // The drawer can be the topmost modal before it has opened, so isOpen is checked too before
    // its button is pressed.
    ASSERT_TRUE(spinUntil([&] { return (drawer = expenseLayer<SlideUpPanel>(window)) != nullptr && drawer->isOpen(); }));
    drawer->findChild<QPushButton*>("expensesSection1")->click();
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == "/agent/financials/expenses/general"; }));
    // The page is looked up again after the route change, as the pointer from before may belong to
    // a page that is no longer the visible one.
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<ExpensesScreen>(window)) && page->generalTab(); }));
    auto& c = Registry::instance().find<ExpensesController>();
    ASSERT_TRUE(spinUntil([&] { return !c.list()->rows().isEmpty() && !c.list()->state()->isBusy(); }, 10000));
    // Read once the list is idle and before the form opens, as the base for the total + 1 check.
    const int total = c.list()->state()->total();

    QPushButton* add = page->generalTab()->scaffold()->floatingButton();
    ASSERT_TRUE(add->isVisible());
    add->click();
    FormDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = expenseLayer<FormDialog>(window)) != nullptr; }));
    // In the narrow window the same FormDialog class is used, but it must report that it is laid
    // out as a page.
    EXPECT_TRUE(dialog->isPage());
    auto* form = dialog->findChild<CreateExpenseDialog*>();
    // Any category will do for this expense, so one loaded entry is enough and the first is taken.
    ASSERT_TRUE(spinUntil([&] { return form->categoryBox()->count() > 0; }));
    form->categoryBox()->setCurrentIndex(0);
    Q_EMIT form->categoryBox()->activated(0);
    form->descriptionField()->setText("Unpaid water bowser - Westlands Court");
    form->amountField()->setText("6400");
    // The paid box is left alone, so no method or account has to be chosen, and the new row is
    // expected to be unpaid.
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return expenseLayer<FormDialog>(window) == nullptr; }, 10000)) << expenseE2eText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return c.list()->state()->total() == total + 1 && !c.list()->state()->isBusy(); }, 8000));
    EXPECT_EQ(c.list()->rows().first().description, QString("Unpaid water bowser - Westlands Court"));
    EXPECT_FALSE(c.list()->rows().first().isPaid());
    EXPECT_EQ(app.shownErrors(), QString());
}
