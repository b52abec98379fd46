/*
 * Drives the running application through its window, against a back end the test can pause. Each
 * test signs in, opens a route, waits until the page's controller has settled, works through a
 * dialog and then checks the outcome in the list on screen. The API services taken from the
 * registry serve as a second view of the same data: they pick the bill or tenant to work on, and
 * afterwards show what changed on the server. Answers arrive through the event loop, so a step
 * that depends on one is wrapped in spinUntil, and the values needed for a later comparison are
 * read before the dialog submits.
 */
#include "app/my_app.h"
#include "banking/api/agent_banking_api_service.h"
#include "lookups/api/lookups_api_service.h"
#include "ui/forms/bank_account_pickers.h"
#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "e2e/e2e_app.h"
#include "financials/controllers/unpaid_bills.h"
#include "financials/controllers/unreconciled_payments_controller.h"
#include "financials/screens/map_unmapped_payment_dialog.h"
#include "financials/screens/reconciled_payments_tab.h"
#include "financials/screens/record_tenant_payment_dialog.h"
#include "financials/screens/unreconciled_payments_tab.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/widgets/busy_button.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

// Signed in as the demo administrator: the unreconciled payments page through
// the window, an export as CSV, and one payment mapped to a tenant's partly
// paid bill, which then leaves the list and lowers the bill's balance.
TEST(UnreconciledPaymentsE2e, ExportsThenMapsAPaymentToAPartlyPaidBill)
{
    E2eApp app;
    // ASSERT leaves the test at once, which is needed here because without a started and signed-in
    // application every later step would fail for the wrong reason.
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    RouterDelegate::root()->toNamed("/agent/financials/tenant-payments/unreconciled");
    UnreconciledPaymentsTab* tab = nullptr;
    // The tab is looked up again on each pass, since findChild gives null until the route has
    // built the page. The row count is part of the condition, so the test goes on only with a full
    // first page of five.
    ASSERT_TRUE(spinUntil([&] {
        tab = window->findChild<UnreconciledPaymentsTab*>();
        return tab && tab->controller() && !tab->controller()->payments()->state()->isBusy() && tab->model()->rowCount() == 5;
    }, 15000)) << app.shownErrors().toStdString();
    UnreconciledPaymentsController* c = tab->controller();
    const int total = c->payments()->state()->total();
    EXPECT_GT(total, 5);
    // Whole-number division rounded up for pages of five: a total of 12 gives (12 + 4) / 5 = 3
    // pages, and a total of 10 gives 14 / 5 = 2.
    EXPECT_EQ(c->payments()->state()->totalPages(), (total + 4) / 5);

    // Page 2, then back.
    Q_EMIT tab->scaffold()->pageRequested(2);
    // Page number and idle state are asked for together, so the next page request does not start
    // while this one is still running.
    ASSERT_TRUE(spinUntil([&] { return c->payments()->state()->page() == 2 && !c->payments()->state()->isBusy(); }, 10000));
    Q_EMIT tab->scaffold()->pageRequested(1);
    ASSERT_TRUE(spinUntil([&] { return c->payments()->state()->page() == 1 && !c->payments()->state()->isBusy(); }, 10000));

    // The export as CSV, saved into a folder of the test's own.
    QTemporaryDir folder;
    // The folder has to be set before the export starts, because the file is written there.
    // QTemporaryDir removes it with its contents when the test ends.
    app.ui().saveFolder = folder.path();
    tab->scaffold()->headerButton("downloadButton")->click();
    ExportFormatChooser* chooser = nullptr;
    // The assignment inside the condition keeps the pointer for the lines below while the
    // comparison ends the wait.
    ASSERT_TRUE(spinUntil([&] { return (chooser = window->findChild<ExportFormatChooser*>()) != nullptr; }));
    // The format is found by its item data, not by its label, so a reworded label does not break
    // the test.
    chooser->formatBox()->setCurrentIndex(chooser->formatBox()->findData("csv"));
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Export downloaded successfully."); }, 15000))
        << app.shownErrors().toStdString();
    const QStringList files = QDir(folder.path()).entryList({"Unmapped_Payments_*.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile csv(QDir(folder.path()).filePath(files.first()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Trimming first drops the final line break, which would otherwise count as an extra empty
    // line. With 12 payments the split gives 13 lines, so the export covers all pages and not just
    // the five rows on screen. The count holds as long as no field contains a line break.
    const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    EXPECT_EQ(lines.size(), total + 1) << "a header and every unmapped payment";

    // A tenant with a partly paid bill, as the billing service sees it.
    auto& billing = Registry::instance().find<AgentBillingApiService>();
    BillFilters partly;
    partly.status = QStringLiteral("partially_paid");
    const BillListResponse found = runTask(billing.getBills(1, 1, partly));
    ASSERT_TRUE(found.data && found.data->data && !found.data->data->isEmpty());
    const BillListItem target = found.data->data->first();
    // Both ids are optional and are dereferenced further down, so the test stops here if either is
    // absent.
    ASSERT_TRUE(target.id && target.tenantId);
    // What is still owed, with an absent amount counted as zero: a bill of 1000 with 400 paid
    // leaves 600. It must be read before the mapping, as it is the figure the later balance is
    // compared with.
    const Money before = target.amount.value_or(Money()) - target.totalPaid.value_or(Money());

    // A copy, not a reference, because this row leaves the list once it is mapped and its id and
    // transaction code are needed after that. It is the same row 0 that the dialog is opened for.
    const UnmappedPayment payment = c->payments()->rows().first();
    tab->openMapDialog(0);
    MapUnmappedPaymentDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = window->findChild<MapUnmappedPaymentDialog*>()) != nullptr; }));
    // While her bills load (the back end holds its answer) nothing can be mapped: it would land as credit.
    app.sandbox().pause();
    // The back end is already paused when the tenant is chosen, so the bills are certain to be
    // still loading when the next lines look at the dialog.
    dialog->chooseTenant(*target.tenantId, target.tenantName.value_or("Tenant"));
    ASSERT_TRUE(dialog->unpaidBills()->isLoading());
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    // A disabled button ignores the click. Running the event loop for 50 ms gives a post that was
    // started all the same the time to show up as a busy dialog.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    spinFor(50);
    ASSERT_FALSE(dialog->isBusy()) << "a mapping went out before the bills were read";
    // Lets the held answer go; the wait for the bills would run out otherwise.
    app.sandbox().resume();
    ASSERT_TRUE(spinUntil([&] { return dialog->unpaidBills()->hasLoaded(); }, 10000)) << app.shownErrors().toStdString();
    // In this dialog the position in the bill list is also the position in the combo box, so 0 is
    // a valid hit and -1 means the bill was not offered.
    int index = -1;
    for (int i = 0; i < dialog->unpaidBills()->bills().size(); ++i)
        if (dialog->unpaidBills()->bills().at(i).id == target.id)
            index = i;
    ASSERT_GE(index, 0);
    dialog->billBox()->setCurrentIndex(index);
    ASSERT_TRUE(dialog->submitButton()->isEnabled());
    // While the mapping posts the dialog says so and no way out works.
    EXPECT_EQ(e2e::postHeldAndTryToLeave(app, dialog).toStdString(), "");
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Payment successfully mapped and posted!"); }, 15000))
        << app.shownErrors().toStdString();
    // The drop by one shows that the page reloaded its list after the mapping, without the test
    // asking for it.
    ASSERT_TRUE(spinUntil([&] { return c->payments()->state()->total() == total - 1 && !c->payments()->state()->isBusy(); }, 10000));
    // The total alone does not tell which payment went, so the id of the mapped one is looked for
    // among the rows.
    for (const UnmappedPayment& p : c->payments()->rows())
        EXPECT_NE(p.inboxPaymentId, payment.inboxPaymentId);

    // The bill's balance fell by the payment.
    BillFilters same;
    // The bill is looked up by tenant and no longer by status: a payment that settles it in full
    // would take it out of the partly paid ones.
    same.tenantId = QString::number(*target.tenantId);
    const BillListResponse after = runTask(billing.getBills(1, 100, same));
    ASSERT_TRUE(after.data && after.data->data);
    // Without this flag a bill absent from the answer would pass unnoticed, as the comparison
    // inside the loop would not run.
    bool seen = false;
    for (const BillListItem& b : *after.data->data)
        if (b.id == target.id) {
            seen = true;
            const Money now = b.amount.value_or(Money()) - b.totalPaid.value_or(Money());
            // Only the direction is checked, so the test does not depend on how the payment's size
            // compares with the balance.
            EXPECT_LT(now, before);
        }
    EXPECT_TRUE(seen);
    // The payment is among the reconciled ones.
    PaymentFilters byCode;
    byCode.search = payment.providerTransactionCode;
    // The provider's transaction code is carried over from the unmapped payment and serves to find
    // it again as a posted one.
    const PaymentListResponse listed = runTask(billing.getPayments(1, 10, byCode));
    ASSERT_TRUE(listed.data && listed.data->data);
    EXPECT_FALSE(listed.data->data->isEmpty());
}

// From "Record Tenant Payment": a cash payment against a tenant's unpaid bill,
// which then shows among the reconciled payments.
TEST(UnreconciledPaymentsE2e, RecordsACashPaymentAgainstABill)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    RouterDelegate::root()->toNamed("/agent/financials/tenant-payments");
    ReconciledPaymentsTab* tab = nullptr;
    // The number of rows is left open here, so the wait asks only that the tab has its controller
    // and that loading has ended.
    ASSERT_TRUE(spinUntil([&] {
        tab = window->findChild<ReconciledPaymentsTab*>();
        return tab && tab->controller() && !tab->controller()->payments()->state()->isLoading();
    }, 15000)) << app.shownErrors().toStdString();

    auto& billing = Registry::instance().find<AgentBillingApiService>();
    BillFilters pending;
    pending.status = QStringLiteral("pending");
    const BillListResponse found = runTask(billing.getBills(1, 1, pending));
    ASSERT_TRUE(found.data && found.data->data && !found.data->data->isEmpty());
    const BillListItem target = found.data->data->first();
    // The bill id checked here also protects the search at the end: two empty optionals compare
    // equal, so an empty id would match a payment without a bill.
    ASSERT_TRUE(target.id && target.tenantId);

    QPushButton* record = tab->scaffold()->primaryButton();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->text(), QString("Record Tenant Payment"));
    record->click();
    RecordTenantPaymentDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = window->findChild<RecordTenantPaymentDialog*>()) != nullptr; }));
    dialog->chooseTenant(*target.tenantId, target.tenantName.value_or("Tenant"));
    ASSERT_TRUE(spinUntil([&] { return dialog->unpaidBills()->hasLoaded(); }, 10000)) << app.shownErrors().toStdString();
    // The placeholder takes entry 0 of the combo box, so the bill at position 0 is entry 1. A
    // result of -1 means not found, and the check therefore asks for more than 0.
    int index = -1;
    for (int i = 0; i < dialog->unpaidBills()->bills().size(); ++i)
        if (dialog->unpaidBills()->bills().at(i).id == target.id)
            index = i + 1; // after "Please select a bill"
    ASSERT_GT(index, 0);
    dialog->billBox()->setCurrentIndex(index);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // signal is sent by hand for whatever listens to it.
    Q_EMIT dialog->billBox()->activated(index);
    // No amount is typed in this test: with a bill and the cash method chosen the dialog is
    // already ready to submit.
    dialog->chooseMethod("cash");
    ASSERT_TRUE(dialog->submitButton()->isEnabled());
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Payment recorded successfully"); }, 15000))
        << app.shownErrors().toStdString();
    ASSERT_TRUE(spinUntil([&] { return window->findChild<RecordTenantPaymentDialog*>() == nullptr; }));
    // The reconciled list holds the payment.
    ASSERT_TRUE(spinUntil([&] {
        if (tab->controller()->payments()->state()->isLoading())
            return false;
        // The bill and the method must both match, since the list may hold other payments.
        for (const PaymentListItem& p : tab->controller()->payments()->rows())
            if (p.billId == target.id && p.paymentMethod == QString("cash"))
                return true;
        return false;
    }, 15000)) << app.shownErrors().toStdString();
}

// From "Record Tenant Payment": a bank payment for a tenant without unpaid
// bills is kept as credit, shows among the reconciled payments and raises the
// receiving account's balance.
TEST(UnreconciledPaymentsE2e, RecordsABankPaymentAsCredit)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    RouterDelegate::root()->toNamed("/agent/financials/tenant-payments");
    ReconciledPaymentsTab* tab = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        tab = window->findChild<ReconciledPaymentsTab*>();
        return tab && tab->controller() && !tab->controller()->payments()->state()->isLoading();
    }, 15000)) << app.shownErrors().toStdString();

    tab->scaffold()->primaryButton()->click();
    RecordTenantPaymentDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = window->findChild<RecordTenantPaymentDialog*>()) != nullptr; }));

    // The first tenant of the light list whose bills are all settled.
    const QList<PaymentTenant> light = PaymentTenant::fromLightRows(runTask(LookupsApiService::registered().tenants()));
    ASSERT_FALSE(light.isEmpty());
    std::optional<PaymentTenant> chosen;
    // One dialog goes through the tenants in turn, and the loop stops with the chosen tenant still
    // selected in it. Each pass waits for loaded and no longer loading, because the credit
    // question below depends on this tenant's bills and not on those of the one before.
    for (const PaymentTenant& t : light) {
        dialog->chooseTenant(t.id, t.name);
        ASSERT_TRUE(spinUntil([&] { return dialog->unpaidBills()->hasLoaded() && !dialog->unpaidBills()->isLoading(); }, 10000))
            << app.shownErrors().toStdString();
        if (dialog->_willRecordAsCreditOnly()) {
            chosen = t;
            break;
        }
    }
    ASSERT_TRUE(chosen) << "a tenant without unpaid bills";
    ASSERT_TRUE(dialog->_canCapturePaymentDetails());

    dialog->chooseMethod("bank");
    BankAccountPickers* pickers = dialog->pickers();
    // Entry 0 is passed over when picking a bank or an account, so a count above 1 is what shows
    // there is something to choose.
    ASSERT_TRUE(spinUntil([&] { return !pickers->loadingBanks() && pickers->banks()->count() > 1; }, 10000))
        << app.shownErrors().toStdString();
    // The first bank that holds an account.
    for (int i = 1; i < pickers->banks()->count() && pickers->accounts()->count() <= 1; ++i) {
        // The loop ends once the account box has more than one entry, which leaves that bank
        // selected. If bank 1 has no account and bank 2 has one, it stops with bank 2 in place. As
        // with the bills, activated has to be emitted by hand.
        pickers->banks()->setCurrentIndex(i);
        Q_EMIT pickers->banks()->activated(i);
        // The loop condition reads the account count, which means nothing until this bank's
        // accounts have arrived.
        ASSERT_TRUE(spinUntil([&] { return !pickers->loadingAccounts(); }, 10000));
    }
    ASSERT_GT(pickers->accounts()->count(), 1);
    pickers->accounts()->setCurrentIndex(1);
    Q_EMIT pickers->accounts()->activated(1);
    ASSERT_TRUE(pickers->account() && pickers->bank());
    ASSERT_TRUE(dialog->currentBalance());
    // Balance, bank and account are copied now because the dialog and its pickers are gone by the
    // time the account is checked.
    const Money balanceBefore = *dialog->currentBalance();
    const qint64 bank = *pickers->bank();
    const qint64 account = *pickers->account();

    // The clock makes the reference differ between runs, so the search below finds this payment
    // and no older one. A time of 1700000012345 ms leaves 12345 and gives "FT12345CR"; the numbers
    // come round again after 100000000 ms, a little over a day.
    const QString reference = QStringLiteral("FT%1CR").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    dialog->amountField()->setText("2750.50");
    auto* referenceField = dialog->findChild<QLineEdit*>("referenceField");
    ASSERT_NE(referenceField, nullptr);
    referenceField->setText(reference);
    ASSERT_TRUE(dialog->submitButton()->isEnabled());
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Payment recorded successfully"); }, 15000))
        << app.shownErrors().toStdString();
    ASSERT_TRUE(spinUntil([&] { return window->findChild<RecordTenantPaymentDialog*>() == nullptr; }));

    // Among the reconciled payments, without a bill.
    ASSERT_TRUE(spinUntil([&] {
        if (tab->controller()->payments()->state()->isLoading())
            return false;
        // The reference alone identifies the row, and the return then tests its tenant, amount and
        // absent bill. A row with wrong values keeps the answer false until the wait runs out.
        for (const PaymentListItem& p : tab->controller()->payments()->rows())
            if (p.paymentReference == reference)
                return p.tenantId == chosen->id && !p.billId && p.amount == Money::parse("2750.50");
        return false;
    }, 15000)) << app.shownErrors().toStdString();

    // The receiving account holds the money.
    auto& banking = Registry::instance().find<AgentBankingApiService>();
    const QList<BankAccount> accounts = runTask(banking.getBankAccountsByBankId(bank, 100));
    bool seen = false;
    for (const BankAccount& a : accounts)
        if (a.id == account) {
            seen = true;
            // The exact sum is expected here: 10000.00 before the payment must read 12750.50 after
            // it.
            EXPECT_EQ(a.currentBalance.value_or(Money()), balanceBefore + Money::parse("2750.50"));
        }
    EXPECT_TRUE(seen);
}
