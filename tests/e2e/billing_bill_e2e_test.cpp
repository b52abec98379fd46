/*
 * Follows one bill through the billing pages and uses the controller's figures before and after
 * each change as the proof that it took effect. The bill is picked by its balance so that the
 * payment can't clear it, and the payment's reference then ties the bill's own payments to the
 * general payments list. Receipts are checked from the files written to a temporary folder, using
 * the names recorded when they were saved. Those recorded messages pile up over the run, so the
 * later steps count on the earlier ones having happened.
 */
#include "app/my_app.h"
#include "billing/controllers/billing_controller.h"
#include "billing/screens/bill_details_screen.h"
#include "ui/list/detail_page_scaffold.h"
#include "billing/screens/billing_automation_tab.h"
#include "billing/screens/billing_screen.h"
#include "billing/screens/bills_list_tab.h"
#include "billing/screens/payments_list_tab.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/list/delayed_search_field.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Converts Qt text for gtest's failure messages.
std::string billE2eText(const QString& s) { return s.toStdString(); }

// Returns the top dialog's form only if its object name fits, and null otherwise. That makes it
// usable both for waiting until a form opens and for checking that it has closed.
FormDialog* billE2eForm(QWidget* window, const char* name)
{
    ModalHost* host = ModalHost::topDialog(window);
    auto* form = host ? qobject_cast<FormDialog*>(host->content()) : nullptr;
    return form && form->objectName() == QLatin1String(name) ? form : nullptr;
}

// The save dialog is offered the base name; the file gets its extension.
QByteArray billE2eSaved(const QTemporaryDir& folder, const QString& name)
{
    // A file that can't be opened gives an empty array, so the caller's check of the first bytes
    // fails plainly.
    QFile f(QDir(folder.path()).filePath(name + ".pdf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The primary administrator opens one of Grace Achieng's bills from the bills
// list, records a bank payment into a seeded account, downloads the latest
// receipt and moves the due date; finds the payment on the payments list by
// its reference and downloads its receipt there; and runs the arrears scan.
TEST(BillingBillE2e, OneBillEndToEnd)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << billE2eText(app.startError());
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    QTemporaryDir folder;
    // Must be set before the first download, as the receipts are read back from this folder.
    app.ui().saveFolder = folder.path();
    RouterDelegate* router = RouterDelegate::root();
    ASSERT_TRUE(spinUntil([&] { return window->findChild<SideBar*>() != nullptr; }));

    // 1. Billing from the side bar, then the bills section.
    auto* bar = window->findChild<SideBar*>();
    // Several side bar rows could share the route; the flag makes sure that only the first one is
    // clicked.
    bool clicked = false;
    for (SideBarItemRow* r : bar->rows())
        if (r->entry().route == QLatin1String("/agent/billing") && !clicked) {
            r->click();
            clicked = true;
        }
    ASSERT_TRUE(clicked);
    BillingScreen* billing = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (billing = window->findChild<BillingScreen*>()) != nullptr; }));
    BillingController* c = billing->controller();
    billing->tabs()->findChild<QToolButton*>("billingTab1")->click();
    // The screen is searched again, since switching section may replace it, and the tab must be
    // visible as well as present.
    ASSERT_TRUE(spinUntil([&] { return (billing = window->findChild<BillingScreen*>()) && billing->billsTab()
                                       && billing->billsTab()->isVisible(); }, 8000));
    BillsListTab* bills = billing->billsTab();
    bills->searchField()->setText("Grace");
    // QLineEdit sends textEdited only for typing, not for setText, so the signal is raised to
    // start the search as a user would.
    Q_EMIT bills->searchField()->textEdited("Grace");
    int row = -1;
    ASSERT_TRUE(spinUntil([&] {
        if (c->bills()->state()->isLoading())
            return false;
        for (int i = 0; i < bills->model()->rowCount(); ++i) {
            const BillListItem& b = bills->model()->row(i);
            // More than 600 must be owed so that a payment of 500 leaves over 100 open. A bill
            // with no balance counts as zero and is passed over. The assignment in the return
            // keeps the row's index and yields true, as an index is never negative.
            if (b.tenantName == QString("Grace Achieng") && b.status == QString("issued") && b.outstandingBalance.value_or(Money()) > Money::fromWhole(600))
                return (row = i) >= 0;
        }
        return false;
    }, 10000)) << billE2eText(app.shownErrors());
    // Taken before the bill is opened, because the row's position may not hold once the list
    // changes.
    const QString billId = QString::number(*bills->model()->row(row).id);
    bills->model()->requestRowAction(row, "view");
    BillDetailsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The details screen exists before its bill has loaded; only the Record body shows that
        // the data is there.
        return (page = window->findChild<BillDetailsScreen*>()) && page->body() == DetailPageScaffold::Body::Record;
    }, 10000)) << billE2eText(app.shownErrors());
    EXPECT_EQ(router->currentLocation(), "/agent/billing/bills/" + billId);
    const Money before = c->selectedBill()->outstandingAmount.value_or(Money());

    // 2. A bank payment into a seeded account.
    page->openRecordPayment();
    FormDialog* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = billE2eForm(window, "RecordPaymentScreen")) != nullptr; }));
    EXPECT_FALSE(form->isFullScreen());
    auto* method = form->findChild<QComboBox*>("recordPaymentMethod");
    // Emits the signal with the index alone, so the form has to act on the index it is sent and
    // not on the box's current entry.
    method->activated(method->findData("bank"));
    auto* banks = form->findChild<QComboBox*>("recordPaymentBank");
    auto* accounts = form->findChild<QComboBox*>("recordPaymentAccount");
    ASSERT_TRUE(spinUntil([&] { return banks->count() > 0 && banks->isEnabled(); }, 8000)) << billE2eText(app.shownErrors());
    bool withAccount = false;
    // Some banks may have no account, so they are tried in turn until one offers an account to pay
    // into.
    for (int i = 0; i < banks->count() && !withAccount; ++i) {
        banks->activated(i);
        ASSERT_TRUE(spinUntil([&] { return accounts->isEnabled(); }, 8000));
        withAccount = accounts->count() > 0;
    }
    ASSERT_TRUE(withAccount);
    accounts->activated(0);
    form->findChild<QLineEdit*>("recordPaymentAmount")->setText("500");
    form->findChild<QLineEdit*>("recordPaymentReference")->setText("FT-E2E-7781");
    form->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Payment recorded successfully"); }, 10000))
        << billE2eText(app.shownErrors());
    // The success message may arrive before the bill is read again. Waiting for the new reference
    // to be first among the payments ensures that the balance below is the updated one.
    ASSERT_TRUE(spinUntil([&] {
        return c->holdsBill(billId) && !c->isLoadingBillDetails() && !c->billPayments().isEmpty()
               && c->billPayments().first().value("payment_reference").toString() == "FT-E2E-7781";
    }, 10000)) << billE2eText(app.shownErrors());
    // An exact difference: 800 owed before must read 300 now.
    EXPECT_EQ(c->selectedBill()->outstandingAmount.value_or(Money()), before - Money::fromWhole(500));
    EXPECT_EQ(billE2eForm(window, "RecordPaymentScreen"), nullptr);

    // 3. The latest receipt.
    runTask(page->downloadLatestReceipt());
    QStringList saved = app.ui().messages("save");
    ASSERT_EQ(saved.size(), 1) << billE2eText(app.shownErrors());
    // Every PDF file starts with this marker, so an error page or an empty file would not pass.
    EXPECT_TRUE(billE2eSaved(folder, saved[0]).startsWith("%PDF-"));

    // 4. A new due date.
    fireAndForget(page->editBill(), "e2e");
    ASSERT_TRUE(spinUntil([&] { return (form = billE2eForm(window, "EditBillScreen")) != nullptr; }));
    const QDate due = QDate::currentDate().addDays(20);
    form->findChild<DateTextField*>()->setDate(due);
    form->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Bill updated successfully"); }, 10000))
        << billE2eText(app.shownErrors());
    // The due date is optional and is dereferenced next, so it has to be present in the bill held
    // by then.
    ASSERT_TRUE(spinUntil([&] { return c->holdsBill(billId) && c->selectedBill()->dueDate; }, 8000));
    EXPECT_EQ(c->selectedBill()->dueDate->at.date(), due);

    // 5. The payments list: found by its reference, and its receipt.
    router->toNamed("/agent/billing/payments");
    PaymentsListTab* payments = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        auto* screen = window->findChild<BillingScreen*>();
        return screen && (payments = screen->findChild<PaymentsListTab*>()) && payments->isVisible();
    }, 8000));
    payments->searchField()->setText("FT-E2E-7781");
    // One row alone could be chance, so the reference is checked too; the count comes first, which
    // keeps row 0 from being read on an empty list.
    ASSERT_TRUE(spinUntil([&] {
        return !c->payments()->state()->isLoading() && payments->model()->rowCount() == 1
               && payments->model()->row(0).paymentReference == QString("FT-E2E-7781");
    }, 10000)) << billE2eText(app.shownErrors());
    payments->model()->requestRowAction(0, "receipt");
    // Two saves in all, as the receipt from step 3 is still on record; the new one is therefore
    // saved[1].
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("save").size() == 2; }, 10000)) << billE2eText(app.shownErrors());
    saved = app.ui().messages("save");
    // The payment's id in the file name shows that the receipt belongs to this row.
    EXPECT_TRUE(saved[1].startsWith("payment-receipt-" + QString::number(*payments->model()->row(0).id) + "-"));
    EXPECT_TRUE(billE2eSaved(folder, saved[1]).startsWith("%PDF-"));

    // 6. Automation: the arrears scan with a threshold of 0 moves the overview's overdue count.
    runTask(c->fetchBillingOverview(true));
    ASSERT_TRUE(c->billingOverview() && c->billingOverview()->overdue);
    const qint64 overdueBefore = c->billingOverview()->overdue->count.value_or(0);
    router->toNamed("/agent/billing/automation");
    BillingAutomationTab* automation = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        auto* screen = window->findChild<BillingScreen*>();
        return screen && (automation = screen->findChild<BillingAutomationTab*>()) && automation->isVisible()
               && automation->schedulesPage()->body() == ListPageScaffold::Body::Rows;
    }, 8000)) << billE2eText(app.shownErrors());
    // The second trigger card has to be the arrears scan, which the dialog's name confirms.
    automation->triggerCards().at(1)->click();
    ASSERT_TRUE(spinUntil([&] { return (form = billE2eForm(window, "arrearsScanDialog")) != nullptr; }));
    form->findChild<QLineEdit*>("thresholdDays")->setText("0");
    form->submitButton()->click();
    // The count must really grow, so the sandbox needs at least one bill that a threshold of 0
    // days newly turns overdue.
    ASSERT_TRUE(spinUntil([&] {
        return !c->isRunningArrearsScan() && c->billingOverview() && c->billingOverview()->overdue
               && c->billingOverview()->overdue->count.value_or(0) > overdueBefore;
    }, 10000)) << billE2eText(app.shownErrors());
}
