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
#include "ui/widgets/busy_button.h"

#include <QComboBox>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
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

} // namespace

// The demo administrator records a cash payment against one of Grace Achieng's
// overdue bills through "Record Tenant Payment": her statement gains the payment
// as its newest entry, her balance rises by the amount, and the bill owes that
// much less.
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
    ASSERT_EQ(e2e::recordCashPayment(app, *target->tenantId, QStringLiteral("Grace Achieng"), *target->id, QStringLiteral("600"), reference),
              QString());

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
