/*
 * Drives the banking pages through the real window and waits on visible state between steps, since
 * the lists and pickers fill after the event loop has run. Each step feeds the next: the bank made
 * first is picked for the account, the account takes the credit, and that credit's balance is what
 * the export and the reconciliation are measured against. Dialogs are reached through the top
 * modal layer, while results are read from the one registered controller. The steps therefore
 * can't be reordered or run alone.
 */
#include "app/my_app.h"
#include "banking/controllers/banking_controller.h"
#include "banking/screens/bank_accounts_section.h"
#include "banking/screens/bank_transactions_section.h"
#include "banking/screens/banking_screen.h"
#include "banking/screens/banks_section.h"
#include "banking/screens/reconciliation_section.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/filter_dialog.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Turns Qt text into a std::string, which gtest can stream into a failure message.
std::string bankingText(const QString& s) { return s.toStdString(); }

// Gives null both when no dialog is open and when the top one holds another type. The same call
// can thus be polled for a form to appear and, after submit, for it to go away.
template <class T>
T* shownLayer(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<T*>(host->content()) : nullptr;
}

// Matches the whole text and returns false for a null box or a missing entry, leaving the
// selection alone.
bool chooseText(QComboBox* box, const QString& text)
{
    const int at = box ? box->findText(text) : -1;
    if (at < 0)
        return false;
    box->setCurrentIndex(at);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is raised by
    // hand for whatever listens to the picker.
    Q_EMIT box->activated(at);
    return true;
}

} // namespace

// The primary administrator creates a bank and an account, credits it, finds
// the row at the top of the ledger, exports the account's rows as CSV and
// reconciles the account, all through the window against the sandbox.
TEST(BankingE2e, BankAccountAdjustmentExportAndReconciliation)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << bankingText(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();

    // 1. Banks, from the side bar: create a bank.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/banking/banks"));
    EXPECT_EQ(router->currentLocation(), QString("/agent/financials/banking/banks"));
    BankingScreen* page = nullptr;
    // The section is told by its index: 0 transactions, 1 banks, 2 accounts, 3 reconciliation. The
    // screen is looked up again after each side bar click, so no step relies on the earlier screen
    // object outliving the route change.
    ASSERT_TRUE(spinUntil([&] { return (page = window->findChild<BankingScreen*>()) && page->currentIndex() == 1; }));
    auto& c = Registry::instance().find<BankingController>();
    ASSERT_TRUE(spinUntil([&] { return !c.banks().isEmpty(); }, 8000));
    page->banks()->page()->primaryButton()->click();
    FormDialog* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = shownLayer<FormDialog>(window)) != nullptr; }));
    // The spaces around the name are deliberate input: later steps look for exactly "Gulf African
    // Bank", which is found only if they were trimmed on the way.
    form->findChild<QLineEdit*>("bankNameField")->setText("  Gulf African Bank ");
    form->submit();
    // The form going away is the sign that the save went through; if it stays, the errors shown so
    // far explain the failure.
    ASSERT_TRUE(spinUntil([&] { return shownLayer<FormDialog>(window) == nullptr; }, 8000)) << bankingText(app.shownErrors());
    EXPECT_TRUE(app.ui().messages("success").contains("Bank created successfully"));

    // 2. Accounts: an account under the new bank.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/banking/accounts"));
    ASSERT_TRUE(spinUntil([&] { return (page = window->findChild<BankingScreen*>()) && page->currentIndex() == 2; }));
    page->accounts()->page()->primaryButton()->click();
    ASSERT_TRUE(spinUntil([&] { return (form = shownLayer<FormDialog>(window)) != nullptr; }));
    auto* banks = form->findChild<QComboBox*>("bankPicker");
    // The picker is filled asynchronously, so choosing before the new bank is listed would select
    // nothing.
    ASSERT_TRUE(spinUntil([&] { return banks->findText("Gulf African Bank") >= 0; }, 8000));
    chooseText(banks, "Gulf African Bank");
    form->findChild<QLineEdit*>("accountNameField")->setText("Gulf Rent Collections");
    form->findChild<QLineEdit*>("accountNumberField")->setText("7700112233");
    form->findChild<QComboBox*>("accountTypeField")->setCurrentIndex(0);
    form->submit();
    ASSERT_TRUE(spinUntil([&] { return shownLayer<FormDialog>(window) == nullptr; }, 8000)) << bankingText(app.shownErrors());
    EXPECT_TRUE(app.ui().messages("success").contains("Bank account created successfully"));

    // 3. Transactions: a credit adjustment heads the ledger with its running balance.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/banking/transactions"));
    ASSERT_TRUE(spinUntil([&] { return (page = window->findChild<BankingScreen*>()) && page->currentIndex() == 0; }));
    page->transactions()->page()->primaryButton()->click();
    ASSERT_TRUE(spinUntil([&] { return (form = shownLayer<FormDialog>(window)) != nullptr; }));
    banks = form->findChild<QComboBox*>("bankPicker");
    ASSERT_TRUE(spinUntil([&] { return banks->findText("Gulf African Bank") >= 0; }, 8000));
    chooseText(banks, "Gulf African Bank");
    auto* accounts = form->findChild<QComboBox*>("accountPicker");
    // The accounts depend on the bank chosen just above; both an entry and an enabled box are
    // needed before index 0 means anything.
    ASSERT_TRUE(spinUntil([&] { return accounts->count() > 0 && accounts->isEnabled(); }, 8000));
    accounts->setCurrentIndex(0);
    Q_EMIT accounts->activated(0);
    // The first type has to be the one that adds money, as the balance is expected to rise by the
    // amount.
    form->findChild<QComboBox*>("adjustmentType")->setCurrentIndex(0);
    form->findChild<QLineEdit*>("amountField")->setText("2500");
    form->findChild<QPlainTextEdit*>("descriptionField")->setPlainText("Opening deposit");
    form->submit();
    ASSERT_TRUE(spinUntil([&] { return shownLayer<FormDialog>(window) == nullptr; }, 8000)) << bankingText(app.shownErrors());
    // A closed form doesn't mean a reloaded ledger, so wait until the new account's row is first
    // before reading its figures.
    ASSERT_TRUE(spinUntil([&] {
        return !c.balances().isEmpty() && c.balances().first().accountName == QString("Gulf Rent Collections");
    }, 8000));
    // The account is new and has no other entry, so 0 + 2500 gives a running balance of 2500.
    EXPECT_EQ(c.balances().first().runningBalance, Money::fromWhole(2500));
    // Checks the text the table shows as well as the stored value: 2500 is displayed with the
    // currency, a thousands separator and two decimals.
    EXPECT_EQ(page->transactions()->model()->data(page->transactions()->model()->index(0, 5), Qt::DisplayRole).toString(),
              QString("KSh 2,500.00"));

    // 4. Filter by that account, then export the CSV to a folder of the test and read it.
    page->transactions()->page()->headerButton("filtersButton")->click();
    FilterDialog* filters = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (filters = shownLayer<FilterDialog>(window)) != nullptr; }));
    auto* filterBanks = filters->findChild<QComboBox*>("bankPicker");
    ASSERT_TRUE(spinUntil([&] { return filterBanks->findText("Gulf African Bank") >= 0; }, 8000));
    chooseText(filterBanks, "Gulf African Bank");
    auto* filterAccounts = filters->findChild<QComboBox*>("accountPicker");
    // Matched by part of the text, because the entry may hold more than the account's name;
    // chooseText would need the full text.
    ASSERT_TRUE(spinUntil([&] { return filterAccounts->findText("Gulf Rent Collections", Qt::MatchContains) >= 0; }, 8000));
    const int at = filterAccounts->findText("Gulf Rent Collections", Qt::MatchContains);
    filterAccounts->setCurrentIndex(at);
    Q_EMIT filterAccounts->activated(at);
    filters->applyButton()->click();
    // Both conditions matter: the filter may be set while the old rows are still in place, and the
    // count below must be of the filtered ones.
    ASSERT_TRUE(spinUntil([&] { return c.hasBalanceFilters() && !c.balanceList()->state()->isLoading(); }, 8000));
    EXPECT_EQ(c.balances().size(), 1);

    // A fresh folder makes the count of one CSV file below meaningful, and it is deleted when the
    // variable goes out of scope.
    QTemporaryDir folder;
    app.ui().saveFolder = folder.path();
    page->transactions()->page()->headerButton("downloadButton")->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = shownLayer<ExportFormatChooser>(window)) != nullptr; }));
    // The third format has to be CSV, as only *.csv files are looked for afterwards.
    chooser->formatBox()->setCurrentIndex(2);
    QPushButton* now = nullptr;
    for (auto* b : chooser->findChildren<QPushButton*>())
        if (b->text() == "Download Now")
            now = b;
    ASSERT_NE(now, nullptr);
    now->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Export downloaded successfully."); }, 8000))
        << bankingText(app.shownErrors());
    const QStringList files = QDir(folder.path()).entryList({"*.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile csv(folder.filePath(files.first()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Trimming drops the final line break, which would otherwise add an empty entry. What remains
    // is the header and the single adjustment, so two lines.
    const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith("Date,Description,Bank,Account"));
    EXPECT_TRUE(lines.last().contains("Opening deposit"));
    EXPECT_TRUE(lines.last().contains("Gulf Rent Collections"));

    // 5. Reconciliation: start one for the account and complete it.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/banking/reconciliation"));
    ASSERT_TRUE(spinUntil([&] { return (page = window->findChild<BankingScreen*>()) && page->currentIndex() == 3; }));
    page->reconciliation()->page()->primaryButton()->click();
    ASSERT_TRUE(spinUntil([&] { return (form = shownLayer<FormDialog>(window)) != nullptr; }));
    banks = form->findChild<QComboBox*>("bankPicker");
    ASSERT_TRUE(spinUntil([&] { return banks->findText("Gulf African Bank") >= 0; }, 8000));
    chooseText(banks, "Gulf African Bank");
    accounts = form->findChild<QComboBox*>("accountPicker");
    ASSERT_TRUE(spinUntil([&] { return accounts->count() > 0 && accounts->isEnabled(); }, 8000));
    accounts->setCurrentIndex(0);
    Q_EMIT accounts->activated(0);
    // If the form held several date fields, the last one found would be used.
    DateField* date = nullptr;
    for (DateField* d : form->findChildren<DateField*>())
        date = d;
    ASSERT_NE(date, nullptr);
    date->setDate(QDate::currentDate().addDays(-1));
    // The ledger stands at 2500, so a statement of 2600 leaves a difference of 2600 - 2500 = 100
    // to settle.
    form->findChild<QLineEdit*>("statementBalanceField")->setText("2600");
    form->submit();
    ASSERT_TRUE(spinUntil([&] { return shownLayer<FormDialog>(window) == nullptr; }, 8000)) << bankingText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] {
        return !c.reconciliations().isEmpty() && c.reconciliations().first().accountName == QString("Gulf Rent Collections");
    }, 8000));
    // Taken as a copy, because the list is loaded again on completion and the id is still needed
    // to recognise the record.
    const ReconciliationRecord opened = c.reconciliations().first();
    EXPECT_EQ(opened.difference, Money::fromWhole(100));
    EXPECT_EQ(opened.reconciliationStatus, QString("pending"));
    page->reconciliation()->model()->requestRowAction(0, "complete");
    ASSERT_TRUE(spinUntil([&] { return (form = shownLayer<FormDialog>(window)) != nullptr; }));
    // The adjustment equals the open difference: 2500 + 100 meets the statement's 2600.
    form->findChild<QLineEdit*>("adjustmentAmountField")->setText("100");
    form->submit();
    ASSERT_TRUE(spinUntil([&] { return shownLayer<FormDialog>(window) == nullptr; }, 8000)) << bankingText(app.shownErrors());
    // The id is compared too, so another completed reconciliation at the top can't satisfy the
    // wait.
    ASSERT_TRUE(spinUntil([&] {
        return !c.reconciliations().isEmpty() && c.reconciliations().first().id == opened.id &&
               c.reconciliations().first().reconciliationStatus == QString("completed");
    }, 8000));
    EXPECT_EQ(app.shownErrors(), QString());
}
