#pragma once

#include "foundation/money/money.h"

#include <QDateTime>
#include <QString>
#include <optional>

// How the expense pages write money and dates (each page names its form).
namespace ExpenseFormat {
// "KSh 12,500.00": grouped digits, two decimals; a minus sign before the prefix.
QString money(const Money& value, const QString& prefix = QStringLiteral("KSh "));
// "1500.00": two decimals, no grouping (the payment dialog's texts).
QString plain(const Money& value);
// "Mar 07, 2025" (en_US) of the date as held, or "N/A".
QString day(const std::optional<QDateTime>& value);
// "yyyy-MM-dd" of the date as held, or empty.
QString isoDay(const std::optional<QDateTime>& value);
}
