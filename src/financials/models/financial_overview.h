#pragma once

#include "foundation/money/money.h"

#include <QJsonObject>
#include <QList>

// The agency's money position for one period, read from the "data" member of
// the financial overview answer. Read strictly and whole: a value of the
// wrong kind fails the read (JsonTypeError) before anything is kept.
struct FinancialOverview {
    Money totalCash;
    Money physicalCash;
    Money bankBalance;
    int bankAccountsCount = 0;
    Money pendingSettlements;
    Money periodExpenses;
    // One object per period bucket ("period_label", "total_income", "total_expenses"), as sent.
    QList<QJsonObject> trendData;

    // Absent or null numbers are 0; numbers must be JSON numbers (an amount
    // that is no readable amount, such as 1e308, is 0), the account count a
    // whole one; "total_cash" an object and "trend_chart" a list of objects.
    static FinancialOverview fromJson(const QJsonObject& data);
    bool operator==(const FinancialOverview&) const = default;
};
