#include "financials/models/financial_overview.h"

#include "foundation/strict_json.h"

#include <cmath>
#include <limits>

FinancialOverview FinancialOverview::fromJson(const QJsonObject& data)
{
    FinancialOverview o;
    if (const auto cash = strictjson::object(data, QStringLiteral("total_cash"))) {
        o.totalCash = strictjson::real(*cash, QStringLiteral("total")).value_or(0);
        o.physicalCash = strictjson::real(*cash, QStringLiteral("physical_cash")).value_or(0);
        o.bankBalance = strictjson::real(*cash, QStringLiteral("bank_balance")).value_or(0);
        // A count: a whole number, never a real with a fraction.
        const double count = strictjson::real(*cash, QStringLiteral("bank_accounts_count")).value_or(0);
        if (count != std::floor(count))
            throw JsonTypeError("type error: \"bank_accounts_count\" is not a whole number");
        if (count > std::numeric_limits<int>::max() || count < std::numeric_limits<int>::min())
            throw JsonTypeError("type error: \"bank_accounts_count\" is out of range");
        o.bankAccountsCount = int(count);
    }
    o.pendingSettlements = strictjson::real(data, QStringLiteral("pending_settlements")).value_or(0);
    o.periodExpenses = strictjson::real(data, QStringLiteral("period_expenses")).value_or(0);
    o.trendData = strictjson::objects(data, QStringLiteral("trend_chart")).value_or(QList<QJsonObject>{});
    return o;
}
