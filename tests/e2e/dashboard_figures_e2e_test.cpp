#include "app/my_app.h"
#include "billing/api/agent_billing_api_service.h"
#include "dashboard/controllers/dashboard_controller.h"
#include "dashboard/screens/agent_dashboard.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "ui/widgets/animated_counter.h"

#include <QDateTime>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// The figure a stat card of the agent dashboard counts up to.
std::optional<qint64> shownFigure(QWidget* window, const char* card)
{
    AgentDashboard* page = e2e::shownPage<AgentDashboard>(window);
    if (!page)
        return std::nullopt;
    QWidget* holder = page->findChild<QWidget*>(QLatin1String(card));
    auto* value = holder ? holder->findChild<AnimatedCounter*>(QStringLiteral("statValue")) : nullptr;
    return value ? std::optional<qint64>(value->target()) : std::nullopt;
}

bool dashboardLoaded(QWidget* window)
{
    AgentDashboard* page = e2e::shownPage<AgentDashboard>(window);
    return page && page->controller() && page->controller()->summary() && !page->controller()->isLoading();
}

} // namespace

// The demo administrator reads the dashboard's month and outstanding figures,
// records a cash payment against one of Grace Achieng's bills through "Record
// Tenant Payment", and comes back to the dashboard: without pressing its
// refresh, the month's collections have risen and the outstanding balance has
// fallen by the payment.
TEST(DashboardFiguresE2e, APaymentRecordedElsewhereMovesTheDashboardTotalsWhenTheUserComesBack)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    ASSERT_TRUE(spinUntil([&] { return dashboardLoaded(window); }, 15000)) << app.shownErrors().toStdString();
    const std::optional<qint64> month = shownFigure(window, "statMonthlyCollections");
    const std::optional<qint64> owed = shownFigure(window, "statOutstandingBalance");
    ASSERT_TRUE(month && owed);

    auto& billing = Registry::instance().find<AgentBillingApiService>();
    BillFilters open;
    open.status = QStringLiteral("overdue");
    open.search = QStringLiteral("Grace Achieng");
    const BillListResponse found = runTask(billing.getBills(1, 20, open));
    ASSERT_TRUE(found.data && found.data->data);
    std::optional<BillListItem> target;
    for (const BillListItem& b : *found.data->data)
        if (b.tenantName == QString("Grace Achieng") && b.outstandingBalance.value_or(Money()) > Money::fromWhole(1000))
            target = b;
    ASSERT_TRUE(target && target->id && target->tenantId);

    RouterDelegate::root()->toNamed("/agent/financials/tenant-payments");
    const QString reference = QStringLiteral("RCT%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    ASSERT_EQ(e2e::recordCashPayment(app, *target->tenantId, QStringLiteral("Grace Achieng"), *target->id, QStringLiteral("1000"),
                                     reference),
              QString());

    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/agent/dashboard")));
    ASSERT_TRUE(spinUntil([&] {
        return dashboardLoaded(window) && shownFigure(window, "statMonthlyCollections") == *month + 1000;
    }, 15000)) << "month " << *month << " now " << shownFigure(window, "statMonthlyCollections").value_or(-1);
    EXPECT_EQ(shownFigure(window, "statOutstandingBalance"), *owed - 1000);
    EXPECT_TRUE(app.shownErrors().isEmpty()) << app.shownErrors().toStdString();
}
