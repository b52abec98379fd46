#pragma once

#include "expenses/models/expense_models.h"

#include <QList>
#include <QString>

// The overview's rules, without widgets: the chart's top and label step,
// its period labels, the compact amounts and the breakdown's order.
namespace ExpenseOverview {
// "Today", "This Week", "This Month" (also for an unknown type), "This Year".
QString periodLabel(const QString& chartType);
// "2.5K", "1.2M", "950": one decimal from a thousand up, whole numbers below.
QString compact(const Money& amount);
// The step between the amount axis labels for a top value.
double smartInterval(double top);
// "03" -> "Mar"; 13 -> "M13"; a text that is no integer stays as it is.
QString monthName(const QString& text);
// The bottom label of one period for the chart type (Monthly "2025-03" -> "Mar", Daily "2025-03-14" -> "Mar 14").
QString periodAxisLabel(const QString& chartType, const QString& label);
// 1.2 x the largest total; at least the tallest paid or pending bar; 1000 when nothing is above 0.
// The amounts compare exactly; the top is a drawing figure.
double chartTop(const QList<AggregatedExpenseTrend>& trend);
// The periods by label, the newest label first (an absent label last); the list itself keeps its order.
QList<AggregatedExpenseTrend> breakdown(const QList<AggregatedExpenseTrend>& trend);
// Paid over total; 0 when the total is not above 0; not capped at 1.
double progress(const std::optional<ExpenseSummary>& summary);
}
