/*
 * Turns the JSON of an overview answer into typed figures in one pass. Amounts go through one
 * helper that checks the kind and then reads the exact value, while the account count is checked
 * as a double before it becomes an int. The record is filled in a local, so a throw part way hands
 * the caller nothing.
 */
#include "financials/models/financial_overview.h"

#include "foundation/strict_json.h"

#include <cmath>
#include <limits>

namespace {
// An amount: a JSON number (another kind fails the read), held exactly.
Money overviewMoney(const QJsonObject& json, const QString& key)
{
    (void)strictjson::real(json, key);
    return Money::read(json.value(key)).value_or(Money());
}
}

FinancialOverview FinancialOverview::fromJson(const QJsonObject& data)
{
    FinancialOverview o;
    // With no object here, the three cash amounts and the count keep their zero defaults.
    if (const auto cash = strictjson::object(data, QStringLiteral("total_cash"))) {
        o.totalCash = overviewMoney(*cash, QStringLiteral("total"));
        o.physicalCash = overviewMoney(*cash, QStringLiteral("physical_cash"));
        o.bankBalance = overviewMoney(*cash, QStringLiteral("bank_balance"));
        // A count: a whole number, never a real with a fraction.
        const double count = strictjson::real(*cash, QStringLiteral("bank_accounts_count")).value_or(0);
        if (count != std::floor(count))
            throw JsonTypeError("type error: \"bank_accounts_count\" is not a whole number");
        // Tested on the double, because converting an out-of-range double to int is undefined
        // behaviour.
        if (count > std::numeric_limits<int>::max() || count < std::numeric_limits<int>::min())
            throw JsonTypeError("type error: \"bank_accounts_count\" is out of range");
        o.bankAccountsCount = int(count);
    }
    o.pendingSettlements = overviewMoney(data, QStringLiteral("pending_settlements"));
    o.periodExpenses = overviewMoney(data, QStringLiteral("period_expenses"));
    o.trendData = strictjson::objects(data, QStringLiteral("trend_chart")).value_or(QList<QJsonObject>{});
    return o;
}
