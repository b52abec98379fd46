#include "app/my_app.h"
#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "e2e/e2e_app.h"
#include "financials/controllers/unpaid_bills.h"
#include "financials/screens/reconciled_payments_tab.h"
#include "financials/screens/record_tenant_payment_dialog.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/busy_button.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

struct Statement {
    qint64 total = -1;
    double balance = 0;
    QJsonObject newest;
};

// The tenant's account statement as the tenant page reads it: its size, the
// current balance and the newest entry.
Statement statementOf(qint64 tenantId)
{
    auto& tenants = Registry::instance().find<AgentTenantApiService>();
    const QJsonObject page = runTask(tenants.getTenantAccountStatement(QString::number(tenantId), 1, 5));
    Statement out;
    out.total = page.value("pagination").toObject().value("total").toInteger(-1);
    out.balance = page.value("summary").toObject().value("current_balance").toDouble();
    const QJsonArray rows = page.value("entries").isArray() ? page.value("entries").toArray() : page.value("data").toArray();
    if (!rows.isEmpty())
        out.newest = rows.first().toObject();
    return out;
}

// A wheel turn of one notch over the middle of `target`, as a desktop's wheel sends it.
void wheelOver(QWidget* target, int delta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(target, &e);
}

// Opens `box` with a click and clicks its entry `index` in the list that drops down.
bool clickEntry(QComboBox* box, int index)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* view = box->view();
    if (!spinUntil([&] { return view->isVisible(); })) {
        ADD_FAILURE() << "the list did not drop down";
        return false;
    }
    // The drop-down ignores a release within a double-click interval of opening (that is the opening click's).
    spinFor(QApplication::doubleClickInterval() + 50);
    view->scrollTo(box->model()->index(index, 0));
    const QRect at = view->visualRect(box->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
    if (!spinUntil([&] { return !view->isVisible(); })) {
        ADD_FAILURE() << "the list stayed open";
        return false;
    }
    EXPECT_EQ(box->currentIndex(), index);
    return box->currentIndex() == index;
}

} // namespace

// The demo administrator records a cash payment against one of Grace Achieng's
// overdue bills through "Record Tenant Payment": her statement gains the payment
// as its newest entry, her balance rises by the amount, and the bill owes that
// much less. The wheel over the chosen bill changes nothing; while the payment
// posts the dialog says so and no way out works.
TEST(TenantLedgerE2e, APaymentRecordedThroughTheWindowMovesTheStatementAndBalance)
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

    // One of Grace's bills that the payment dialog offers: an overdue one (her arrears).
    auto& billing = Registry::instance().find<AgentBillingApiService>();
    BillFilters overdue;
    overdue.status = QStringLiteral("overdue");
    overdue.search = QStringLiteral("Grace Achieng");
    const BillListResponse found = runTask(billing.getBills(1, 20, overdue));
    ASSERT_TRUE(found.data && found.data->data && !found.data->data->isEmpty());
    std::optional<BillListItem> target;
    for (const BillListItem& b : *found.data->data)
        if (b.tenantName == QString("Grace Achieng") && b.outstandingBalance.value_or(Money()) > Money::fromWhole(600))
            target = b;
    ASSERT_TRUE(target && target->id && target->tenantId);
    const Statement before = statementOf(*target->tenantId);
    ASSERT_GT(before.total, 0);

    const QString reference = QStringLiteral("RCT%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    QTest::mouseClick(tab->scaffold()->primaryButton(), Qt::LeftButton);
    RecordTenantPaymentDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = window->findChild<RecordTenantPaymentDialog*>()) != nullptr; }));
    dialog->chooseTenant(*target->tenantId, QStringLiteral("Grace Achieng"));
    ASSERT_TRUE(spinUntil([&] { return dialog->unpaidBills()->hasLoaded(); }, 10000)) << app.shownErrors().toStdString();
    int index = -1;
    for (int i = 0; i < dialog->unpaidBills()->bills().size(); ++i)
        if (dialog->unpaidBills()->bills().at(i).id == target->id)
            index = i + 1; // after "Please select a bill"
    ASSERT_GT(index, 0);
    QComboBox* bill = dialog->billBox();
    ASSERT_TRUE(clickEntry(bill, index));
    ASSERT_TRUE(bill->hasFocus());
    const QString amount = dialog->amountField()->text();
    // Four notches over the chosen bill, which keeps focus: the form scrolls, the bill stays.
    const int towards = index + 1 < bill->count() ? -120 : 120; // towards entries that are there
    for (int notch = 0; notch < 4; ++notch)
        wheelOver(bill, towards);
    EXPECT_EQ(bill->currentIndex(), index);
    ASSERT_EQ(dialog->selectedBill() ? dialog->selectedBill()->id : std::nullopt, target->id);
    EXPECT_EQ(dialog->amountField()->text(), amount);

    dialog->chooseMethod("cash");
    QLineEdit* amountEdit = dialog->amountField()->lineEdit();
    amountEdit->setFocus(Qt::TabFocusReason);
    amountEdit->selectAll();
    QTest::keyClicks(amountEdit, "600");
    auto* referenceField = dialog->findChild<QLineEdit*>("referenceField");
    ASSERT_NE(referenceField, nullptr);
    QTest::keyClicks(referenceField, reference);

    // While the payment posts (the back end holds its answer) the dialog says so and stays.
    EXPECT_EQ(e2e::postHeldAndTryToLeave(app, dialog).toStdString(), "");
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Payment recorded successfully"); }, 15000))
        << app.shownErrors().toStdString();
    ASSERT_TRUE(spinUntil([&] { return window->findChild<RecordTenantPaymentDialog*>() == nullptr; }));

    const Statement after = statementOf(*target->tenantId);
    EXPECT_EQ(after.total, before.total + 1);
    EXPECT_EQ(after.newest.value("entry_type").toString(), QString("payment"));
    EXPECT_DOUBLE_EQ(after.newest.value("amount").toDouble(), 600.0);
    EXPECT_TRUE(after.newest.value("description").toString().contains(reference)) << after.newest.value("description").toString().toStdString();
    EXPECT_NEAR(after.balance, before.balance + 600.0, 0.005);
    EXPECT_NEAR(after.newest.value("balance_after").toDouble(), after.balance, 0.005);

    // The bill owes 600 less.
    BillFilters same;
    same.tenantId = QString::number(*target->tenantId);
    const BillListResponse bills = runTask(billing.getBills(1, 100, same));
    ASSERT_TRUE(bills.data && bills.data->data);
    bool seen = false;
    for (const BillListItem& b : *bills.data->data)
        if (b.id == target->id) {
            seen = true;
            EXPECT_EQ(b.outstandingBalance.value_or(Money()), target->outstandingBalance.value_or(Money()) - Money::fromWhole(600));
        }
    EXPECT_TRUE(seen);
}
