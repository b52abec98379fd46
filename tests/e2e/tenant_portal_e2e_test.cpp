/*
 * Drives the tenant's pages of the running application through their widgets and compares what
 * they show with answers read straight from the sandbox. Both tests open the shell as the tenant
 * at 1280 by 800 and reuse the session's access token for their direct requests, so page and check
 * read the same account. Loading, navigation and dialogs finish through the event loop, so actions
 * are followed by a spinUntil on the state they should produce. The billing test is one long
 * session whose download folder and window size carry over, so its sections can't be reordered
 * freely.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "tenant_portal/controllers/tenant_dashboard_controller.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "tenant_portal/screens/tenant_billing_dialogs.h"
#include "tenant_portal/screens/tenant_billing_section_screen.h"
#include "tenant_portal/screens/tenant_dashboard.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/animated_counter.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <cmath>

using e2e::E2eApp;

namespace {

// GoogleTest messages go through a standard stream, which has no operator for QString, so failure
// texts are converted to std::string first.
std::string tpText(const QString& s) { return s.toStdString(); }

// Waits for the counter to stop running before reading it, because its text in mid-run is an
// intermediate figure. A missing counter gives a marker text, so the caller's comparison fails
// with something readable instead of a null dereference.
QString tpCounted(QWidget* page, const QString& name)
{
    auto* counter = page->findChild<AnimatedCounter*>(name);
    if (!counter)
        return QStringLiteral("<none>");
    spinUntil([&] { return !counter->isRunning(); }, 8000);
    return counter->text();
}

// The billing page the window shows for `section`, once its first load has landed.
TenantBillingSectionScreen* tpBillingPage(QWidget* window, TenantBillingSection section)
{
    TenantBillingSectionScreen* page = nullptr;
    spinUntil([&] {
        // Cleared on each poll, so a page matched earlier but hidden or replaced since then is not
        // the one returned.
        page = nullptr;
        for (auto* p : window->findChildren<TenantBillingSectionScreen*>())
            if (p->isVisibleTo(window) && p->section() == section)
                page = p;
        // A list that has not asked for anything yet is not loading either, so hasRequested is
        // what tells a finished first load from one that has not begun.
        return page && page->controller()->list(section)->state()->hasRequested() &&
               !page->controller()->list(section)->state()->isLoading();
    }, 10000);
    // After a timeout this is what the last poll found, which is null when no page for the section
    // was visible; callers assert on that before using it.
    return page;
}

// Finds a T in the topmost dialog, either as its content or somewhere below its host. Null means
// that no dialog is open or that the front one holds no T, so the tests poll for non-null to see a
// dialog arrive and for null to see it go.
template <class T>
T* tpLayer(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    if (!h)
        return nullptr;
    if (auto* t = qobject_cast<T*>(h->content()))
        return t;
    return h->findChild<T*>();
}

} // namespace

// Grace signs in, lands on her dashboard with the sandbox's own figures, and
// the leases card takes her to her property files and back.
TEST(TenantPortalE2e, TheTenantLandsOnHerDashboardWithTheSandboxFigures)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << tpText(app.startError());
    ASSERT_EQ(app.openShell(e2e::tenant(), QSize(1280, 800)), QString());
    QWidget* window = app.app().window();
    TenantDashboard* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<TenantDashboard>(window)) != nullptr; }, 8000))
        << tpText(app.shownRoutes());
    // The page can be on screen before its data has arrived, so the value and the end of loading
    // are both awaited before any counter is read.
    ASSERT_TRUE(spinUntil([&] { return page->controller()->dashboard().has_value() && !page->controller()->isLoading(); }, 8000))
        << tpText(app.shownErrors());

    const QByteArray token = app.auth().accessToken().value_or(QString()).toUtf8();
    const auto answer = app.sandbox().request("GET", QStringLiteral("/api/tenant/dashboard"), {}, token);
    ASSERT_EQ(answer.status, 200);
    const QJsonObject data = answer.body.value("data").toObject();
    const QJsonObject summary = data.value("summary").toObject();
    const double balance = summary.value("current_balance").toDouble();
    // The amount is formatted without its sign, which is put back by hand after the currency
    // prefix. Rounding is to whole units, halves away from zero, with en_US grouping: a balance of
    // -1234.5 is expected as "KSh -1,235".
    EXPECT_EQ(tpCounted(page, "currentBalanceCounter"),
              QStringLiteral("KSh ") + (balance < 0 ? QStringLiteral("-") : QString()) +
                  QLocale(QStringLiteral("en_US")).toString(double(std::llround(std::abs(balance))), 'f', 0));
    EXPECT_EQ(tpCounted(page, "upcomingBillsCounter"), QString::number(summary.value("upcoming_bills_count").toInt()));
    EXPECT_EQ(tpCounted(page, "activeLeasesCounter"), QString::number(summary.value("active_leases_count").toInt()));
    EXPECT_EQ(tpCounted(page, "openMaintenanceCounter"), QString::number(summary.value("open_maintenance_requests").toInt()));
    // The dashboard lists at most five bills: 8 in the answer give 5 rows, 3 give 3. The type is
    // spelled out for std::min because the literal 5 is an int and the array's size is not.
    EXPECT_EQ(page->findChildren<QWidget*>("billRow").size(), std::min<qsizetype>(5, data.value("upcoming_bills").toArray().size()));
    // Gathered into a list so that a failure prints the names that were found, not just a bare
    // false.
    QStringList properties;
    for (QLabel* l : page->findChildren<QLabel*>("leaseProperty"))
        properties << l->text();
    EXPECT_TRUE(properties.contains("Westlands Court")) << tpText(properties.join(", "));
    EXPECT_TRUE(app.shownErrors().isEmpty()) << tpText(app.shownErrors());

    auto* files = page->findChild<QToolButton*>("viewPropertyFilesButton");
    ASSERT_NE(files, nullptr);
    // Qt ignores click() on a disabled button, so without this check a disabled card would only
    // show up as a timeout on the route.
    ASSERT_TRUE(files->isEnabled());
    files->click();
    ASSERT_TRUE(spinUntil([&] { return app.app().router()->currentLocation() == "/tenant/property-files"; }));
    app.app().router()->back();
    EXPECT_TRUE(spinUntil([&] { return e2e::shownPage<TenantDashboard>(window) != nullptr; }));
}

// Grace walks her billing page: the bills paged and resized, the statement
// filtered by entry type and dates and saved as CSV, a payment's details and
// its receipt, both files under the names the sandbox gives them.
TEST(TenantPortalE2e, TheTenantPagesFiltersAndDownloadsHerBilling)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << tpText(app.startError());
    ASSERT_EQ(app.openShell(e2e::tenant(), QSize(1280, 800)), QString());
    QWidget* window = app.app().window();
    ASSERT_TRUE(spinUntil([&] { return e2e::shownPage<TenantDashboard>(window) != nullptr; }, 8000));
    const QByteArray token = app.auth().accessToken().value_or(QString()).toUtf8();

    // Bills: page 2, then ten a page.
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/bills"));
    TenantBillingSectionScreen* bills = tpBillingPage(window, TenantBillingSection::bills);
    ASSERT_NE(bills, nullptr) << tpText(app.shownRoutes());
    const auto first = app.sandbox().request("GET", QStringLiteral("/api/tenant/billing/bills?page=1&limit=5"), {}, token);
    const int total = first.body.value("data").toObject().value("pagination").toObject().value("total").toInt();
    // More than ten bills are needed twice: for a second page at five a page, and for a full page
    // of 10 rows once the size is raised to ten.
    ASSERT_GT(total, 10);
    EXPECT_EQ(bills->findChild<PlainLabel*>("tenantBillingTitleText")->text(), QStringLiteral("Bills (%1)").arg(total));
    TenantBillingController* c = bills->controller();
    const PagedListState* billsState = c->list(TenantBillingSection::bills)->state();
    UnifiedTablePagination* pager = bills->scaffold()->pager();
    QAbstractButton* next = nullptr;
    // Looked up again in each poll, because the button may be missing or disabled while the list
    // settles, and a click on it would then do nothing.
    ASSERT_TRUE(spinUntil([&] { return (next = pager->findChild<QAbstractButton*>("nextPage")) && next->isEnabled(); }));
    next->click();
    // The page number could change before the new rows arrive, so the end of loading is awaited
    // with it.
    ASSERT_TRUE(spinUntil([&] { return billsState->page() == 2 && !billsState->isLoading(); }, 10000));
    const QJsonArray page2 = app.sandbox()
                                 .request("GET", QStringLiteral("/api/tenant/billing/bills?page=2&limit=5"), {}, token)
                                 .body.value("data").toObject().value("data").toArray();
    ASSERT_EQ(bills->model()->rowCount(), page2.size());
    // With more than ten bills, pages 1 and 2 both hold five rows, so the count alone can't tell
    // them apart; the first bill's code can.
    EXPECT_EQ(bills->model()->row(0).value("bill_code"), page2.at(0).toObject().value("bill_code"));
    QComboBox* size = pager->findChild<QComboBox*>("pageSizeBox");
    ASSERT_NE(size, nullptr);
    const int ten = size->findData(10);
    ASSERT_GE(ten, 0);
    // Qt sends activated only for a user's choice, not for a change made from code, so the signal
    // is emitted by hand.
    Q_EMIT size->activated(ten);
    // A new size is expected to return to page 1. Staying on page 2 would jump from bills 6 to 10
    // to bills 11 to 20.
    ASSERT_TRUE(spinUntil([&] { return billsState->pageSize() == 10 && billsState->page() == 1 && !billsState->isLoading(); }, 10000));
    EXPECT_EQ(bills->model()->rowCount(), 10);

    // Account: payments within the dates chosen.
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/account"));
    TenantBillingSectionScreen* account = tpBillingPage(window, TenantBillingSection::account);
    ASSERT_NE(account, nullptr);
    // Each page holds the controller it shows.
    c = account->controller();
    const TenantBillingList* statement = c->list(TenantBillingSection::account);
    // The type box offers the kinds its rows show: ten a page reach past her newest charges to a payment.
    ASSERT_TRUE(spinUntil([&] { return !statement->state()->isLoading() && !statement->rows().isEmpty(); }, 10000));
    QComboBox* accountSize = account->scaffold()->pager()->findChild<QComboBox*>("pageSizeBox");
    ASSERT_NE(accountSize, nullptr);
    const int accountTen = accountSize->findData(10);
    ASSERT_GE(accountTen, 0);
    Q_EMIT accountSize->activated(accountTen);
    ASSERT_TRUE(spinUntil([&] {
        const PagedListState* s = statement->state();
        return s->pageSize() == 10 && s->page() == 1 && !s->isLoading();
    }, 10000));
    auto* types = account->findChild<QComboBox*>("accountEntryType");
    // findData gives -1 for a kind that is not offered, and a match at the first position would
    // not count either. The box is polled because its kinds follow the loaded rows.
    ASSERT_TRUE(spinUntil([&] { return types->findData("payment") > 0; }, 10000));
    const int payment = types->findData("payment");
    // Moving the index updates the box but does not send activated, so the next line supplies the
    // signal a user's pick would send.
    types->setCurrentIndex(payment);
    Q_EMIT types->activated(payment);
    const QString from = QDate::currentDate().addYears(-1).toString("yyyy-MM-dd");
    // Ending tomorrow keeps entries dated today inside the range, whether or not the upper bound
    // is inclusive.
    const QString to = QDate::currentDate().addDays(1).toString("yyyy-MM-dd");
    auto* start = account->findChild<DateTextField*>("accountStartDate");
    auto* end = account->findChild<DateTextField*>("accountEndDate");
    start->setText(from);
    Q_EMIT start->dateEdited(QDate::fromString(from, "yyyy-MM-dd"));
    end->setText(to);
    Q_EMIT end->dateEdited(QDate::fromString(to, "yyyy-MM-dd"));
    account->findChild<QPushButton*>("accountApplyButton")->click();
    // Just after the click the loading flag may still be false from the previous load, so the
    // controller's entry type is awaited too.
    ASSERT_TRUE(spinUntil([&] { return c->accountEntryTypeText() == "payment" && !statement->state()->isLoading(); }, 10000));
    // The loop below would pass over an empty list without checking anything, so rows are required
    // first.
    ASSERT_FALSE(statement->rows().isEmpty());
    for (const QJsonObject& e : statement->rows()) {
        EXPECT_EQ(e.value("entry_type").toString(), "payment");
        // Dates written year first with fixed widths sort correctly as plain strings, and left(10)
        // cuts off the time. The day of slack tolerates a date shifted by the time zone: with a
        // start on the 10th, an entry of the 9th passes and one of the 8th fails.
        EXPECT_GE(e.value("created_at").toString().left(10), QDate::fromString(from, "yyyy-MM-dd").addDays(-1).toString("yyyy-MM-dd"));
    }
    EXPECT_EQ(types->count(), 2);

    // The statement as CSV, under the sandbox's name.
    QTemporaryDir folder;
    // Both downloads in this test land in this temporary folder, which is removed when the test
    // ends. They are told apart by extension, csv for the statement and pdf for the receipt.
    app.ui().saveFolder = folder.path();
    account->findChild<QPushButton*>("accountDownloadButton")->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = tpLayer<ExportFormatChooser>(window)) != nullptr; }));
    // The format is picked by position, and the wait below expects a csv file from it, so
    // reordering the chooser's entries would break this step.
    chooser->formatBox()->setCurrentIndex(2);
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    ASSERT_TRUE(spinUntil([&] { return !QDir(folder.path()).entryList({"*.csv"}, QDir::Files).isEmpty(); }, 10000))
        << tpText(app.shownErrors());
    const QString csv = QDir(folder.path()).entryList({"*.csv"}, QDir::Files).first();
    EXPECT_TRUE(csv.startsWith("account-statement-TNT-0042-")) << tpText(csv);

    // Payments: the first payment's details, then its receipt.
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/payments"));
    TenantBillingSectionScreen* payments = tpBillingPage(window, TenantBillingSection::payments);
    ASSERT_NE(payments, nullptr);
    ASSERT_GT(payments->model()->rowCount(), 0);
    // Copied now because the receipt's file name is compared with this row's values further down,
    // after the details dialog has come and gone.
    const QJsonObject paid = payments->model()->row(0);
    QAbstractButton* view = nullptr;
    // Row buttons are found by an object name made of list, row and action. They are polled for
    // because they can appear later than the model's rows.
    ASSERT_TRUE(spinUntil([&] { return (view = payments->findChild<QAbstractButton*>("tenant-payments-row0_view")) != nullptr; }));
    view->click();
    TenantBillingDetailsDialog* details = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (details = tpLayer<TenantBillingDetailsDialog>(window)) != nullptr; }));
    EXPECT_NE(details->findChild<QWidget*>("chip_Reference"), nullptr);
    details->findChild<QAbstractButton*>("detailsCloseButton")->click();
    // Waiting until it is gone keeps the later polls for the same dialog type from picking up this
    // one while it closes.
    ASSERT_TRUE(spinUntil([&] { return tpLayer<TenantBillingDetailsDialog>(window) == nullptr; }));
    auto* receipt = payments->findChild<QAbstractButton*>("tenant-payments-row0_receipt");
    ASSERT_NE(receipt, nullptr);
    receipt->click();
    ASSERT_TRUE(spinUntil([&] { return !QDir(folder.path()).entryList({"*.pdf"}, QDir::Files).isEmpty(); }, 10000))
        << tpText(app.shownErrors());
    const QString pdf = QDir(folder.path()).entryList({"*.pdf"}, QDir::Files).first();
    // The argument of the outer toString is a default, so a payment whose reference is not a
    // string falls back to its code.
    const QString reference = paid.value("payment_reference").toString(paid.value("payment_code").toString());
    // Each run of other characters becomes a single underscore, so a reference "QX 12/7" gives
    // "receipt-QX_12_7". The temporary copy is needed because replace edits in place and reference
    // is const.
    EXPECT_TRUE(pdf.startsWith("receipt-" + QString(reference).replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_")))
        << tpText(pdf);

    // A statement entry's and a lease's details.
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/account"));
    // Looked up again after navigating, since the page found earlier need not be the one shown
    // now.
    account = tpBillingPage(window, TenantBillingSection::account);
    ASSERT_NE(account, nullptr);
    QAbstractButton* entry = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (entry = account->findChild<QAbstractButton*>("tenant-account-row0_view")) != nullptr; }));
    entry->click();
    ASSERT_TRUE(spinUntil([&] { return (details = tpLayer<TenantBillingDetailsDialog>(window)) != nullptr; }));
    // Statement entries open the same dialog type as payments but with other content, recognised
    // by this widget and closed through a differently named button.
    EXPECT_NE(details->findChild<QWidget*>("entryAllocation"), nullptr);
    details->findChild<QAbstractButton*>("transactionCloseButton")->click();
    ASSERT_TRUE(spinUntil([&] { return tpLayer<TenantBillingDetailsDialog>(window) == nullptr; }));
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/leases"));
    TenantBillingSectionScreen* leases = tpBillingPage(window, TenantBillingSection::leases);
    ASSERT_NE(leases, nullptr);
    ASSERT_GT(leases->model()->rowCount(), 0);
    QAbstractButton* lease = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (lease = leases->findChild<QAbstractButton*>("tenant-leases-row0_view")) != nullptr; }));
    lease->click();
    ASSERT_TRUE(spinUntil([&] { return (details = tpLayer<TenantBillingDetailsDialog>(window)) != nullptr; }));
    EXPECT_NE(details->findChild<QWidget*>("chip_Lease Code"), nullptr);
    details->findChild<QAbstractButton*>("detailsCloseButton")->click();
    ASSERT_TRUE(spinUntil([&] { return tpLayer<TenantBillingDetailsDialog>(window) == nullptr; }));

    // Narrow: the bills as cards, the next pages loaded at their end.
    window->resize(900, 800);
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/bills"));
    bills = tpBillingPage(window, TenantBillingSection::bills);
    ASSERT_NE(bills, nullptr);
    c = bills->controller();
    // The resize reaches the layout through the event loop, so the switch to narrow mode and the
    // visible cards are both awaited before the cards are scrolled.
    ASSERT_TRUE(spinUntil([&] { return !bills->scaffold()->isWide() && bills->scaffold()->cards()->isVisible(); }));
    ListCardView* cards = bills->scaffold()->cards();
    ASSERT_TRUE(spinUntil([&] {
        // Repeated on every poll because added cards push the maximum further down, so a single
        // jump would no longer be at the end.
        cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
        return bills->model()->rowCount() >= 10 && !c->list(TenantBillingSection::bills)->state()->isLoadingMore();
    }, 15000)) << bills->model()->rowCount();
    EXPECT_TRUE(app.shownErrors().isEmpty()) << tpText(app.shownErrors());
}
