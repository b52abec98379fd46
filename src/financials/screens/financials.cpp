#include "financials/screens/financials.h"
#include "ui/theme/appearance_notifier.h"

#include "app/page_factory.h"
#include "banking/screens/banking_screen.h"

#include <QVBoxLayout>

namespace {
bool financialsBegins(const QString& location, const char* prefix) { return location.startsWith(QLatin1String(prefix)); }
} // namespace

int Financials::_indexForLocation(const QString& location)
{
    if (location == QLatin1String("/agent/financials/overview") || location == QLatin1String("/agent/financials"))
        return 0;
    if (financialsBegins(location, "/agent/financials/banking"))
        return 1;
    if (financialsBegins(location, "/agent/financials/cash"))
        return 2;
    if (financialsBegins(location, "/agent/financials/tenant-payments"))
        return 3;
    if (financialsBegins(location, "/agent/financials/landlord-settlements"))
        return 4;
    if (financialsBegins(location, "/agent/financials/agent-commissions"))
        return 5;
    if (financialsBegins(location, "/agent/financials/expenses"))
        return 6;
    if (financialsBegins(location, "/agent/financials/deposits-ledger") ||
        financialsBegins(location, "/agent/financials/deposit-transactions") ||
        financialsBegins(location, "/agent/financials/deposit-refund-requests"))
        return 7;
    return 0;
}

QString Financials::pageTypeForIndex(int index)
{
    switch (index) {
    case 1: return QStringLiteral("BankingScreen");
    case 2: return QStringLiteral("CashLedgerScreen");
    case 3: return QStringLiteral("TenantPaymentsScreen");
    case 4: return QStringLiteral("LandlordSettlementsScreen");
    case 5: return QStringLiteral("AgentCommissionsScreen");
    case 6: return QStringLiteral("ExpensesScreen");
    case 7: return QStringLiteral("DepositsLedgerScreen");
    default: return QStringLiteral("FinancialsOverviewScreen");
    }
}

QString Financials::pageTypeForLocation(const QString& location)
{
    const struct {
        const char* path;
        bool prefix;
        const char* type;
    } table[] = {
        {"/agent/financials/overview", false, "FinancialsOverviewScreen"},
        {"/agent/financials/cash/", true, "CashDetailsScreen"},
        {"/agent/financials/cash", false, "CashLedgerScreen"},
        {"/agent/financials/landlord-settlements/downloads/", true, "PaymentRunDetailsScreen"},
        {"/agent/financials/landlord-settlements/downloads", false, "LandlordSettlementDownloadsScreen"},
        {"/agent/financials/expenses/general/", true, "ExpenseDetailsScreen"},
        {"/agent/financials/expenses/general", false, "ExpensesScreen"},
        {"/agent/financials/expenses/overview", false, "ExpensesScreen"},
        {"/agent/financials/expenses", false, "ExpensesScreen"},
        {"/agent/financials/tenant-payments/unreconciled", false, "TenantPaymentsScreen"},
        {"/agent/financials/tenant-payments", false, "TenantPaymentsScreen"},
        {"/agent/financials/deposit-transactions", false, "DepositTransactionsScreen"},
        {"/agent/financials/deposit-transactions/", true, "AgentTransactionDetailsScreen"},
        {"/agent/financials/deposit-refund-requests", false, "DepositRefundRequestsScreen"},
        {"/agent/financials/deposit-refund-requests/", true, "AgentRefundRequestDetailsScreen"},
    };
    for (const auto& row : table)
        if (row.prefix ? location.startsWith(QLatin1String(row.path)) : location == QLatin1String(row.path))
            return QLatin1String(row.type);
    return pageTypeForIndex(_indexForLocation(location));
}

Financials::Financials(const QString& location, QWidget* parent) : QWidget(parent)
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    setObjectName(QStringLiteral("Financials"));
    const QString type = pageTypeForLocation(location);
    if (type == QLatin1String("BankingScreen")) {
        _content = new BankingScreen(location);
    } else {
        _content = PageFactory::textPage(type, type);
        _content->setProperty("placeholderPage", true);
    }
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_content);
}
