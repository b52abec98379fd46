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
// The same for a present amount (the transaction details).
QString plainMoney(const Money& value);
// "01/03/2024", in the user's time zone.
QString date(const std::optional<QDateTime>& value);
// "01/03/2024 14:30", in the user's time zone.
QString dateTime(const std::optional<QDateTime>& value);
// The same.
QString reconciledAt(const std::optional<QDateTime>& value);

// Zero is balanced (green), above zero orange, below zero red.
QColor differenceColor(const std::optional<Money>& difference);
// Green from zero up, red below.
QColor balanceColor(const std::optional<Money>& balance);

// The reconciliation status chip: its text and colour.
QString statusChipText(const std::optional<QString>& status);
QColor statusChipColor(const std::optional<QString>& status);
} // namespace BankingFormat
