#include "app/my_app.h"
#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "billing/screens/billing_overview_tab.h"
#include "dashboard/controllers/dashboard_controller.h"
#include "dashboard/screens/agent_dashboard.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "reports/controllers/reports_controller.h"
#include "reports/models/report_figures.h"
#include "reports/screens/reports_overview_tab.h"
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

// The cells of one CSV line (quoted cells may hold commas and doubled quotes).
QStringList csvCells(const QString& line)
{
    QStringList out;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted && c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
            cell += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            out << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    return out << cell;
}

// Whole shillings of a figure as a card shows it ("KSh 1,234,568").
qint64 shownWhole(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit() || c == QLatin1Char('-'))
            digits += c;
    return digits.toLongLong();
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

    // Outstanding as the four places count it. The bills export row by row:
    // every live bill's unpaid part (all time), and of those the rent bills
    // due by today (the report's "Outstanding Rent" for the month to date).
    const HttpResponse file = runTask(billing.exportBills(QStringLiteral("csv"), 1, 5));
    ASSERT_EQ(file.statusCode, 200);
    QStringList lines = QString::fromUtf8(file.body).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 1);
    const QStringList header = csvCells(lines.takeFirst());
    const auto column = [&header](const char* name) { return header.indexOf(QLatin1String(name)); };
    const qsizetype amountAt = column("Amount (KES)"), paidAt = column("Paid (KES)"), owedAt = column("Outstanding (KES)"),
                    statusAt = column("Status"), dueAt = column("Due Date"), typeAt = column("Type");
    ASSERT_TRUE(amountAt >= 0 && paidAt >= 0 && owedAt >= 0 && statusAt >= 0 && dueAt >= 0 && typeAt >= 0)
        << header.join(',').toStdString();
    // The report asks up to the local day.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    Money total, paid, owedAll, owedDue;
    for (const QString& line : lines) {
        const QStringList cells = csvCells(line);
        if (QStringList{"draft", "voided", "cancelled"}.contains(cells.value(statusAt)))
            continue;
        const Money amount = Money::parse(cells.value(amountAt));
        const Money paidOn = Money::parse(cells.value(paidAt));
        const Money left = std::max(Money(), Money::parse(cells.value(owedAt)));
        total += amount;
        paid += std::min(amount, paidOn);
        owedAll += left;
        if (cells.value(typeAt) == QLatin1String("rent") && !cells.value(dueAt).isEmpty() && cells.value(dueAt) <= today)
            owedDue += left;
    }

    // Billing Overview, all time: Total less Paid is Outstanding, Outstanding is the
    // export's and the Dashboard's; a payment beyond a bill is credit, not Paid.
    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/agent/billing")));
    auto& billingController = Registry::instance().find<BillingController>();
    ASSERT_TRUE(spinUntil([&] {
        return e2e::shownPage<BillingOverviewTab>(window) && !billingController.isLoadingOverview()
               && billingController.billingOverview() && !window->findChildren<QWidget*>("overviewCard").isEmpty();
    }, 15000)) << app.shownErrors().toStdString();
    const BillStatistics bills = billingController.billingOverview()->bills.value_or(BillStatistics{});
    EXPECT_EQ(bills.totalAmount.value_or(Money()) - bills.paidAmount.value_or(Money()), bills.outstandingAmount.value_or(Money()));
    EXPECT_EQ(bills.totalAmount, total);
    EXPECT_EQ(bills.paidAmount, paid);
    EXPECT_EQ(bills.outstandingAmount, owedAll);
    QMap<QString, QString> cards;
    for (QWidget* card : e2e::shownPage<BillingOverviewTab>(window)->findChildren<QWidget*>("overviewCard")) {
        auto* figure = card->findChild<QLabel*>("overviewFigure");
        cards.insert(card->property("cardLabel").toString(), figure ? figure->text() : QString());
        QStringList texts;
        for (QLabel* l : card->findChildren<QLabel*>())
            texts << l->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("All Time"))) << texts.join('|').toStdString();
    }
    EXPECT_EQ(shownWhole(cards.value("Outstanding")), *owed - 1000) << cards.value("Outstanding").toStdString();

    // Reports, month to date: the rent still owed on bills due by today.
    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/agent/reports")));
    auto& reports = ReportsController::registered();
    ASSERT_TRUE(spinUntil([&] {
        return e2e::shownPage<ReportsOverviewTab>(window) && reports.outstandingRentSummary()
               && !reports.isLoadingOutstandingRent();
    }, 15000)) << app.shownErrors().toStdString();
    EXPECT_EQ(reports.outstandingRentSummary()->totalOutstanding, owedDue);
    // The card may count up to its figure, and is drawn after the controller holds it.
    const auto kpiText = [&] {
        auto* tab = e2e::shownPage<ReportsOverviewTab>(window);
        QWidget* kpi = tab ? tab->findChild<QWidget*>("kpi_Outstanding") : nullptr;
        auto* shown = kpi ? kpi->findChild<QLabel*>("kpiValue") : nullptr;
        return shown ? shown->text() : QString();
    };
    EXPECT_TRUE(spinUntil([&] { return kpiText() == ReportFigures::money(owedDue); }, 10000)) << kpiText().toStdString();
    EXPECT_TRUE(app.shownErrors().isEmpty()) << app.shownErrors().toStdString();

    // Back on the Dashboard, the back end goes away. A refresh keeps the figures and says they could not be refreshed.
    ASSERT_TRUE(e2e::clickSideBar(window, QStringLiteral("/agent/dashboard")));
    ASSERT_TRUE(spinUntil([&] { return dashboardLoaded(window); }, 15000)) << app.shownErrors().toStdString();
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
