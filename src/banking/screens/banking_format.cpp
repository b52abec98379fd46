/*
 * Turns money, dates and reconciliation statuses into display text and matching colours. The
 * functions keep no state, and those taking an optional settle the missing case themselves, so
 * record fields can be passed straight in.
 */
#include "banking/screens/banking_format.h"

#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "ui/theme/material_colors.h"

#include <QLocale>

namespace BankingFormat {

QString money(const std::optional<Money>& value) { return value.value_or(Money()).shown(); }

QString plainMoney(const Money& value) { return value.shown(); }

QString date(const std::optional<QDateTime>& value)
{
    return value ? DateUtils::shownDay(value) : QStringLiteral("N/A");
}

QString dateTime(const std::optional<QDateTime>& value)
{
    return value ? DateUtils::shownDayTime(*value) : QStringLiteral("N/A");
}

QString reconciledAt(const std::optional<QDateTime>& value)
{
    return value ? DateUtils::shownDayTime(*value) : QStringLiteral("N/A");
}

// A missing difference counts as zero and so shows as balanced.
QColor differenceColor(const std::optional<Money>& difference)
{
    const Money d = difference.value_or(Money());
    if (d.isZero())
        return Material::green;
    return d.isPositive() ? Material::orange : Material::red;
}

QColor balanceColor(const std::optional<Money>& balance) { return balance.value_or(Money()).isNegative() ? Material::red : Material::green; }

// A missing status is worded as "pending", and statusChipColor gives that same case grey.
QString statusChipText(const std::optional<QString>& status)
{
    return valueInWords(status.value_or(QStringLiteral("pending")));
}

// Matching ignores case, so "COMPLETED" is green too. Pending, missing and unknown statuses all
// end in the grey at the bottom.
QColor statusChipColor(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("completed"))
        return Material::green;
    if (s == QLatin1String("in_progress"))
        return Material::blue;
    if (s == QLatin1String("discrepancy"))
        return Material::orange;
    return Material::grey600;
}

} // namespace BankingFormat
