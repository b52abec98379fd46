/*
 * Writes amounts and optional dates as text, with a fixed fallback for a date that is absent or
 * invalid.
 */
#include "expenses/models/expense_format.h"

#include "foundation/formatting/date_utils.h"

#include <QLocale>
#include <cmath>

namespace ExpenseFormat {

QString money(const Money& value, const QString& prefix) { return value.format(prefix); }

QString plain(const Money& value) { return value.plain(); }

QString day(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return QStringLiteral("N/A");
    return DateUtils::shownDay(value);
}

QString isoDay(const std::optional<QDateTime>& value)
{
    // Takes the value's own date without a zone change: 7 March 2025 at 23:30 gives "2025-03-07".
    return value && value->isValid() ? value->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace ExpenseFormat
