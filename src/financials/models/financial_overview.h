#pragma once

#include <QJsonObject>
#include <QList>

// The agency's money position for one period, read from the "data" member of
// the financial overview answer. Read strictly and whole: a value of the
// wrong kind fails the read (JsonTypeError) before anything is kept.
struct FinancialOverview {
    double totalCash = 0;
    double physicalCash = 0;
    double bankBalance = 0;
    int bankAccountsCount = 0;
    double pendingSettlements = 0;
    double periodExpenses = 0;
    // One object per period bucket ("period_label", "total_income", "total_expenses"), as sent.
    QList<QJsonObject> trendData;

    // Absent or null numbers are 0; numbers must be JSON numbers, the account
    // count a whole one; "total_cash" an object and "trend_chart" a list of objects.
    static FinancialOverview fromJson(const QJsonObject& data);
    bool operator==(const FinancialOverview&) const = default;
};
