/*
 * Turns trend and summary data into the texts, axis figures and order that an expense overview
 * displays. The functions share no state: each works from its arguments alone, and amounts stay
 * exact Money values until a figure is needed for drawing or a shortened text. chartTop() yields
 * an axis top above 0, the kind of value smartInterval() splits into label steps.
 */
#include "expenses/models/expense_overview.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ExpenseOverview {

QString periodLabel(const QString& chartType)
{
    if (chartType == QLatin1String("Daily"))
        return QStringLiteral("Today");
    if (chartType == QLatin1String("Weekly"))
        return QStringLiteral("This Week");
    if (chartType == QLatin1String("Yearly"))
        return QStringLiteral("This Year");
    return QStringLiteral("This Month");
}

QString compact(const Money& amount)
{
    // The one decimal of a shortened figure is a display rounding of the exact cents.
    if (amount >= Money::fromWhole(1000000))
        return QString::number(double(amount.cents()) / 100000000, 'f', 1) + QLatin1Char('M');
    // 2,500 is 250,000 cents, and 250,000 / 100,000 gives "2.5K". A negative amount fails both
    // comparisons, so it is printed unshortened.
    if (amount >= Money::fromWhole(1000))
        return QString::number(double(amount.cents()) / 100000, 'f', 1) + QLatin1Char('K');
    return QString::number(amount.wholeUnits());
}

double smartInterval(double top)
{
    if (top == 0)
        return 1000;
    // The magnitude of the value written as a whole number.
    const QString whole = QString::number(std::round(top), 'f', 0);
    // The digit count gives the power of ten: 3400 has four digits, so the magnitude is 1000, the
    // ratio 3.4 and the step 1000. Likewise 1200 steps by 500 and 7000 by 2000.
    const double magnitude = std::pow(10.0, double(whole.size() - 1));
    const double ratio = top / magnitude;
    if (ratio <= 1)
        return 0.2 * magnitude;
    if (ratio <= 2)
        return 0.5 * magnitude;
    if (ratio <= 5)
        return magnitude;
    return 2 * magnitude;
}

QString monthName(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        return text;
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (n >= 1 && n <= 12)
        return QLatin1String(kMonths[n - 1]);
    return QStringLiteral("M") + QString::number(n);
}

QString periodAxisLabel(const QString& chartType, const QString& label)
{
    // The month is what follows the last dash. Labels under six characters are kept whole, as are
    // weekly and yearly ones.
    if (chartType == QLatin1String("Monthly"))
        return label.size() >= 6 ? monthName(label.mid(label.lastIndexOf(QLatin1Char('-')) + 1)) : label;
    if (chartType == QLatin1String("Daily")) {
        const QStringList parts = label.split(QLatin1Char('-'));
        if (label.contains(QLatin1Char('-')) && parts.size() >= 3)
            return monthName(parts.at(1)) + QLatin1Char(' ') + parts.at(2);
    }
    return label;
}

double chartTop(const QList<AggregatedExpenseTrend>& trend)
{
    Money total, bar;
    for (const AggregatedExpenseTrend& t : trend) {
        // Both maxima start at zero, so absent or negative amounts never lower them. With a total
        // of 100 and a paid bar of 130, the top is 130, not 120.
        total = std::max(total, t.totalAmount.value_or(Money()));
        bar = std::max({bar, t.totalPaid.value_or(Money()), t.totalPending.value_or(Money())});
    }
    // A top of 0 would give an axis from 0 to 0.
    const double top = std::max(total.times(1.2), bar).toDouble();
    return top > 0 ? top : 1000;
}

QList<AggregatedExpenseTrend> breakdown(const QList<AggregatedExpenseTrend>& trend)
{
    QList<AggregatedExpenseTrend> out = trend;
    // Labels compare as text, so date order relies on zero-padded, year-first labels. Equal labels
    // keep their incoming order.
    std::stable_sort(out.begin(), out.end(), [](const AggregatedExpenseTrend& a, const AggregatedExpenseTrend& b) {
        return a.periodLabel.value_or(QString()) > b.periodLabel.value_or(QString());
    });
    return out;
}

double progress(const std::optional<ExpenseSummary>& summary)
{
    // A ratio for the bar only; the figures themselves stay exact.
    const Money total = summary ? summary->totalAmount.value_or(Money()) : Money();
    // A positive total implies that the summary exists, so it is dereferenced only then. 250 paid
    // of 1000 gives 0.25.
    return total.isPositive() ? summary->totalPaid.value_or(Money()).toDouble() / total.toDouble() : 0;
}

} // namespace ExpenseOverview
