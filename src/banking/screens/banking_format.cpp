#include "banking/screens/banking_format.h"

#include "ui/theme/material_colors.h"

#include <QLocale>

namespace BankingFormat {

namespace {
const QLocale& bankingLocale()
{
    static const QLocale en(QLocale::English, QLocale::UnitedStates);
    return en;
}
} // namespace

QString money(const std::optional<Money>& value) { return value.value_or(Money()).format(QStringLiteral("KSh ")); }

QString plainMoney(const Money& value) { return value.format(QStringLiteral("KSh "), 2, false, Money::Sign::afterPrefix); }

QString date(const std::optional<QDateTime>& value)
{
    return value ? bankingLocale().toString(*value, QStringLiteral("MMM dd, yyyy")) : QStringLiteral("N/A");
}

QString dateTime(const std::optional<QDateTime>& value)
{
    return value ? bankingLocale().toString(*value, QStringLiteral("dd MMM yyyy, hh:mm AP")) : QStringLiteral("N/A");
}

QString reconciledAt(const std::optional<QDateTime>& value)
{
    return value ? bankingLocale().toString(*value, QStringLiteral("MMM dd, yyyy hh:mm AP")) : QStringLiteral("N/A");
}

QColor differenceColor(const std::optional<Money>& difference)
{
    const Money d = difference.value_or(Money());
    if (d.isZero())
        return Material::green;
    return d.isPositive() ? Material::orange : Material::red;
}

QColor balanceColor(const std::optional<Money>& balance) { return balance.value_or(Money()).isNegative() ? Material::red : Material::green; }

QString statusChipText(const std::optional<QString>& status)
{
    return status.value_or(QStringLiteral("pending")).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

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
