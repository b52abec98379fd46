#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "tenant_portal/controllers/tenant_dashboard_controller.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "tenant_portal/screens/tenant_dashboard.h"
#include "ui/widgets/animated_counter.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>
#include <cmath>

using e2e::E2eApp;

namespace {

std::string tpText(const QString& s) { return s.toStdString(); }

QString tpCounted(QWidget* page, const QString& name)
{
    auto* counter = page->findChild<AnimatedCounter*>(name);
    if (!counter)
        return QStringLiteral("<none>");
    spinUntil([&] { return !counter->isRunning(); }, 8000);
    return counter->text();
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
    ASSERT_TRUE(spinUntil([&] { return page->controller()->dashboard().has_value() && !page->controller()->isLoading(); }, 8000))
        << tpText(app.shownErrors());

    const QByteArray token = app.auth().accessToken().value_or(QString()).toUtf8();
    const auto answer = app.sandbox().request("GET", QStringLiteral("/api/tenant/dashboard"), {}, token);
    ASSERT_EQ(answer.status, 200);
    const QJsonObject data = answer.body.value("data").toObject();
    const QJsonObject summary = data.value("summary").toObject();
    const double balance = summary.value("current_balance").toDouble();
    EXPECT_EQ(tpCounted(page, "currentBalanceCounter"),
              QStringLiteral("KES ") + (balance < 0 ? QStringLiteral("-") : QString()) +
                  QLocale(QStringLiteral("en_US")).toString(double(std::llround(std::abs(balance))), 'f', 0));
    EXPECT_EQ(tpCounted(page, "upcomingBillsCounter"), QString::number(summary.value("upcoming_bills_count").toInt()));
    EXPECT_EQ(tpCounted(page, "activeLeasesCounter"), QString::number(summary.value("active_leases_count").toInt()));
    EXPECT_EQ(tpCounted(page, "openMaintenanceCounter"), QString::number(summary.value("open_maintenance_requests").toInt()));
    EXPECT_EQ(page->findChildren<QWidget*>("billRow").size(), std::min<qsizetype>(5, data.value("upcoming_bills").toArray().size()));
    QStringList properties;
    for (QLabel* l : page->findChildren<QLabel*>("leaseProperty"))
        properties << l->text();
    EXPECT_TRUE(properties.contains("Westlands Court")) << tpText(properties.join(", "));
    EXPECT_TRUE(app.shownErrors().isEmpty()) << tpText(app.shownErrors());

    auto* files = page->findChild<QToolButton*>("viewPropertyFilesButton");
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(files->isEnabled());
    files->click();
    ASSERT_TRUE(spinUntil([&] { return app.app().router()->currentLocation() == "/tenant/property-files"; }));
    app.app().router()->back();
    EXPECT_TRUE(spinUntil([&] { return e2e::shownPage<TenantDashboard>(window) != nullptr; }));
}
