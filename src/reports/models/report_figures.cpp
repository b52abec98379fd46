/*
 * Turns report records into the strings, percentages and chart values a view shows, keeping no
 * state between calls. The first namespace serves the figures and charts and treats missing counts
 * as zero. The second serves the statement: the kind of a ledger entry decides the sign of its
 * displayed amount, and the text helpers fall back to "N/A" or a dash when a value is absent.
 */
#include "reports/models/report_figures.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace ReportFigures {

QString money(const Money& amount) { return amount.format(QStringLiteral("KSh "), 0); }

QString count(std::optional<qint64> value)
{
    return QString::number(value.value_or(0));
}

QString percent(double value)
{
    // The value is already on a 0 to 100 scale: 87.46 gives "87.5%", while a fraction such as
    // 0.875 would give "0.9%".
    return QString::number(value, 'f', 1) + QLatin1Char('%');
}

double occupancy(const std::optional<ReportSummary>& properties)
{
    const double occupied = properties ? double(properties->occupiedUnits.value_or(0)) : 0;
    const double unoccupied = properties ? double(properties->unoccupiedUnits.value_or(0)) : 0;
    const double all = occupied + unoccupied;
    // Seven occupied and one unoccupied give 7 / 8 * 100 = 87.5; the test keeps 0 / 0 from
    // yielding NaN.
    return all > 0 ? occupied / all * 100.0 : 0.0;
}

double axisTop(const Money& collected, const Money& outstanding, const Money& maintenance)
{
    const Money largest = std::max({collected, outstanding, maintenance});
    return largest.isPositive() ? largest.toDouble() * 1.25 : 100.0;
}

QPair<double, double> ringValues(const std::optional<ReportSummary>& properties)
{
    // Reading *n needs no further check, because an absent count fails the "> 0" test first.
    const auto value = [](std::optional<qint64> n) { return n.value_or(0) > 0 ? double(*n) : 0.001; };
    if (!properties)
        return {0.001, 0.001};
    return {value(properties->occupiedUnits), value(properties->unoccupiedUnits)};
}

QPair<QString, QString> splitFigure(const QString& label, const QString& figure)
{
    // The trailing blank is part of the match, so "Paid 3" is split but "Paidup 3" is not; case
    // matters too.
    for (const char* word : {"Paid ", "Inactive ", "Pending "}) {
        const QString prefix = QLatin1String(word);
        if (figure.startsWith(prefix))
            return {prefix.trimmed(), figure.mid(prefix.size())};
    }
    return {label, figure};
}

} // namespace ReportFigures

namespace StatementText {

Kind kindOf(const LedgerEntry& entry)
{
    const QString type = entry.entryType.value_or(QString()).toLower();
    if (type == QLatin1String("payment"))
        return Kind::Payment;
    if (type == QLatin1String("adjustment"))
        return Kind::Adjustment;
    // An absent or unknown type lands here as well, so its positive amount is shown as negative.
    return Kind::Charge;
}

Money displayedAmount(const LedgerEntry& entry)
{
    const Money amount = entry.amount.value_or(Money());
    // A charge of 1500 becomes -1500, and one already held as -1500 stays so instead of flipping
    // back.
    return kindOf(entry) == Kind::Charge && amount.isPositive() ? -amount : amount;
}

QString absoluteMoney(const Money& value)
{
    return QStringLiteral("KSh ") + value.abs().plain();
}

QString money(const Money& value)
{
    return (value.isNegative() ? QStringLiteral("-") : QString()) + absoluteMoney(value);
}

std::optional<QString> _capitalize(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text->left(1).toUpper() + text->mid(1);
}

QString typeLabel(const LedgerEntry& entry)
{
    // The inner QString is a copy because replace() edits in place and the entry is const;
    // "late_fee" ends up as "Late fee".
    const std::optional<QString> spaced =
        entry.entryType ? std::optional<QString>(QString(*entry.entryType).replace(QLatin1Char('_'), QLatin1Char(' '))) : std::nullopt;
    const std::optional<QString> label = _capitalize(spaced);
    return label && !label->isEmpty() ? *label : QStringLiteral("—");
}

QString referenceText(const LedgerEntry& entry)
{
    const QString type = entry.referenceType ? entry.referenceType->toUpper() : QStringLiteral("—");
    const QString id = entry.referenceId ? *entry.referenceId : QStringLiteral("—");
    return type + QStringLiteral(" / ") + id;
}

QString entryDate(const LedgerEntry& entry)
{
    if (!entry.createdAt || !entry.createdAt->at.isValid())
        return QStringLiteral("N/A");
    // No conversion to local time happens here: the day is that of the zone the value is held in.
    return entry.createdAt->at.toString(QStringLiteral("dd/MM/yyyy"));
}

QString _formatDate(const std::optional<QDate>& date)
{
    if (!date || !date->isValid())
        return QStringLiteral("N/A");
    return QStringLiteral("%1/%2/%3").arg(date->day()).arg(date->month()).arg(date->year());
}

QString periodText(const std::optional<QDate>& start, const std::optional<QDate>& end)
{
    QString range;
    // Only presence is tested, so a date that is set but invalid reads "from N/A".
    if (start && end)
        range = _formatDate(start) + QStringLiteral(" to ") + _formatDate(end);
    else if (start)
        range = QStringLiteral("from ") + _formatDate(start);
    else if (end)
        range = QStringLiteral("until ") + _formatDate(end);
    else
        range = QStringLiteral("All time");
    return QStringLiteral("Period: ") + range;
}

bool _isCustomDateRange(const std::optional<QDate>& start, const std::optional<QDate>& end, const QDateTime& now)
{
    if (!start || !end)
        return false;
    const QDate today = now.date();
    QDate yearAgo(today.year() - 1, today.month(), today.day());
    if (!yearAgo.isValid()) // 29 February: the day that follows it
        yearAgo = QDate(today.year() - 1, 3, 1);
    const QDateTime reference = yearAgo.startOfDay();
    // Whole days, truncated: a difference of 1 day and 23 hours is 1.
    const qint64 msPerDay = 86400000;
    // With now at 10 June 2025 15:00, a start of 9 June 2024 is 1 day off and passes as the
    // default, 8 June is 2 and counts as custom. An end of 9 June 2025 is 39 hours off, so 1; 8
    // June is 63 hours, so 2.
    const qint64 fromStart = std::abs(start->startOfDay().msecsTo(reference)) / msPerDay;
    const qint64 fromEnd = std::abs(end->startOfDay().msecsTo(now)) / msPerDay;
    return fromStart > 1 || fromEnd > 1;
}

} // namespace StatementText
