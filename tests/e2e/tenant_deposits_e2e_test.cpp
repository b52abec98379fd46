/*
 * Compares the tenant's deposit pages with what the sandbox itself answers, then sends a vacate
 * request and follows it into the agency's desk. Two sessions run side by side: the app stays
 * signed in as the tenant, while the administrator's token comes from a login sent straight to the
 * sandbox. Some expected values are read from the API, such as totals and a payment code; others
 * are fixed by the seeded data, such as 8 records and 42 movements. The last part depends on its
 * order, because a lease with a pending request refuses another until that one is rejected.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "tenant_portal/controllers/tenant_deposits_controller.h"
#include "tenant_portal/models/tenant_deposits_text.h"
#include "tenant_portal/screens/deposits_screen.h"
#include "tenant_portal/screens/my_deposits_screen.h"
#include "tenant_portal/screens/tenant_deposits_layout.h"
#include "tenant_portal/screens/vacate_refund_dialog.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

std::string tdText(const QString& s) { return s.toStdString(); }

// The sandbox's reason for a refusal. Both refused attempts expect it after the text "Could not
// submit request: ".
const QString kPending = QStringLiteral("A vacate and refund request for this lease is already pending");

// Grace's active lease as her billing list sends it.
QJsonObject tdLease(E2eApp& app, const QByteArray& token)
{
    // Asks only for the first page of five, so the lease has to be among those. The reply nests
    // "data" twice: the outer one wraps the page, the inner one is its rows.
    const auto leases = app.sandbox().request("GET", QStringLiteral("/api/tenant/billing/leases?page=1&limit=5"), {}, token);
    for (const QJsonValue& v : leases.body.value("data").toObject().value("data").toArray())
        if (v.toObject().value("lease_code").toString() == QLatin1String("LSE-2024-0234"))
            return v.toObject();
    return {};
}

// The pending requests of a lease in the agency's refund desk.
QJsonArray tdPending(E2eApp& app, const QByteArray& adminToken, int leaseId)
{
    // Here the rows are in "items" at the top of the body. A failed reply without them also gives
    // an empty array, so callers check for an exact size.
    const auto desk = app.sandbox().request(
        "GET", QStringLiteral("/api/agent/deposits/refund-requests?status=pending&limit=100&lease_id=%1").arg(leaseId), {}, adminToken);
    return desk.body.value("items").toArray();
}

// Terminate from the lease row: confirm, give the reason, send; answers the form once it has settled.
FormDialog* tdTerminate(QWidget* window, const QJsonObject& lease, const QString& reason)
{
    // Without a deposits page on show the window itself serves as the parent.
    QWidget* page = e2e::shownPage<TenantDepositsLayout>(window);
    // Started but not waited for, since the dialogs it opens are answered by this same function
    // further down.
    fireAndForget(TerminateLeaseConfirmationDialog::open(page ? page : window, lease), "e2e");
    QWidget* confirm = nullptr;
    // The object name is checked as well as the presence of a dialog, so another one on top isn't
    // taken for the confirmation.
    if (!spinUntil([&] {
            ModalHost* h = ModalHost::topDialog(window);
            confirm = h ? h->content() : nullptr;
            return confirm && confirm->objectName() == QLatin1String("terminateLeaseDialog");
        }))
        return nullptr;
    EXPECT_TRUE(confirm->findChild<PlainLabel*>("terminateLeaseMessage")->text().contains("Westlands Court / C7."));
    QTest::mouseClick(confirm->findChild<QPushButton*>("terminateLeaseProceed"), Qt::LeftButton);
    FormDialog* form = nullptr;
    // For some turns the confirmation may still be on top; the cast gives null until a FormDialog
    // has taken its place.
    if (!spinUntil([&] {
            ModalHost* h = ModalHost::topDialog(window);
            form = h ? qobject_cast<FormDialog*>(h->content()) : nullptr;
            return form != nullptr;
        }))
        return nullptr;
    form->findChild<QPlainTextEdit*>("reason")->setPlainText(reason);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // Returned straight after the click, before the answer is in: callers wait for a new message,
    // and after a refusal also for isBusy() to end. After a success they leave the pointer alone,
    // as the dialog goes away.
    return form;
}

// The pager's "next" on show (the pager draws its buttons afresh as its state changes).
QAbstractButton* tdNext(QWidget* pager)
{
    // Buttons from an earlier drawing may still be children, so only a visible, enabled one
    // counts. Null on the last page. Call it again right before a click and don't keep the
    // pointer.
    for (QAbstractButton* b : pager->findChildren<QAbstractButton*>("nextPage"))
        if (b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}

} // namespace

// Grace pages her deposits and their movements from the side bar, searches an
// M-Pesa code at both widths, and asks from her lease to vacate with a refund:
// refused while the seeded request is pending, sent once the agency rejected it.
TEST(TenantDepositsE2e, TheTenantFollowsHerDepositsAndAsksToVacateWithARefund)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << tdText(app.startError());
    ASSERT_EQ(app.openShell(e2e::tenant(), QSize(1280, 800)), QString());
    QWidget* window = app.app().window();
    const QByteArray token = app.auth().accessToken().value_or(QString()).toUtf8();

    // Deposits -> My Deposits: the sandbox's totals and two pages of records.
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/deposits/my-deposits"));
    ASSERT_TRUE(spinUntil([&] { return app.app().router()->currentLocation() == "/tenant/deposits/my-deposits"; }, 15000))
        << tdText(app.shownRoutes());
    TenantDepositsLayout* layout = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (layout = e2e::shownPage<TenantDepositsLayout>(window)) != nullptr; }, 8000));
    // Section 0 is My Deposits and section 1, checked further down, is Transactions.
    EXPECT_EQ(layout->sectionIndex(), 0);
    ListPageScaffold* mine = layout->myDeposits()->scaffold();
    ASSERT_TRUE(spinUntil([&] { return mine->body() == ListPageScaffold::Body::Rows; }, 8000)) << tdText(app.shownErrors());
    const auto summary = app.sandbox().request("GET", QStringLiteral("/api/tenant/deposits/me/summary?page=1&limit=5"), {}, token);
    ASSERT_EQ(summary.status, 200);
    const QJsonObject totals = summary.body.value("data").toObject().value("summary").toObject();
    // Both sides are text from the same formatter, so a mismatch points at the figure and not at
    // its layout.
    EXPECT_EQ(layout->myDeposits()->findChild<PlainLabel*>("totalHeldCardAmount")->text(),
              TenantDepositsText::amount(Money::read(totals.value("total_held"))));
    EXPECT_EQ(layout->myDeposits()->findChild<PlainLabel*>("totalUnpaidCardAmount")->text(),
              TenantDepositsText::amount(Money::read(totals.value("total_unpaid"))));
    // Seven of her flat's, and her shop's security deposit.
    EXPECT_EQ(layout->myDeposits()->findChild<PlainLabel*>("myDepositsCount")->text(), "8 deposit record(s)");
    // Eight records at five to a page: five here, and three after the press on "next".
    EXPECT_EQ(mine->table()->model()->rowCount(), 5);
    const PagedListState* records = TenantDepositsController::registered().myDepositList()->state();
    // Waits for the load to end and the button to be usable; the click below fetches the button
    // anew in case it was redrawn.
    ASSERT_TRUE(spinUntil([&] { return !records->isBusy() && tdNext(mine->pager()); }, 15000));
    QTest::mouseClick(tdNext(mine->pager()), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return mine->table()->model()->rowCount() == 3; }, 15000));
    EXPECT_EQ(mine->table()->model()->index(0, 0).data().toString(), "1"); // "#" counts from 1 on every page

    // Deposits -> Transactions: nine pages; the second one, then an M-Pesa code.
    ASSERT_TRUE(e2e::clickSideBar(window, "/tenant/deposits"));
    ASSERT_TRUE(spinUntil([&] { return app.app().router()->currentLocation() == "/tenant/deposits"; }, 15000));
    ASSERT_TRUE(spinUntil([&] {
        // The layout is looked up again because the new location may show another instance than
        // the one used above.
        layout = e2e::shownPage<TenantDepositsLayout>(window);
        return layout && layout->sectionIndex() == 1;
    }, 8000));
    DepositsScreen* tx = layout->transactions();
    ListPageScaffold* list = tx->scaffold();
    ASSERT_TRUE(spinUntil([&] { return list->body() == ListPageScaffold::Body::Rows && list->table()->model()->rowCount() == 5; }, 8000));
    TenantDepositsController& c = TenantDepositsController::registered();
    const TenantDepositList* transactions = c.transactions();
    const PagedListState* paging = transactions->state();
    // Her shop's deposit adds its charge and its payment to the forty of her flat's.
    EXPECT_EQ(paging->total(), 42);
    // 42 movements at five to a page give eight full pages and a ninth with two.
    EXPECT_EQ(paging->totalPages(), 9);
    // The page's own first load has landed; the pager draws its buttons afresh on each change.
    ASSERT_TRUE(spinUntil([&] { return !paging->isBusy() && tdNext(list->pager()); }, 15000));
    QTest::mouseClick(tdNext(list->pager()), Qt::LeftButton);
    // The page number may change before its rows arrive, so the load must have ended too.
    ASSERT_TRUE(spinUntil([&] { return paging->page() == 2 && !paging->isBusy(); }, 15000)) << tdText(app.shownErrors());
    // The table's first row has to match the controller's first row, which shows that the view
    // followed to page 2.
    EXPECT_EQ(list->table()->model()->index(0, 0).data().toString(), TenantDepositsText::code(transactions->rows().at(0)));
    const auto all = app.sandbox().request("GET", QStringLiteral("/api/tenant/deposits/me/transactions?page=1&limit=100"), {}, token);
    QString code;
    // The loop doesn't stop at a match, so the last M-Pesa entry gives the code. A limit of 100
    // covers all 42 movements in one reply.
    for (const QJsonValue& v : all.body.value("data").toObject().value("data").toArray())
        if (v.toObject().value("payment_method").toString() == QLatin1String("mpesa"))
            code = v.toObject().value("reference_number").toString();
    ASSERT_FALSE(code.isEmpty());
    QTest::keyClicks(tx->searchField(), code);
    // The query is compared first, as the list is also idle before the typed code has reached the
    // controller.
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery() == code && !paging->isBusy() && transactions->rows().size() >= 1; }, 8000));
    // Wrapped as an optional so that a row without a reference number fails the comparison.
    for (const Deposit& d : transactions->rows())
        EXPECT_EQ(d.referenceNumber, std::optional<QString>(code));
    // Cleared, narrow: the cards append the next pages as they scroll to their end.
    QTest::mouseClick(tx->searchField(), Qt::LeftButton);
    // Emptied by a key press, as a user would do it: changing the text in code wouldn't emit
    // QLineEdit's textEdited.
    tx->searchField()->selectAll();
    QTest::keyClick(tx->searchField(), Qt::Key_Backspace);
    // The total returning to 42 shows that the unfiltered list is back, not just that the field is
    // empty.
    ASSERT_TRUE(spinUntil([&] { return c.searchQuery().isEmpty() && !paging->isBusy() && paging->total() == 42; }, 8000));
    window->resize(900, 800);
    ASSERT_TRUE(spinUntil([&] { return !list->isWide() && list->cards()->model()->rowCount() >= 5; }, 8000));
    // Each turn adds one page of five to the cards: 5 to 10, then 10 to 15.
    for (const int rows : {10, 15}) {
        // A scroll during a load may not ask for another page, so the previous load has to end
        // first.
        ASSERT_TRUE(spinUntil([&] { return !paging->isBusy(); }, 15000));
        list->cards()->scrollToBottom();
        // scrollToBottom brings the last card into view; setting the bar to its maximum makes sure
        // that the very end is reached.
        list->cards()->verticalScrollBar()->setValue(list->cards()->verticalScrollBar()->maximum());
        ASSERT_TRUE(spinUntil([&] { return list->cards()->model()->rowCount() >= rows; }, 8000)) << rows;
    }
    window->resize(1280, 800);

    // From her lease: refused while the seeded request is pending.
    const QJsonObject lease = tdLease(app, token);
    ASSERT_FALSE(lease.isEmpty());
    const int leaseId = lease.value("id").toInt();
    FormDialog* form = tdTerminate(window, lease, "Lease ending, clearing by 30th Nov");
    ASSERT_TRUE(form);
    // No error is expected before this point, so any count above zero is the refusal. The form
    // must also be idle before it is cancelled.
    ASSERT_TRUE(spinUntil([&] { return app.ui().count("error") > 0 && !form->isBusy(); }, 8000));
    EXPECT_EQ(app.ui().shown.last().title, "Error");
    EXPECT_EQ(app.ui().shown.last().message, "Could not submit request: " + kPending);
    // A refused form stays open, and the next attempt needs it gone, since it looks for the dialog
    // on top.
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(window) == nullptr; }, 15000));

    // The agency rejects the seeded request; the second try goes through and lands in its desk.
    const auto admin = app.sandbox().request(
        "POST", QStringLiteral("/api/auth/login"),
        QJsonObject{{"identifier", e2e::primaryAdmin().email}, {"password", e2e::primaryAdmin().password}});
    // Kept apart from the tenant's token: the refund desk is read and changed with this one.
    const QByteArray adminToken = admin.body.value("data").toObject().value("accessToken").toString().toUtf8();
    ASSERT_FALSE(adminToken.isEmpty()) << admin.status;
    const QJsonArray seeded = tdPending(app, adminToken, leaseId);
    // Exactly one pending request is the precondition: its id is rejected next and later told
    // apart from the new one.
    ASSERT_EQ(seeded.size(), 1);
    const int seededId = seeded.at(0).toObject().value("id").toInt();
    const auto rejected = app.sandbox().request("PATCH", QStringLiteral("/api/agent/deposits/refund-requests/%1").arg(seededId),
                                                QJsonObject{{"status", "rejected"}}, adminToken);
    ASSERT_EQ(rejected.status, 200);
    // Counted before the attempt, so that an earlier success message can't be taken for this one.
    const int successes = app.ui().count("success");
    form = tdTerminate(window, lease, "Lease ending, clearing by 30th Nov");
    ASSERT_TRUE(form);
    ASSERT_TRUE(spinUntil([&] { return app.ui().count("success") > successes; }, 8000)) << tdText(app.shownErrors());
    EXPECT_EQ(app.ui().shown.last().title, "Request Submitted");
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(window) == nullptr; }, 15000));
    const QJsonArray pending = tdPending(app, adminToken, leaseId);
    ASSERT_EQ(pending.size(), 1);
    // The desk again holds one pending request, so the size alone proves nothing new. The
    // different id shows that the rejected one left and another took its place.
    EXPECT_NE(pending.at(0).toObject().value("id").toInt(), seededId);
    EXPECT_EQ(pending.at(0).toObject().value("reason").toString(), "Lease ending, clearing by 30th Nov");
    // The test typed no amount into the form; the request is expected to carry the lease's whole
    // deposit.
    EXPECT_DOUBLE_EQ(pending.at(0).toObject().value("requested_amount").toDouble(), lease.value("deposit_amount").toDouble());

    // A second attempt is refused again.
    const int errors = app.ui().count("error");
    form = tdTerminate(window, lease, "Again");
    ASSERT_TRUE(form);
    ASSERT_TRUE(spinUntil([&] { return app.ui().count("error") > errors && !form->isBusy(); }, 8000));
    EXPECT_EQ(app.ui().shown.last().message, "Could not submit request: " + kPending);
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    // Still one: the refused attempt added nothing to the desk.
    EXPECT_EQ(tdPending(app, adminToken, leaseId).size(), 1);
}
