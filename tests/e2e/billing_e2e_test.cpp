/*
 * Drives one administrator session through the billing page, working on its widgets and reading
 * the results from BillingController. Data arrives asynchronously, so a step that triggers a load
 * is followed by a wait on the controller's state or on the dialog it opens. The stages build on
 * one another: the total noted under the "Overdue" filter is later compared with the exported
 * file, and the filter is reset before the new bill is looked for in the loaded rows.
 */
#include "app/my_app.h"
#include "billing/controllers/billing_controller.h"
#include "billing/screens/billing_overview_tab.h"
#include "billing/screens/billing_screen.h"
#include "billing/screens/bills_list_tab.h"
#include "e2e/e2e_app.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Gives null both when no dialog is open and when the top one holds something other than T.
// Waiting for non-null therefore means "opened", and waiting for null means "no longer on top".
template <class T>
T* billingLayer(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<T*>(host->content()) : nullptr;
}

bool billingChoose(QComboBox* box, int at)
{
    // Rejecting a negative index matters because findText answers -1 for a missing entry, and
    // setCurrentIndex(-1) would quietly clear the box.
    if (!box || at < 0 || at >= box->count())
        return false;
    box->setCurrentIndex(at);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so it is sent by hand to
    // reach slots that listen for it.
    Q_EMIT box->activated(at);
    return true;
}

} // namespace

// The administrator reads the overview for all time and this month, pages and
// filters the bills, exports the overdue ones as CSV and raises a water bill
// for Grace Achieng, all through the window against the sandbox.
TEST(BillingE2e, OverviewBillsExportAndManualBill)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    ASSERT_TRUE(spinUntil([&] { return window->findChild<SideBar*>() != nullptr; }));

    auto* bar = window->findChild<SideBar*>();
    // Stays false when no row has the route, so a missing menu entry fails here and not in a later
    // timeout.
    bool clicked = false;
    for (SideBarItemRow* r : bar->rows())
        if (r->entry().route == QLatin1String("/agent/billing")) {
            r->click();
            clicked = true;
        }
    ASSERT_TRUE(clicked);
    BillingScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = window->findChild<BillingScreen*>()) != nullptr; }));
    BillingController& c = Registry::instance().find<BillingController>();

    // Overview: all time, then this month.
    ASSERT_TRUE(spinUntil([&] { return c.billingOverview().has_value() && !c.isLoadingOverview(); }, 10000))
        << app.shownErrors().toStdString();
    // The baseline for the month's figure. A missing total counts as 0 and fails the lower bound
    // of 55.
    const qint64 allTime = c.billingOverview()->bills->totalBills.value_or(0);
    EXPECT_GE(allTime, 55);
    ASSERT_TRUE(billingChoose(page->overviewTab()->periodBox(), 1));
    // Asking for a strictly smaller total keeps the old all-time figures, which may still be held,
    // from ending the wait too soon.
    ASSERT_TRUE(spinUntil([&] {
        return !c.isLoadingOverview() && c.billingOverview()->bills->totalBills.value_or(0) < allTime;
    }, 10000));
    EXPECT_EQ(page->overviewTab()->cards().size(), 8);

    // Bills: page 2, then "Overdue".
    QToolButton* billsChip = page->tabs()->items().at(1);
    billsChip->click();
    ASSERT_TRUE(spinUntil([&] {
        // The page is looked up again on each try, so the pointer used afterwards is one found
        // after the click.
        page = window->findChild<BillingScreen*>();
        return page && page->content()->currentIndex() == 1 && !c.bills()->rows().isEmpty() && !c.bills()->state()->isLoading();
    }, 10000));
    BillsListTab* bills = page->billsTab();
    Q_EMIT bills->page()->pageRequested(2);
    ASSERT_TRUE(spinUntil([&] { return c.bills()->state()->page() == 2 && !c.bills()->state()->isLoading(); }, 10000));
    const int overdueAt = bills->filterBar()->findChild<QComboBox*>("billStatusBox")->findText("Overdue");
    ASSERT_TRUE(billingChoose(bills->filterBar()->findChild<QComboBox*>("billStatusBox"), overdueAt));
    // Choosing a status while on page 2 must lead back to page 1. The page number also tells the
    // filtered result from the earlier one.
    ASSERT_TRUE(spinUntil([&] { return c.bills()->state()->page() == 1 && !c.bills()->state()->isLoading() && !c.bills()->rows().isEmpty(); }, 10000));
    for (const BillListItem& b : c.bills()->rows())
        EXPECT_EQ(b.status, QString("overdue"));
    // This total spans the whole filtered list, not just the rows of the loaded page, so it can be
    // compared with the export.
    const int overdueTotal = c.bills()->state()->total();

    // Export every overdue bill as CSV.
    QTemporaryDir folder;
    app.ui().saveFolder = folder.path();
    bills->downloadButton()->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = billingLayer<ExportFormatChooser>(window)) != nullptr; }));
    chooser->formatBox()->setCurrentIndex(2);
    // The button is found by its caption. Without a match nothing is clicked and the wait for the
    // file fails.
    for (auto* b : chooser->findChildren<QPushButton*>())
        if (b->text() == "Download Now")
            b->click();
    ASSERT_TRUE(spinUntil([&] { return !QDir(folder.path()).entryList({"*.csv"}, QDir::Files).isEmpty(); }, 10000))
        << app.shownErrors().toStdString();
    QFile csv(folder.filePath(QDir(folder.path()).entryList({"*.csv"}, QDir::Files).first()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Trimming removes the closing line break, which would otherwise add an empty last element to
    // the split.
    const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split("\r\n");
    // One heading line plus one line per bill: 12 overdue bills must give 13 lines.
    EXPECT_EQ(lines.size(), overdueTotal + 1);

    // A water bill for Grace Achieng, found on page 1 afterwards.
    bills->resetButton()->click();
    // Checking the cleared status as well as the loading flag avoids passing before the reset has
    // taken effect.
    ASSERT_TRUE(spinUntil([&] { return !c.bills()->query().status && !c.bills()->state()->isLoading(); }, 10000));
    bills->findChild<QPushButton*>("billsAddBill")->click();
    FormDialog* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = billingLayer<FormDialog>(window)) != nullptr; }));
    // Grace from the tenant search dialog.
    auto* tenant = form->findChild<QPushButton*>("addBillTenant");
    ASSERT_NE(tenant, nullptr);
    // The form loads its tenants first; the field takes clicks once they are in.
    ASSERT_TRUE(spinUntil([&] { return tenant->isEnabled(); }, 10000));
    tenant->click();
    SearchablePickList* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(window);
        // The picker is searched for at any depth below the host, where billingLayer would look at
        // the content widget alone.
        return h && (picker = h->findChild<SearchablePickList*>()) && !picker->isLoading() && picker->items().size() > 1;
    }, 10000));
    std::optional<SearchablePickList::Item> grace;
    for (const auto& item : picker->items())
        if (item.label == "Grace Achieng")
            grace = item;
    ASSERT_TRUE(grace.has_value());
    Q_EMIT picker->chosen(*grace);
    // Comparing with the earlier pointer shows that the picker is gone and the same form, with its
    // state, is on top again.
    ASSERT_TRUE(spinUntil([&] { return billingLayer<FormDialog>(window) == form; }));
    auto* property = form->findChild<QComboBox*>("addBillProperty");
    // Two entries are needed before index 1 can be chosen.
    ASSERT_TRUE(spinUntil([&] { return property->count() >= 2 && property->isEnabled(); }, 10000));
    billingChoose(property, 1);
    auto* unit = form->findChild<QComboBox*>("addBillUnit");
    ASSERT_TRUE(spinUntil([&] { return unit->count() >= 2; }));
    billingChoose(unit, 1);
    // The bill type is left as the form presents it; the row check at the end expects that to be
    // water.
    form->findChild<QLineEdit*>("addBillAmount")->setText("1880");
    form->submit();
    ASSERT_TRUE(spinUntil([&] { return billingLayer<FormDialog>(window) == nullptr; }, 10000)) << app.shownErrors().toStdString();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Bill created successfully."); }, 10000));
    // The new row is recognised by type, amount and tenant together, not by position, and is
    // polled for because the list may reload after the message.
    ASSERT_TRUE(spinUntil([&] {
        for (const BillListItem& b : c.bills()->rows())
            if (b.billType == QString("water") && b.amount == Money::fromWhole(1880) && b.tenantName.value_or("").contains("Grace"))
                return true;
        return false;
    }, 10000));
}
