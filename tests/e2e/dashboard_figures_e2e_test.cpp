#include "app/my_app.h"
#include "billing/api/agent_billing_api_service.h"
#include "dashboard/controllers/dashboard_controller.h"
#include "dashboard/screens/agent_dashboard.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "tenants/screens/tenants_screen.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/widgets/animated_counter.h"
#include "ui/widgets/refresh_failed_notice.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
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

    // The back end goes away. A refresh keeps the figures and says they could not be refreshed.
    app.sandbox().stop();
    AgentDashboard* dashboard = e2e::shownPage<AgentDashboard>(window);
    ASSERT_NE(dashboard, nullptr);
    auto* notice = dashboard->findChild<RefreshFailedNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    QTest::mouseClick(dashboard->findChild<QToolButton*>("refreshButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return notice->isVisible() && !dashboard->controller()->isLoading(); }, 15000));
    EXPECT_TRUE(notice->text().startsWith("The figures shown could not be refreshed: ")) << notice->text().toStdString();
    EXPECT_EQ(shownFigure(window, "statMonthlyCollections"), *month + 1000);
    // A list that cannot load shows the failure with "Try Again", never "No tenants found".
    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/agent/tenants")));
    TenantsScreen* tenants = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        tenants = e2e::shownPage<TenantsScreen>(window);
        return tenants && tenants->scaffold()->body() == ListPageScaffold::Body::Error;
    }, 15000)) << (tenants ? int(tenants->scaffold()->body()) : -1);
    QWidget* failure = tenants->scaffold()->findChild<QWidget*>("errorState");
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_FALSE(tenants->scaffold()->emptyPanel()->isVisible());
    QStringList said;
    for (auto* l : failure->findChildren<QLabel*>())
        said << l->text();
    EXPECT_TRUE(said.contains("The service cannot be reached. Please try again later.")) << said.join(" | ").toStdString();
    QPushButton* retry = nullptr;
    for (auto* b : failure->findChildren<QPushButton*>())
        if (b->text() == "Try Again")
            retry = b;
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    // "Try Again" asks again and, still unreachable, stays on the failure.
    const int errorsBefore = app.ui().count("error");
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return app.ui().count("error") > errorsBefore; }, 15000));
    ASSERT_TRUE(spinUntil([&] { return tenants->scaffold()->body() == ListPageScaffold::Body::Error; }, 15000));
}
