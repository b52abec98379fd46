#pragma once

#include "deposits/models/deposit.h"

#include <QString>
#include <optional>

// What the tenant's deposit pages show of a deposit record or movement,
// worked out without widgets. Colours are "#RRGGBB" names; a missing value
// shows its fallback, never fails.
namespace TenantDepositsText {

// The section of the deposits layout for a location as the router records
// it: 1 (transactions) for exactly "/tenant/deposits", else 0 (my deposits).
int sectionForLocation(const QString& location);

// My deposits. Grouped by thousands with two decimals (12,500.00); "—" for none.
QString amount(const std::optional<Money>& value);
// The same with the record's currency and a blank in front when it has one (KES 12,500.00).
QString cardAmount(const Deposit& d, const std::optional<Money>& value);
// "dd MMM yyyy" (05 Mar 2025); "—" for none.
QString day(const std::optional<JsonDateTime>& at);
// The balance, else the held deposit.
std::optional<Money> heldOf(const Deposit& d);
// The unpaid balance, else what displayUnpaidAmount works out.
std::optional<Money> unpaidOf(const Deposit& d);
// The unpaid amount shows in red while displayUnpaidAmount is above 0.
bool unpaidIsDue(const Deposit& d);
// What a refund request asks for: the held amount, 0 without one.
Money refundAmountOf(const Deposit& d);
// The status chip: "_" as blanks, the first letter upper-cased ("Partial refund",
// PAID stays PAID); "Unknown" without a status.
QString statusText(const std::optional<QString>& status);
// The dot and text colour of a status, and the card's accent gradient.
QString statusColour(const std::optional<QString>& status);
QString statusAccentFrom(const std::optional<QString>& status);
QString statusAccentTo(const std::optional<QString>& status);
// The lease badge: upper-cased, in the colour of its status.
QString leaseBadge(const QString& leaseStatus);
QString leaseColour(const QString& leaseStatus);

// Transactions. "KSh " and whole shillings grouped (KSh 12,500); "N/A" for none.
QString ksh(const std::optional<Money>& value);
// dd/MM/yyyy (DateUtils::formatDate); "N/A" for none.
QString txDay(const std::optional<JsonDateTime>& at);
// The code, else "#" and the id, else "#N/A".
QString code(const Deposit& d);
// Property and unit joined by " - ", the one present alone, or none.
std::optional<QString> placeLine(const Deposit& d);
// The held deposit, else the balance, else the amount less what was refunded and deducted.
std::optional<Money> txHeldOf(const Deposit& d);
// The chip: upper-cased with "_" as blanks; "N/A" without a status.
QString chipText(const std::optional<QString>& status);
// The chip's background, text-and-dot and border colours (case-insensitive; grey for any other).
struct Chip {
    QString fill;
    QString text;
    QString border;
};
Chip chip(const std::optional<QString>& status);
// The card stripe's gradient of a transaction type (grey for any other or none).
QString stripeFrom(const std::optional<QString>& type);
QString stripeTo(const std::optional<QString>& type);

}
