/*
 * Takes one administrator session through the cash ledger: filtering, a manual adjustment, a
 * transaction's linked bill and a PDF export. Actions go through widgets, their signals or the
 * router, and results are read from the page's controller once it is no longer busy. Values are
 * carried between steps: the filtered rows supply the transaction and bill ids opened later, and
 * the balance noted before the adjustment is the basis for checking it. Filters must be cleared
 * before that balance is read, so that the first row belongs to the whole ledger.
 */
#include "app/my_app.h"
#include "banking/controllers/cash_controller.h"
#include "banking/screens/cash_details_screen.h"
#include "banking/screens/cash_filters.h"
#include "banking/screens/cash_ledger_screen.h"
#include "billing/controllers/billing_controller.h"
#include "billing/screens/bill_details_screen.h"
#include "e2e/e2e_app.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/widgets/slide_up_panel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

std::string cashE2eText(const QString& s) { return s.toStdString(); }

// Null covers both no open dialog and a top dialog with other content, so it also serves to check
// that a form has closed.
template <class T>
T* cashLayer(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<T*>(host->content()) : nullptr;
}

} // namespace

// The primary administrator opens Cash Management from the side bar, filters
// by the demo tenant and a date range, records a cash-in adjustment, opens a
// transaction with a linked bill and follows "View Bill", then returns and
// exports the ledger as PDF.
TEST(CashE2e, LedgerFiltersAdjustmentDetailsAndExport)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << cashE2eText(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();

    // 1. From the side bar.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/cash"));
    EXPECT_EQ(router->currentLocation(), QString("/agent/financials/cash"));
    CashLedgerScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = window->findChild<CashLedgerScreen*>()) != nullptr; }));
    CashController* c = page->controller();
    ASSERT_TRUE(spinUntil([&] { return !c->transactions().isEmpty() && !c->ledger()->state()->isBusy(); }, 10000)) << cashE2eText(app.shownErrors());
    EXPECT_EQ(c->transactions().size(), 5);
    // With five rows a page, ten pages mean at least 46 transactions: nine full pages and one row
    // more.
    EXPECT_GE(c->ledger()->state()->totalPages(), 10);

    // 2. The demo tenant, picked in the search dialog, and a date range.
    CashFilterControls* controls = page->filterBar()->controls();
    controls->tenantField()->button()->click();
    SearchablePickList* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(window);
        // The picker is searched for at any depth below the host, and must have finished loading
        // its entries before they are read.
        return h && (picker = h->findChild<SearchablePickList*>()) && !picker->isLoading() && picker->list()->count() > 1;
    }, 10000));
    std::optional<SearchablePickList::Item> grace;
    for (const auto& item : picker->items())
        if (item.label == "Grace Achieng")
            grace = item;
    ASSERT_TRUE(grace.has_value());
    Q_EMIT picker->chosen(*grace);
    // The tenant filter is checked along with the busy flag, because the ledger could still look
    // idle from before the choice.
    ASSERT_TRUE(spinUntil([&] { return c->filters().tenantId.has_value() && !c->ledger()->state()->isBusy(); }, 8000));
    EXPECT_EQ(controls->tenantField()->text(), QString("Grace Achieng"));
    ASSERT_FALSE(c->transactions().isEmpty());
    for (const QJsonObject& row : c->transactions())
        EXPECT_EQ(row.value("tenant_first_name").toString(), QString("Grace"));
    // The two dates are reported by separate signals, start first. The wait below looks for the
    // end date, so it cannot finish after the start alone.
    Q_EMIT controls->startField()->dateEdited(QDate::currentDate().addDays(-130));
    Q_EMIT controls->endField()->dateEdited(QDate::currentDate());
    ASSERT_TRUE(spinUntil([&] { return c->filters().endDate.has_value() && !c->ledger()->state()->isBusy(); }, 8000));
    ASSERT_FALSE(c->transactions().isEmpty());
    EXPECT_TRUE(page->filterBar()->clearButton()->isVisible());

    // A linked bill of hers, for step 4.
    QString billed;
    QString billedBill;
    // Rows without a bill are skipped, and the test on billed keeps the first match. Both ids come
    // from one row, so step 4 can check that the transaction leads to this very bill.
    for (const QJsonObject& row : c->transactions())
        if (!row.value("bill_id").isNull() && billed.isEmpty()) {
            billed = json::str(row.value("id"));
            billedBill = json::str(row.value("bill_id"));
        }
    ASSERT_FALSE(billed.isEmpty());

    // 3. Back to the whole ledger and a cash-in adjustment: the top row carries the new balance.
    page->filterBar()->clearButton()->click();
    // The filters must be gone as well as the ledger idle; otherwise the first row could still be
    // one of the tenant's.
    ASSERT_TRUE(spinUntil([&] { return !c->ledger()->hasFilters() && !c->ledger()->state()->isBusy(); }, 8000));
    // The first row's balance stands for the ledger's balance before the adjustment, with -1 if it
    // cannot be read.
    const double before = json::number(c->transactions().first().value("balance_after")).value_or(-1);
    page->findChild<QPushButton*>("cashAdjustmentButton")->click();
    FormDialog* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = cashLayer<FormDialog>(window)) != nullptr; }));
    // The form shows the current balance once it has it; the currency prefix tells a loaded value
    // from an empty label.
    ASSERT_TRUE(spinUntil([&] { return form->findChild<QLabel*>("cashCurrentBalanceValue")->text().startsWith("KSh "); }, 8000));
    // The first type is the cash-in one: the balance is expected to rise by the amount, not fall.
    form->findChild<QComboBox*>("cashAdjustmentType")->setCurrentIndex(0);
    form->findChild<QLineEdit*>("cashAdjustmentAmount")->setText("2500");
    form->submit();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Cash adjustment recorded successfully."); }, 10000))
        << cashE2eText(app.shownErrors());
    // From here the checks do not wait, so the form must be closed and the ledger reloaded by the
    // time the success message is seen.
    EXPECT_EQ(cashLayer<FormDialog>(window), nullptr);
    const QJsonObject top = c->transactions().first();
    EXPECT_EQ(top.value("transaction_type").toString(), QString("adjustment"));
    // A balance of 10000 must become 12500, with half a cent allowed for floating point. Two
    // unreadable balances cannot pass either: -1 + 2500 is 2499, against a fallback of 0.
    EXPECT_NEAR(json::number(top.value("balance_after")).value_or(0), before + 2500, 0.005);
    // The table must show a readable label where the record holds the raw lower-case type.
    EXPECT_EQ(page->model()->index(0, 1).data().toString(), QString("Adjustment"));

    // 4. A transaction with a linked bill, and "View Bill".
    router->toNamed("/agent/financials/cash/" + billed);
    CashDetailsScreen* details = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The screen exists before its record has arrived, so the wait also asks for the state in
        // which the details are shown.
        return (details = window->findChild<CashDetailsScreen*>()) && details->shownState() == "details";
    }, 10000)) << cashE2eText(app.shownErrors());
    EXPECT_EQ(details->cashId(), billed);
    auto* viewBill = details->findChild<QPushButton*>("cashViewBillButton");
    ASSERT_NE(viewBill, nullptr);
    EXPECT_EQ(app.shownErrors(), QString());
    viewBill->click();
    // The address must end in the bill id taken from the same ledger row, which proves the button
    // follows the right link.
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == "/agent/billing/bills/" + billedBill; }));
    // The linked bill's own page loads it.
    BillDetailsScreen* bill = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (bill = window->findChild<BillDetailsScreen*>()) && bill->body() == DetailPageScaffold::Body::Record;
    }, 10000)) << cashE2eText(app.shownErrors());
    EXPECT_EQ(bill->billId(), billedBill);
    BillingController& billing = Registry::instance().find<BillingController>();
    // Fatal on failure, because the next line dereferences the selected bill.
    ASSERT_TRUE(billing.holdsBill(billedBill));
    EXPECT_TRUE(billing.selectedBill()->billCode.value_or(QString()).startsWith("BILL-"));
    EXPECT_EQ(app.shownErrors(), QString());

    // 5. Back to the ledger and a PDF export into a folder of the test.
    router->toNamed("/agent/financials/cash");
    // The pointer from step 1 is replaced, as the ledger screen may have been rebuilt while other
    // pages were shown.
    ASSERT_TRUE(spinUntil([&] { return (page = window->findChild<CashLedgerScreen*>()) != nullptr; }));
    // The folder is fresh and is removed with its contents when the test ends, so whatever it
    // holds comes from this export.
    QTemporaryDir folder;
    app.ui().saveFolder = folder.path();
    page->findChild<QToolButton*>("cashDownloadButton")->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = cashLayer<ExportFormatChooser>(window)) != nullptr; }));
    chooser->formatBox()->setCurrentIndex(1);
    QPushButton* now = nullptr;
    // The button is found by its caption; if none matches, the null check below fails before the
    // click.
    for (auto* b : chooser->findChildren<QPushButton*>())
        if (b->text() == "Download Now")
            now = b;
    ASSERT_NE(now, nullptr);
    now->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Export downloaded successfully."); }, 10000))
        << cashE2eText(app.shownErrors());
    // The success message must follow the writing of the file, as the folder is read at once
    // without a further wait.
    const QStringList files = QDir(folder.path()).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile pdf(folder.filePath(files.first()));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file opens with these five bytes, so this checks the content and not just the file's
    // extension.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_EQ(app.shownErrors(), QString());
}
