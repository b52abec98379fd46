#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Reading cash ledger rows and transaction records, kept as the server sent them.
namespace CashRows {
// A timestamp text with its clock time as sent: a zone or offset is read as
// universal time, never turned into local time. None when it is no timestamp.
std::optional<QDateTime> timestamp(const QJsonValue& value);
// The amount as every page shows money ("KSh 43,967.50"); `missing` (as an
// amount when it reads as one) when absent or null; a text that is no amount as sent.
QString money(const QJsonValue& value, const QString& missing);
// The present, non-empty parts joined by one blank.
QString joinedName(const QJsonObject& row, const char* firstKey, const char* lastKey);
// "property / unit", the property alone, or "-" without a property.
QString propertyUnit(const QJsonObject& row);
// A key that is there and not null.
bool has(const QJsonObject& row, const char* key);
// The value's text, or `missing` when absent or null.
QString text(const QJsonObject& row, const char* key, const QString& missing = {});
}
