#pragma once

#include "foundation/money/money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How the settlement pages read a settlement row (the list's JSON object, kept
// as it arrives). Widget-free, so
// the controller, the pages and the export share one reading.
namespace SettlementRows {

// The row's `id` in text form (missing: empty) as a whole number; none when it is not one.
std::optional<qint64> idOf(const QJsonObject& row);
// `status` in text form, lower-cased ("" when missing).
QString statusOf(const QJsonObject& row);
// A key's text as it arrives, or `fallback` when the key is missing or null.
QString textOr(const QJsonObject& row, const QString& key, const QString& fallback = QStringLiteral("-"));
// An amount: the key's text form (missing: "0") read as a decimal number, 0 when it is not one.
Money amountOf(const QJsonObject& row, const QString& key);
// The amount as every page shows money ("KSh 1,234.56").
QString amountText(const QJsonObject& row, const QString& key);
QString amountText(const Money& value);
// A period date as every page shows a day; "-" when the key is missing.
QString datePart(const QJsonObject& row, const QString& key);
// The unit label: "-" for nothing, a plain label trimmed, and for a generated
// "property_units_unit_label_" key "Unit <n>" from "_l_<n>_" or the trailing
// digits, else "Unit".
QString formatUnitLabel(const QJsonValue& value);

// The row's two actions: approve while draft or pending, pay out while
// approved; neither for an id that is not a whole number.
bool canApprove(const QJsonObject& row);
bool canPayOut(const QJsonObject& row);

} // namespace SettlementRows
