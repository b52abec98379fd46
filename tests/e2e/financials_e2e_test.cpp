#include "app/my_app.h"
#include "e2e/e2e_app.h"
#include "financials/api/agent_dashboard_api_service.h"
#include "financials/controllers/financials_overview_controller.h"
#include "financials/models/financial_overview.h"
#include "financials/screens/financials.h"
#include "financials/screens/financials_overview_screen.h"
#include "financials/screens/financials_tabs.h"
#include "financials/screens/tenant_payments_screen.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

bool financialsSideBarClick(QWidget* window, const QString& route)
{
    auto* bar = window->findChild<SideBar*>();
    if (!bar)
        return false;
    for (SideBarItemRow* r : bar->rows())
        if (r->entry().route == QLatin1String("/agent/financials") && !r->isUnfolded())
            r->click();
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
    ASSERT_TRUE(spinUntil([&] { return window->findChild<SideBar*>() != nullptr; }));
    ASSERT_TRUE(financialsSideBarClick(window, "/agent/financials/overview"));
    RouterDelegate* router = RouterDelegate::root();
    // Unfolding the Financials entry may pass by the bare area route, which moves on to the overview.
    ASSERT_TRUE(spinUntil([&] { return router->currentLocation() == QString("/agent/financials/overview"); }));
    QPointer<FinancialsOverviewScreen> page;
    ASSERT_TRUE(spinUntil([&] {
        page = window->findChild<FinancialsOverviewScreen*>();
        return page && page->controller() && !page->controller()->isLoading() && page->controller()->trendData().size() == 12;
    }, 10000)) << app.shownErrors().toStdString();
    auto& c = *page->controller();

    auto& api = Registry::instance().find<AgentDashboardApiService>();
    for (const char* period : {"Weekly", "Daily", "Yearly", "Monthly"}) {
        page = window->findChild<FinancialsOverviewScreen*>();
        ASSERT_TRUE(page);
        page->pill(period)->click();
        ASSERT_TRUE(spinUntil([&] { return c.selectedPeriod() == period && !c.isLoading(); }, 10000)) << period;
        const FinancialOverview sandbox = FinancialOverview::fromJson(runTask(api.getFinancialOverview(QString(period).toLower())));
        EXPECT_DOUBLE_EQ(c.totalCash(), sandbox.totalCash) << period;
        EXPECT_EQ(c.bankAccountsCount(), sandbox.bankAccountsCount) << period;
        EXPECT_DOUBLE_EQ(c.periodExpenses(), sandbox.periodExpenses) << period;
        EXPECT_EQ(c.trendData(), sandbox.trendData) << period;
        EXPECT_GT(c.bankAccountsCount(), 0);
    }
    EXPECT_TRUE(app.shownErrors().isEmpty()) << app.shownErrors().toStdString();

    window->resize(900, 900);
    Financials* host = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        host = window->findChild<Financials*>();
        return host && host->tabs()->isVisible();
    }));
    EXPECT_TRUE(host->tabs()->button(0)->isChecked());
    host->tabs()->button(3)->click();
    EXPECT_EQ(router->currentLocation(), QString("/agent/financials/tenant-payments"));
    TenantPaymentsScreen* payments = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (payments = window->findChild<TenantPaymentsScreen*>()) != nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return payments->titleBar()->isVisible(); }));
}
