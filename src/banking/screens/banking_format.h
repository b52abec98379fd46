#pragma once

#include "foundation/money/money.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

// How the banking page writes money and dates, and its shared colour rules.
namespace BankingFormat {
// "KSh 1,250.00"; a missing amount is zero; the minus sign stands before the prefix.
QString money(const std::optional<Money>& value);
// "KSh 12500.00": two decimals, no grouping (the transaction details).
QString plainMoney(const Money& value);
// "Mar 01, 2024" in en_US, from the value as held (no conversion to local time).
QString date(const std::optional<QDateTime>& value);
// "01 Mar 2024, 02:30 PM".
QString dateTime(const std::optional<QDateTime>& value);
// "Mar 01, 2024 02:30 PM".
QString reconciledAt(const std::optional<QDateTime>& value);

// Zero is balanced (green), above zero orange, below zero red.
QColor differenceColor(const std::optional<Money>& difference);
// Green from zero up, red below.
QColor balanceColor(const std::optional<Money>& balance);

// The reconciliation status chip: its text and colour.
QString statusChipText(const std::optional<QString>& status);
QColor statusChipColor(const std::optional<QString>& status);
} // namespace BankingFormat
