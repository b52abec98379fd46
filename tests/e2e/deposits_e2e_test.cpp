/*
 * Drives the deposits desk from the side bar to the payout in two tests, one at the default shell
 * size and one at 420 pixels wide, against the sandbox that E2eApp starts. A step acts on a
 * widget, a signal or a controller, and spinUntil then turns the event loop until the expected
 * state shows, because loads finish later than the call that starts them. Values are carried
 * forward: the request picked from the list is the one reviewed and paid, and in the first test
 * the ledger rows read before the payout are compared with those read after it. Page pointers
 * belong to the window, so they are fetched again after moving to another page.
 */
#include "app/my_app.h"
#include "deposits/controllers/deposit_refund_requests_controller.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "deposits/screens/agent_refund_request_details_screen.h"
#include "deposits/screens/deposit_refund_requests_screen.h"
#include "deposits/screens/deposits_ledger_screen.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "tenants/screens/vacate_tenant_dialog.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/form_field.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {
// Turns a QString into something gtest can stream into a failure message.
std::string depositsE2eText(const QString& s) { return s.toStdString(); }

// Looks at the topmost dialog only and gives null when none is open or when it holds some other
// content. That makes it fit for polling: the result stays null until the wanted dialog is on top.
template <class T>
T* depositsLayer(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    return host ? qobject_cast<T*>(host->content()) : nullptr;
}

double heldOf(const QJsonObject& row) { return row.value("held_deposit").toDouble(); }
} // namespace

// The primary administrator follows the deposits desk through the window:
// the ledger from the side bar, page 2, a tenant and two days, the ledger as
// CSV; then the refund requests, a pending one approved below what was asked
// and paid out in cash through the vacate dialog; the request reads "paid" and
// the ledger holds less for that lease.
TEST(DepositsE2e, LedgerFiltersDownloadReviewAndPayout)
{
    E2eApp app;
    // This check comes before any use of the window: when the sandbox does not start, E2eApp
    // returns before it creates the app.
    ASSERT_TRUE(app.startError().isEmpty()) << depositsE2eText(app.startError());
    // An empty text means success; on failure gtest prints the reason that openShell returned.
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();

    // 1. Financials, Deposits Ledger, Deposits.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/deposits-ledger"));
    DepositsLedgerScreen* ledger = nullptr;
    // The condition assigns as it tests, so the pointer is set by the same turn that ends the
    // wait.
    ASSERT_TRUE(spinUntil([&] { return (ledger = e2e::shownPage<DepositsLedgerScreen>(window)) != nullptr; }, 8000));
    DepositsLedgerController* c = ledger->controller();
    // Five rows are one full page. The busy flag is read as well, so that the checks below do not
    // run in the middle of a load.
    ASSERT_TRUE(spinUntil([&] { return c->ledger()->rows().size() == 5 && !c->ledger()->state()->isBusy(); }, 10000)) << depositsE2eText(app.shownErrors());
    // At five rows a page, 50 pages need at least 246 deposits, since 245 fill just 49.
    EXPECT_GE(c->ledger()->state()->totalPages(), 50);
    EXPECT_EQ(ledger->totalLabel()->text(), QString("%1 total deposits").arg(c->ledger()->state()->total()));

    // 2. Page 2.
    const QJsonObject firstRow = c->ledger()->rows().first();
    c->ledger()->goToPage(2);
    // The page number alone would not prove that the rows were replaced, so the end of the load is
    // awaited too.
    ASSERT_TRUE(spinUntil([&] { return c->ledger()->state()->page() == 2 && !c->ledger()->state()->isBusy(); }, 8000));
    // Compares ids across the two pages; the same first id would mean that the old rows are still
    // there.
    EXPECT_NE(c->ledger()->rows().first().value("id"), firstRow.value("id"));

    // 3. Grace Achieng from the tenant dialog, then a start and an end day.
    PickField* tenant = ledger->filterBar()->tenant();
    // The field loads on its own, apart from the ledger, and is opened only once that is done.
    ASSERT_TRUE(spinUntil([&] { return !tenant->isLoading(); }, 8000));
    tenant->button()->click();
    SearchablePickList* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* h = ModalHost::topDialog(window);
        // The order matters: the host is tested before it is searched, and the picker before its
        // list is read. More than one entry shows that the list has been filled.
        return h && (picker = h->findChild<SearchablePickList*>()) && !picker->isLoading() && picker->list()->count() > 1;
    }, 10000));
    QTest::keyClicks(picker->searchField(), "Achieng");
    // Typing does not change the list at once, so this polls until the wanted label is there and
    // the picker has stopped loading.
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& item : picker->items())
            if (item.label == "Grace Achieng")
                return !picker->isLoading();
        return false;
    }, 10000));
    for (const auto& item : picker->items())
        if (item.label == "Grace Achieng") {
            // Emits the picker's signal in place of a click on a row. The loop ends right after
            // it, so one item at most is chosen and the list is not walked further once the
            // signal's handlers have run.
            Q_EMIT picker->chosen(item);
            break;
        }
    // The ledger stood on page 2 before the filter, so page 1 here shows that choosing a tenant
    // also goes back to the start.
    ASSERT_TRUE(spinUntil([&] { return c->selectedTenantId().has_value() && !c->ledger()->state()->isBusy() && c->ledger()->state()->page() == 1; }, 8000));
    EXPECT_EQ(tenant->text(), QString("Grace Achieng"));
    // Without a row the loop below would pass having checked nothing.
    ASSERT_FALSE(c->ledger()->rows().isEmpty());
    for (const QJsonObject& row : c->ledger()->rows())
        EXPECT_EQ(row.value("last_name").toString(), QString("Achieng"));
    // Her rows on every page of the filtered ledger (seven deposits: two pages).
    const auto allPages = [&](DepositsLedgerController* ledgerC) {
        QList<QJsonObject> rows;
        // The page count is read anew on each turn, and runTask finishes the load before the rows
        // are taken. Seven deposits at five a page give 5 rows and then 2.
        for (int page = 1; page <= ledgerC->ledger()->state()->totalPages(); ++page) {
            runTask(ledgerC->ledger()->showPage(page));
            rows.append(ledgerC->ledger()->rows());
        }
        return rows;
    };
    // Taken before the day filters and before the payout: step 8 looks up the old held amount in
    // this copy, and a deposit outside the chosen days would be absent from a later one.
    const QList<QJsonObject> graceRows = allPages(c);
    // The walk leaves the ledger on its last page, so page 1 is loaded again before its first row
    // is read.
    runTask(c->ledger()->showPage(1));
    const QString day = c->ledger()->rows().first().value("created_at").toString();
    const QDate paidOn = QDate::fromString(day, Qt::ISODate);
    // An invalid date would stay invalid through addDays, and the filter below would then carry no
    // real day.
    ASSERT_TRUE(paidOn.isValid());
    // The range runs from the day before to the day itself, so the row it was taken from lies
    // inside. For a deposit of 10 March it is 9 to 10 March. The signals stand in for picking days
    // in a calendar.
    Q_EMIT ledger->filterBar()->startDate()->dateEdited(paidOn.addDays(-1));
    // The first day is left to settle before the second is set, so each wait belongs to one
    // change.
    ASSERT_TRUE(spinUntil([&] { return c->startDate().has_value() && !c->ledger()->state()->isBusy(); }, 8000));
    Q_EMIT ledger->filterBar()->endDate()->dateEdited(paidOn);
    ASSERT_TRUE(spinUntil([&] { return c->endDate().has_value() && !c->ledger()->state()->isBusy(); }, 8000));
    ASSERT_FALSE(c->ledger()->rows().isEmpty());
    // Day and month carry no leading zero: 9 March 2025 reads "9/3/2025".
    EXPECT_EQ(ledger->filterBar()->startDate()->button()->text(),
              QString("%1/%2/%3").arg(paidOn.addDays(-1).day()).arg(paidOn.addDays(-1).month()).arg(paidOn.addDays(-1).year()));

    // 4. The ledger as CSV, with her rows in it.
    QTemporaryDir folder;
    // Set before the download starts, because the folder's content is what later shows that the
    // file was saved. QTemporaryDir removes it at the end of the test.
    app.ui().saveFolder = folder.path();
    ledger->filterBar()->download()->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = depositsLayer<ExportFormatChooser>(window)) != nullptr; }, 5000));
    EXPECT_EQ(chooser->formatBox()->currentText(), QString("Excel (.xlsx)"));
    // Entry 2 is CSV, as the file ending checked below confirms; the phone test uses 0 for Excel
    // and 1 for PDF.
    chooser->formatBox()->setCurrentIndex(2);
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    // A file may be listed while it is still being written, so the export must also have stopped
    // being busy.
    ASSERT_TRUE(spinUntil([&] { return !QDir(folder.path()).entryList(QDir::Files).isEmpty() && !c->exportFlow()->isBusy(); }, 10000))
        << depositsE2eText(app.shownErrors());
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith("deposits_ledger_")) << depositsE2eText(files.first());
    EXPECT_TRUE(files.first().endsWith(".csv"));
    QFile csv(folder.filePath(files.first()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Trimming drops the last line end; otherwise the split would leave an empty last line, which
    // would fail the name check below.
    const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split("\r\n");
    // One heading line and at least one row, so the loop that skips the heading has something to
    // check.
    ASSERT_GE(lines.size(), 2);
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(line.contains("Grace Achieng")) << depositsE2eText(line);
    // The messages are joined first to allow a match on part of the text: contains on a
    // QStringList wants a whole entry, while on a QString it finds a piece.
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").join(" ").contains("Downloaded "); }, 5000));

    // 5. Refund Requests: Grace's pending one.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/deposit-refund-requests"));
    DepositRefundRequestsScreen* requests = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (requests = e2e::shownPage<DepositRefundRequestsScreen>(window)) != nullptr; }, 8000));
    DepositRefundRequestsController* rc = requests->controller();
    ASSERT_TRUE(spinUntil([&] { return rc->list()->rows().size() == 5 && !rc->list()->state()->isLoading(); }, 10000));
    QTest::keyClicks(requests->searchField(), "Achieng");
    const int pending = requests->statusBox()->findText("Pending");
    // findText gives -1 when the entry is missing. Entry 0 is refused too, so the choice is a real
    // change from the first entry.
    ASSERT_GT(pending, 0);
    requests->statusBox()->setCurrentIndex(pending);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the test
    // sends the signal itself.
    Q_EMIT requests->statusBox()->activated(pending);
    ASSERT_TRUE(spinUntil([&] { return rc->selectedStatus() == QString("pending") && !rc->list()->state()->isLoading(); }, 8000));
    int row = -1;
    // There is no break, so the last matching row wins; -1 stays when none matches and the
    // assertion below stops the test.
    for (int i = 0; i < rc->list()->rows().size(); ++i)
        if (rc->list()->rows()[i].value("first_name").toString() == "Grace")
            row = i;
    ASSERT_GE(row, 0) << "Grace Achieng's pending request";
    for (const QJsonObject& r : rc->list()->rows())
        EXPECT_EQ(r.value("status").toString(), QString("pending"));
    // A copy, so the id stays at hand whatever the list does after the details page opens.
    const QJsonObject chosen = rc->list()->rows()[row];
    const QString id = QString::number(chosen.value("id").toInt());
    // The row number counts in the list as it is now, so nothing may reload it between the search
    // above and this call.
    requests->model()->requestRowAction(row, "view");
    AgentRefundRequestDetailsScreen* details = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (details = e2e::shownPage<AgentRefundRequestDetailsScreen>(window)) != nullptr; }, 8000));
    EXPECT_EQ(router->currentLocation(), "/agent/financials/deposit-refund-requests/" + id);
    // The page is shown before its request has loaded; the optional is empty until then, and
    // reading it would be undefined.
    ASSERT_TRUE(spinUntil([&] { return details->request().has_value(); }, 8000)) << depositsE2eText(app.shownErrors());
    const double requested = details->request()->value("requested_amount").toDouble();
    // Approving less than was asked lets the ledger check at the end tell the approved sum from
    // the requested one. A request of 20000 gives 17500; one of 2500 or less is stopped by the
    // next assertion.
    const double approved = requested - 2500;
    ASSERT_GT(approved, 0);

    // 6. Review: approved below the request.
    fireAndForget(details->openActions(), "test");
    QPushButton* reviewTile = nullptr;
    // The tile is searched by object name in the whole window, and it must be visible, as a hidden
    // widget is found as well.
    ASSERT_TRUE(spinUntil([&] { return (reviewTile = window->findChild<QPushButton*>("review")) && reviewTile->isVisible(); }, 5000));
    reviewTile->click();
    RefundReviewDialog* review = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (review = depositsLayer<RefundReviewDialog>(window)) != nullptr; }, 5000));
    // The cast gives plain digits. QString::number on a double keeps six significant digits, so
    // 1234567 would be typed as 1.23457e+06.
    review->amountField()->setText(QString::number(qint64(approved)));
    review->notesField()->setText("Repainting deducted");
    review->approveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Refund request approved successfully."); }, 10000))
        << depositsE2eText(app.shownErrors());
    // The message and the request on the page are two separate results, so the page is polled for
    // its new status. The optional is tested first, in case it is empty during a reload.
    ASSERT_TRUE(spinUntil([&] {
        return details->request() && details->request()->value("status").toString() == "approved";
    }, 8000));
    EXPECT_EQ(details->request()->value("approved_amount").toDouble(), approved);

    // 7. The payout: cash, through the vacate dialog.
    const qint64 leaseId = details->request()->value("lease_id").toInteger();
    fireAndForget(details->openActions(), "test");
    QPushButton* processTile = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (processTile = window->findChild<QPushButton*>("process")) && processTile->isVisible(); }, 5000));
    processTile->click();
    VacateTenantDialog* vacate = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (vacate = depositsLayer<VacateTenantDialog>(window)) != nullptr; }, 5000));
    EXPECT_TRUE(vacate->isRefundRequestMode());
    // Cash is what the dialog starts with; the test never touches the method box here.
    EXPECT_EQ(vacate->paymentMethod(), QString("cash"));
    // The dialog opens before its property rows are loaded, and submitting waits for them.
    ASSERT_TRUE(spinUntil([&] { return !vacate->propertyRows().isEmpty(); }, 8000));
    vacate->submit();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Refund processed and tenant vacated successfully."); }, 10000))
        << depositsE2eText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return details->request() && details->request()->value("status").toString() == "paid"; }, 8000));

    // 8. Back on the ledger: that lease's held deposit has fallen by the payout.
    // A lease may hold several deposits (her water, key and parking deposits); a payout refunds its first.
    const auto firstOfLease = [leaseId](const QList<QJsonObject>& rows) {
        // Picks the lowest id of the lease. With ids 31, 12 and 20 it takes 31, replaces it by 12
        // and passes over 20. An empty object means both "none so far" and, as the result, "no
        // such lease".
        QJsonObject first;
        for (const QJsonObject& r : rows)
            if (r.value("lease_id").toInteger() == leaseId &&
                (first.isEmpty() || r.value("id").toInteger() < first.value("id").toInteger()))
                first = r;
        return first;
    };
    // Uses the rows saved in step 3, so this is the state before the payout.
    const QJsonObject before = firstOfLease(graceRows);
    ASSERT_FALSE(before.isEmpty()) << "her lease's deposit was on the filtered ledger";
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/deposits-ledger"));
    // Overwrites the pointer to the page from step 1, which is no longer the one shown.
    ASSERT_TRUE(spinUntil([&] { return (ledger = e2e::shownPage<DepositsLedgerScreen>(window)) != nullptr; }, 8000));
    c = ledger->controller();
    ASSERT_TRUE(spinUntil([&] { return !c->ledger()->state()->isBusy(); }, 8000));
    // Her deposits again (the ledger's controller went with the pages left behind).
    c->setTenantFilter(QString::number(before.value("tenant_id").toInteger()), QString("Grace Achieng"));
    fireAndForget(c->applyFilters(), "test");
    ASSERT_TRUE(spinUntil([&] { return c->selectedTenantId().has_value() && !c->ledger()->state()->isBusy(); }, 8000));
    EXPECT_EQ(ledger->filterBar()->tenant()->text(), QString("Grace Achieng"));
    ASSERT_TRUE(spinUntil([&] {
        if (c->ledger()->state()->isBusy())
            return false;
        return !c->ledger()->rows().isEmpty();
    }, 10000));
    // Walks the pages again, because the deposit wanted may not be on the first one.
    const QJsonObject after = firstOfLease(allPages(c));
    // Makes sure that the same deposit is compared, since a lease can hold several.
    EXPECT_EQ(after.value("id").toInteger(), before.value("id").toInteger());
    // The fall is the approved sum, not the requested one: with 30000 held and 17500 approved,
    // 12500 must be left.
    EXPECT_DOUBLE_EQ(heldOf(after), heldOf(before) - approved);
}

// On a phone-wide window the desk is cards: the ledger appends its next page
// as the end comes into view, its filter sheet searches and downloads Excel
// and PDF; the refund requests' sheet filters by status, a card opens with
// Enter, and the request approved in full is paid out from the bank.
TEST(DepositsE2e, PhoneWidthCardsSheetsDownloadsAndABankPayout)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << depositsE2eText(app.startError());
    QWidget* window = app.app().window();
    // The narrow size goes in through openShell, which resizes the window after the sign-in and
    // before it looks for the side bar.
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(420, 900)), QString());

    // The ledger's cards, and the next page once their end is in view.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/deposits-ledger"));
    DepositsLedgerScreen* ledger = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (ledger = e2e::shownPage<DepositsLedgerScreen>(window)) != nullptr; }, 8000));
    DepositsLedgerController* c = ledger->controller();
    // At least five, not exactly five as in the wide window: cards add pages to those already
    // shown, so a second page may be there already.
    ASSERT_TRUE(spinUntil([&] { return c->ledger()->rows().size() >= 5 && !c->ledger()->state()->isBusy(); }, 10000)) << depositsE2eText(app.shownErrors());
    ListCardView* cards = ledger->scaffold()->cards();
    ASSERT_TRUE(cards->isVisible());
    const int before = int(c->ledger()->rows().size());
    // Only the scroll bar is moved; the list itself has to notice that its end is in view and ask
    // for more.
    cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
    ASSERT_TRUE(spinUntil([&] { return c->ledger()->rows().size() > before && !c->ledger()->state()->isBusy(); }, 10000));
    // A set drops repeats, so ten rows with one of them doubled would leave nine ids and fail the
    // comparison.
    QSet<int> ids;
    for (const QJsonObject& row : c->ledger()->rows())
        ids.insert(row.value("id").toInt());
    EXPECT_EQ(ids.size(), c->ledger()->rows().size()) << "an appended page brings only new rows";

    // The sheet: a search, then the ledger as Excel and as PDF.
    QToolButton* filters = ledger->scaffold()->headerButton("filtersButton");
    ASSERT_TRUE(filters && filters->isVisible());
    filters->click();
    // The controls exist only once the sheet has been built, so they are null until then.
    ASSERT_TRUE(spinUntil([&] { return ledger->sheetControls() != nullptr; }, 5000));
    QTest::keyClicks(ledger->sheetControls()->search(), "Westlands");
    // The typed text reaches the controller later than the keys, so the query is awaited together
    // with the end of its load.
    ASSERT_TRUE(spinUntil([&] { return c->searchQuery() == QString("Westlands") && !c->ledger()->state()->isBusy(); }, 8000));
    ASSERT_FALSE(c->ledger()->rows().isEmpty());
    for (const QJsonObject& row : c->ledger()->rows())
        EXPECT_TRUE(row.value("property_name").toString().contains("Westlands")) << depositsE2eText(row.value("property_name").toString());

    QTemporaryDir folder;
    app.ui().saveFolder = folder.path();
    struct Kind {
        int format;
        const char* ext;
        QByteArray magic;
    };
    // Each entry pairs the chooser's index with the file ending and the first bytes expected in
    // the file, so the content is tested and not just the name.
    const Kind kinds[] = {{0, ".xlsx", QByteArray("PK\x03\x04", 4)}, {1, ".pdf", QByteArray("%PDF-")}};
    int saved = 0;
    for (const Kind& k : kinds) {
        // The sheet stays open between the rounds; the button is looked up afresh and must be
        // enabled again after the first download.
        QPushButton* download = window->findChild<QPushButton*>("ledgerSheetDownload");
        ASSERT_TRUE(download && download->isEnabled());
        download->click();
        ExportFormatChooser* chooser = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (chooser = depositsLayer<ExportFormatChooser>(window)) != nullptr; }, 5000));
        EXPECT_EQ(chooser->formatBox()->currentText(), QString("Excel (.xlsx)"));
        chooser->formatBox()->setCurrentIndex(k.format);
        chooser->findChild<QPushButton*>("downloadNowButton")->click();
        ++saved;
        // Both files go into one folder, so the count must be 1 after the first round and 2 after
        // the second.
        ASSERT_TRUE(spinUntil([&] { return QDir(folder.path()).entryList(QDir::Files).size() == saved && !c->exportFlow()->isBusy(); }, 10000))
            << depositsE2eText(app.shownErrors());
        QString name;
        // The folder holds the earlier file as well, so the new one is picked by its ending.
        for (const QString& f : QDir(folder.path()).entryList(QDir::Files))
            if (f.endsWith(k.ext))
                name = f;
        ASSERT_TRUE(name.startsWith("deposits_ledger_")) << k.ext;
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Reads no more than the length of the mark; a shorter file gives fewer bytes and fails
        // the comparison.
        EXPECT_TRUE(file.read(k.magic.size()) == k.magic) << k.ext;
    }
    window->findChild<QPushButton*>("ledgerSheetApply")->click();
    // The sheet must be gone before the side bar is used for the next page.
    ASSERT_TRUE(spinUntil([&] { return ledger->filterSheet() == nullptr; }, 5000));

    // The refund requests' sheet: pending ones only.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/deposit-refund-requests"));
    DepositRefundRequestsScreen* requests = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (requests = e2e::shownPage<DepositRefundRequestsScreen>(window)) != nullptr; }, 8000));
    DepositRefundRequestsController* rc = requests->controller();
    ASSERT_TRUE(spinUntil([&] { return !rc->list()->rows().isEmpty() && !rc->list()->state()->isLoading(); }, 10000));
    ASSERT_TRUE(requests->scaffold()->cards()->isVisible());
    requests->scaffold()->headerButton("filtersButton")->click();
    QComboBox* status = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (status = window->findChild<QComboBox*>("refundSheetStatus")) && status->isVisible(); }, 5000));
    const int pending = status->findText("Pending");
    ASSERT_GT(pending, 0);
    status->setCurrentIndex(pending);
    // As in the wide window, the signal has to be sent by hand after setting the index.
    Q_EMIT status->activated(pending);
    window->findChild<QPushButton*>("refundSheetApply")->click();
    // Three things have to come true: the status has reached the controller, its load has ended
    // and the sheet has closed.
    ASSERT_TRUE(spinUntil([&] { return rc->selectedStatus() == QString("pending") && !rc->list()->state()->isLoading() && requests->filterSheet() == nullptr; }, 8000));
    ASSERT_FALSE(rc->list()->rows().isEmpty());
    for (const QJsonObject& r : rc->list()->rows())
        EXPECT_EQ(r.value("status").toString(), QString("pending"));

    // The first card, opened from the keyboard.
    ListCardView* requestCards = requests->scaffold()->cards();
    const QString id = QString::number(rc->list()->rows().first().value("id").toInt());
    // The key press needs both the focus and a current card, since Return acts on the current
    // index.
    requestCards->setFocus();
    requestCards->setCurrentIndex(requestCards->model()->index(0, 0));
    QTest::keyClick(requestCards, Qt::Key_Return);
    AgentRefundRequestDetailsScreen* details = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (details = e2e::shownPage<AgentRefundRequestDetailsScreen>(window)) != nullptr; }, 8000));
    EXPECT_EQ(RouterDelegate::root()->currentLocation(), "/agent/financials/deposit-refund-requests/" + id);
    ASSERT_TRUE(spinUntil([&] { return details->request().has_value(); }, 8000)) << depositsE2eText(app.shownErrors());
    const double requested = details->request()->value("requested_amount").toDouble();

    // Approved in full, then paid from the bank while the tenant vacates.
    fireAndForget(details->openActions(), "test");
    QPushButton* reviewTile = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (reviewTile = window->findChild<QPushButton*>("review")) && reviewTile->isVisible(); }, 5000));
    reviewTile->click();
    RefundReviewDialog* review = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (review = depositsLayer<RefundReviewDialog>(window)) != nullptr; }, 5000));
    // Two fixed decimals keep cents and avoid an exponent: 12500 is typed as "12500.00".
    review->amountField()->setText(QString::number(requested, 'f', 2));
    review->approveButton()->click();
    // Here the status on the page alone is awaited, not the message.
    ASSERT_TRUE(spinUntil([&] {
        return details->request() && details->request()->value("status").toString() == "approved";
    }, 10000)) << depositsE2eText(app.shownErrors());

    fireAndForget(details->openActions(), "test");
    QPushButton* processTile = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (processTile = window->findChild<QPushButton*>("process")) && processTile->isVisible(); }, 5000));
    processTile->click();
    VacateTenantDialog* vacate = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (vacate = depositsLayer<VacateTenantDialog>(window)) != nullptr; }, 5000));
    ASSERT_TRUE(spinUntil([&] { return !vacate->propertyRows().isEmpty(); }, 8000));
    // Entry 1 is the bank, which brings in the list of accounts awaited below; cash is the start
    // value.
    vacate->methodBox()->setCurrentIndex(1);
    Q_EMIT vacate->methodBox()->activated(1);
    // Not loading could also be true before the load has begun, so the accounts themselves must be
    // there too.
    ASSERT_TRUE(spinUntil([&] { return !vacate->isLoadingBankAccounts() && !vacate->bankAccounts().isEmpty(); }, 8000));
    QComboBox* account = vacate->bankAccountBox();
    ASSERT_GT(account->count(), 0);
    account->setCurrentIndex(0);
    Q_EMIT account->activated(0);
    // Shows that the dialog took over the choice from the box before the form is sent.
    ASSERT_TRUE(vacate->selectedBankAccountId().has_value());
    vacate->submit();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Refund processed and tenant vacated successfully."); }, 10000))
        << depositsE2eText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return details->request() && details->request()->value("status").toString() == "paid"; }, 8000));
    // Covers the whole run, as the errors are collected from the start of the app.
    EXPECT_EQ(app.shownErrors(), QString());
}
