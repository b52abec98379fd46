#include "expenses/models/expense_format.h"

#include <QLocale>
#include <cmath>

namespace ExpenseFormat {

QString money(double value, const QString& prefix)
{
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Rounded first, so -0.004 reads "KSh 0.00", not "-KSh 0.00".
    const double cents = std::round(value * 100) / 100;
    const QString digits = us.toString(std::fabs(cents), 'f', 2);
    return (cents < 0 ? QStringLiteral("-") : QString()) + prefix + digits;
}

QString plain(double value) { return QString::number(value, 'f', 2); }

QString day(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return QStringLiteral("N/A");
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    return us.toString(value->date(), QStringLiteral("MMM dd, yyyy"));
}

QString isoDay(const std::optional<QDateTime>& value)
{
    return value && value->isValid() ? value->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace ExpenseFormat
