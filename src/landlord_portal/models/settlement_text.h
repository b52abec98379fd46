#pragma once

#include "landlord_portal/models/settlement.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// What the landlord's settlement pages show of a settlement or a ledger
// entry, worked out without widgets. Dates in US English whatever the
// interface language, read as the record holds them.
namespace SettlementText {

// "KES " and the whole shillings grouped by thousands (12500 is KES 12,500); `missing` for none.
QString money(const std::optional<Money>& amount, const QString& missing = QStringLiteral("-"));
// "MMM dd" (Mar 05); "-" for none.
QString fmtShort(const std::optional<QDateTime>& at);
// "MMM dd, yyyy" (Mar 05, 2025); "-" for none.
QString fmtLong(const std::optional<QDateTime>& at);
// "dd/MM/yyyy"; "-" for none.
QString formatDate(const std::optional<QDateTime>& at);

// The settlement's date: settlement_date, else paid_at, approved_at, created_at.
std::optional<QDateTime> settlementDateOf(const Settlement& s);
// The period: "01/03/2025 - 31/03/2025" ("-" for an end or start it lacks).
QString periodText(const Settlement& s);
// The same on a card.
QString shortPeriodText(const Settlement& s);
// The code, else "Settlement #" and the id ("N/A" without one).
QString titleOf(const Settlement& s);

// The list's status chip: paid and credit green, pending and debit orange,
// draft grey, cancelled red, anything else blue-grey (compared in lower case).
enum class ListTone { Green, Orange, Grey, Red, BlueGrey };
ListTone listTone(const QString& status);
// The text in capitals, "-" for none or empty.
QString chipText(const std::optional<QString>& status);
// The details page's chip: paid, approved, calculated, pending and cancelled
// each their own; anything else (draft and none included) the rest.
enum class DetailTone { Paid, Approved, Calculated, Pending, Cancelled, Other };
DetailTone detailTone(const std::optional<QString>& status);

// A ledger value as text ("" for none); a number as written.
QString ledgerText(const QJsonValue& value);
// A ledger amount: the value's text read as a decimal number, 0 when it does not read.
Money ledgerNumber(const QJsonValue& value);
// The table's date: the first ten characters of created_at, "-" without one.
QString ledgerDay(const QJsonValue& createdAt);
// The card's date: "MMM dd, yyyy" of an ISO-8601 text, else its first ten characters, "-" when empty.
QString formatLedgerDate(const QJsonValue& createdAt);
// The entry is a credit ("credit" in any case).
bool isCredit(const QJsonObject& entry);

}
