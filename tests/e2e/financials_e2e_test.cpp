/*
 * Drives the financial pages through the real application window, from sign-in to the widgets, and
 * compares what they show with the sandbox back end. Each test starts its own E2eApp, signs in,
 * sizes the window and enters by a side bar row, so nothing carries over from one test to the
 * next. Widgets are then looked up in the window, and their controllers tell when a load has
 * ended. Because pages and loads arrive through the event loop, nearly each action is followed by
 * a spinUntil wait before its result is read. Resizing from 1400 to 900 pixels switches the same
 * session from the wide layout to the narrow one.
 */
#include "app/my_app.h"
#include "e2e/e2e_app.h"
#include "financials/api/agent_dashboard_api_service.h"
#include "financials/controllers/financials_overview_controller.h"
#include "financials/models/financial_overview.h"
#include "financials/screens/financials.h"
#include "financials/screens/financials_overview_screen.h"
#include "financials/screens/financials_tabs.h"
#include "financials/screens/reconciled_payments_tab.h"
#include "financials/screens/view_payment_details_dialog.h"
#include "billing/controllers/billing_controller.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/unified_table_pagination.h"
#include "financials/screens/tenant_payments_screen.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Returns false when there is no side bar or no row with the given route, so a caller can assert
// on it. True means only that the row was clicked; the caller still has to wait for the route and
// the page.
bool financialsSideBarClick(QWidget* window, const QString& route)
{
    auto* bar = window->findChild<SideBar*>();
    if (!bar)
        return false;
    // The first pass opens the Financials group, and only when it is folded, so a group already
    // open is left as it is.
    for (SideBarItemRow* r : bar->rows())
        if (r->entry().route == QLatin1String("/agent/financials") && !r->isUnfolded())
            r->click();
    // The rows are asked for again because unfolding the group can add the row being looked for.
    // The function returns right after the click, without going on through a list that the click
    // may have changed.
    for (SideBarItemRow* r : bar->rows())
        if (r->entry().route == route) {
            r->click();
            return true;
        }
    return false;
}

} // namespace

// The primary administrator opens the financial overview from the side bar:
// its figures are the sandbox's for each period; on a narrow window the
// bottom bar leads to the tenant payments section.
TEST(FinancialsE2e, OverviewFiguresFollowThePeriodsAndTheBottomBarMovesOn)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    // The side bar belongs to the signed-in shell, which may come up after signIn has returned,
    // and the helper above does not wait for it.
    ASSERT_TRUE(spinUntil([&] { return window->findChild<SideBar*>() != nullptr; }));
    ASSERT_TRUE(financialsSideBarClick(window, "/agent/financials/overview"));
    RouterDelegate* router = RouterDelegate::root();
    // Unfolding the Financials entry may pass by the bare area route, which moves on to the overview.
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == QString("/agent/financials/overview"); }));
    QPointer<FinancialsOverviewScreen> page;
    // Each turn looks the page up again, as it may not exist yet or may be replaced while the
    // route settles. The tests run left to right, so the controller is touched only once the page
    // is there. Twelve trend points mark the first load as complete; not loading alone could also
    // hold before it began.
    ASSERT_TRUE(spinUntil([&] {
        page = window->findChild<FinancialsOverviewScreen*>();
        return page && page->controller() && !page->controller()->isLoading() && page->controller()->trendData().size() == 12;
    }, 10000)) << app.shownErrors().toStdString();
    auto& c = *page->controller();

    auto& api = Registry::instance().find<AgentDashboardApiService>();
    // One label does three jobs: it names the pill, it is the value the controller reports as its
    // period, and in lower case it is the service's argument. "Weekly" clicks the Weekly pill,
    // waits for selectedPeriod "Weekly" and requests "weekly".
    for (const char* period : {"Weekly", "Daily", "Yearly", "Monthly"}) {
        page = window->findChild<FinancialsOverviewScreen*>();
        ASSERT_TRUE(page);
        page->pill(period)->click();
        // Both conditions are needed: the period may change as soon as the pill is clicked, while
        // the figures still belong to the period before.
        ASSERT_TRUE(spinUntil([&] { return c.selectedPeriod() == period && !c.isLoading(); }, 10000)) << period;
        // The expected figures come from a request of the test's own to the same service, so no
        // amounts are fixed here. This holds as long as the sandbox answers the same request alike
        // both times.
        const FinancialOverview sandbox = FinancialOverview::fromJson(runTask(api.getFinancialOverview(QString(period).toLower())));
        EXPECT_EQ(c.totalCash(), sandbox.totalCash) << period;
        EXPECT_EQ(c.bankAccountsCount(), sandbox.bankAccountsCount) << period;
        EXPECT_EQ(c.periodExpenses(), sandbox.periodExpenses) << period;
        EXPECT_EQ(c.trendData(), sandbox.trendData) << period;
        // Keeps the comparisons above from passing on two empty overviews, where 0 would equal 0.
        EXPECT_GT(c.bankAccountsCount(), 0);
    }
    EXPECT_TRUE(app.shownErrors().isEmpty()) << app.shownErrors().toStdString();

    // At this width the tabs of the Financials host are expected to show, so the host is looked up
    // only after the resize and must have its tabs visible, not just exist.
    window->resize(900, 900);
    Financials* host = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        host = window->findChild<Financials*>();
        return host && host->tabs()->isVisible();
    }));
    // Tabs are addressed by position: 0 is the overview, which must be the checked one here, and 3
    // is tenant payments. Reordering the tabs means changing these numbers.
    EXPECT_TRUE(host->tabs()->button(0)->isChecked());
    host->tabs()->button(3)->click();
    // The location is read straight after the click, so the router has to move within the click
    // itself. The screen may be built later, hence the wait that follows.
    EXPECT_EQ(router->currentLocation(), QString("/agent/financials/tenant-payments"));
    TenantPaymentsScreen* payments = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (payments = window->findChild<TenantPaymentsScreen*>()) != nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return payments->titleBar()->isVisible(); }));
}

// The primary administrator opens Tenant Payments from the side bar, pages to
// page 2, filters by "Bank", opens a payment's details and downloads its
// receipt; on a narrow window the cards load the next page and the filters
// sheet clears every filter.
TEST(FinancialsE2e, TenantPaymentsPageFilterDetailsAndReceipt)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    window->resize(1400, 900);
    ASSERT_TRUE(spinUntil([&] { return window->findChild<SideBar*>() != nullptr; }));
    ASSERT_TRUE(financialsSideBarClick(window, "/agent/financials/tenant-payments"));
    RouterDelegate* router = RouterDelegate::root();
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == QString("/agent/financials/tenant-payments"); }));
    ReconciledPaymentsTab* tab = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tab = window->findChild<ReconciledPaymentsTab*>()) != nullptr; }));
    BillingController* c = tab->controller();
    // hasRequested rules out the moment before the first request, when nothing is loading either.
    // The rows must also have arrived, since the checks below read row 0.
    ASSERT_TRUE(spinUntil([&] { return c->payments()->state()->hasRequested() && !c->payments()->state()->isLoading() && !c->payments()->rows().isEmpty(); }, 10000))
        << app.shownErrors().toStdString();
    // A page holds five payments. At least three pages are required so that page 2 is not the last
    // one and must be full: 11 payments would make pages of 5, 5 and 1.
    ASSERT_EQ(tab->model()->rowCount(), 5);
    ASSERT_GE(c->payments()->state()->totalPages(), 3);
    EXPECT_TRUE(tab->scaffold()->table()->isVisible());

    // Page 2 through the pager.
    const QString firstOfPage1 = tab->model()->row(0).paymentReference.value_or(QString());
    QTest::mouseClick(tab->scaffold()->pager()->nextButton(), Qt::LeftButton);
    // Waits for the end of the load as well as the page number, so that the rows compared next
    // belong to page 2. A different first reference then shows that the rows really changed.
    ASSERT_TRUE(spinUntil([&] { return c->payments()->state()->page() == 2 && !c->payments()->state()->isLoading(); }, 10000));
    EXPECT_EQ(tab->model()->rowCount(), 5);
    EXPECT_NE(tab->model()->row(0).paymentReference.value_or(QString()), firstOfPage1);

    // "Bank" in the method drop-down: page 1 of bank payments only.
    QComboBox* method = tab->methodFilter();
    // findText gives -1 when the entry is missing, and the assertion stops the test before that
    // index is used.
    const int bank = method->findText("Bank");
    ASSERT_GE(bank, 0);
    method->setCurrentIndex(bank);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the test
    // emits it itself to stand for the user's choice.
    Q_EMIT method->activated(bank);
    // The drop-down shows "Bank" while the query carries "bank". The page must also fall back from
    // 2 to 1, because a page number of the unfiltered list means nothing in the filtered one.
    ASSERT_TRUE(spinUntil([&] { return c->payments()->query().method == QString("bank") && c->payments()->state()->page() == 1 && !c->payments()->state()->isLoading(); }, 10000));
    // Without at least one row the loop below would pass without checking anything.
    ASSERT_GT(tab->model()->rowCount(), 0);
    for (const PaymentListItem& p : tab->model()->rows())
        EXPECT_EQ(p.paymentMethod.value_or(QString()), QString("bank"));
    EXPECT_TRUE(tab->scaffold()->headerButton("clearFiltersButton")->isVisible());

    // The first row's details: Enter on the table opens them.
    const PaymentListItem shown = tab->model()->row(0);
    ListTableView* table = tab->scaffold()->table();
    // The Enter key goes to the table and acts on its current row, so focus and current index are
    // set before the key is sent.
    table->setFocus();
    table->setCurrentIndex(tab->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Return);
    ViewPaymentDetailsDialog* details = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (details = window->findChild<ViewPaymentDetailsDialog*>()) != nullptr; }));
    // Reads a line of the dialog by the object name of its row, then by the label inside it. A
    // missing row gives an empty string, so the comparison fails with a message instead of
    // reaching through a null pointer.
    auto value = [&](const char* row) {
        QWidget* r = details->findChild<QWidget*>(row);
        return r ? r->findChild<QLabel*>("rowValue")->text() : QString();
    };
    // A payment without a reference is expected to read "N/A" in the dialog, so the same fallback
    // is used for the expected value.
    EXPECT_EQ(value("referenceRow"), shown.paymentReference.value_or("N/A"));
    EXPECT_EQ(value("methodRow"), QString("Bank"));
    EXPECT_NE(details->findChild<QWidget*>("billDetailsSection"), nullptr);
    EXPECT_NE(details->findChild<QWidget*>("bankDetailsSection"), nullptr);
    details->findChild<QPushButton*>("closeButton")->click();
    // Waits until the dialog has left the widget tree, not merely been hidden, so that it is out
    // of the way for the steps that follow.
    ASSERT_TRUE(spinUntil([&] { return window->findChild<ViewPaymentDetailsDialog*>() == nullptr; }));

    // Its receipt, saved through the save dialog.
    QTemporaryDir folder;
    // The test's save dialog takes its folder from here. QTemporaryDir deletes the folder at the
    // end of the test, so no receipt is left behind.
    app.ui().saveFolder = folder.path();
    // The row action is emitted on the model directly, in place of a click on the row's button.
    // Row 0 is still the payment copied into shown, as nothing has reloaded the list since.
    Q_EMIT tab->model()->rowActionRequested(0, "receipt");
    QStringList files;
    // Lists the folder afresh on each turn and keeps the result in files, which the checks below
    // use once it is no longer empty.
    ASSERT_TRUE(spinUntil([&] { return !(files = QDir(folder.path()).entryList({"*.pdf"}, QDir::Files)).isEmpty(); }, 10000))
        << app.shownErrors().toStdString();
    QFile pdf(folder.filePath(files.first()));
    // The file name can appear before its content is written. More than five bytes must be there,
    // because the next check reads the five-byte PDF signature.
    ASSERT_TRUE(spinUntil([&] { return pdf.size() > 5; }));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // The file is named after the payment's id: for id 42 the name has to begin with
    // "payment-receipt-42".
    EXPECT_TRUE(files.first().startsWith("payment-receipt-" + QString::number(*shown.id))) << files.first().toStdString();

    // Narrow: the cards, the next page appended, and the filters sheet's "Clear All".
    window->resize(900, 900);
    // tab is the pointer taken before the resize, so the same widget is expected to change from
    // table to cards and to keep its filter and controller.
    ASSERT_TRUE(spinUntil([&] { return !tab->scaffold()->isWide() && tab->scaffold()->cards()->isVisible(); }));
    Financials* host = window->findChild<Financials*>();
    ASSERT_TRUE(host && spinUntil([&] { return host->tabs()->isVisible(); }));
    QToolButton* filters = tab->scaffold()->headerButton("filtersButton");
    ASSERT_TRUE(filters->isVisible());
    // The dot must show because the bank filter is still on. isVisibleTo asks about the dot
    // relative to its button only.
    EXPECT_TRUE(filters->findChild<QWidget*>("filtersDot")->isVisibleTo(filters));
    filters->click();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = tab->filtersSheet()) != nullptr && sheet->isVisible(); }));
    // The sheet has a method drop-down of its own, which must start from the choice made earlier
    // in the wide layout.
    EXPECT_EQ(sheet->findChild<QComboBox*>("methodFilter")->currentText(), QString("Bank"));
    sheet->findChild<QPushButton*>("filtersClearAll")->click();
    // Clearing empties the optional method, reloads the list and closes the sheet. All three must
    // have happened before the rows are counted.
    ASSERT_TRUE(spinUntil([&] {
        return !c->payments()->query().method && !c->payments()->state()->isLoading() && tab->filtersSheet() == nullptr;
    }, 10000));
    ASSERT_EQ(tab->model()->rowCount(), 5);
    // Stands for scrolling to the end of the cards. Unlike the pager, which replaced five rows
    // with five others, this appends: 5 rows become 10 while the page number goes from 1 to 2.
    Q_EMIT tab->scaffold()->loadMoreRequested();
    ASSERT_TRUE(spinUntil([&] { return tab->model()->rowCount() == 10 && !c->payments()->state()->isLoading(); }, 10000));
    EXPECT_EQ(c->payments()->state()->page(), 2);
    EXPECT_EQ(app.shownErrors(), QString());
}
