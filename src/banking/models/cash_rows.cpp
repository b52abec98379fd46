/*
 * Takes timestamps and display texts out of loosely typed ledger rows. A missing or null key leads
 * to a fallback rather than an error: has decides what counts as present, text builds on it, and
 * the name and property helpers build on text.
 */
#include "banking/models/cash_rows.h"

#include "foundation/json_readers.h"
#include "foundation/money/money.h"

#include <QTimeZone>

namespace CashRows {

std::optional<QDateTime> timestamp(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    // "2024-05-01T08:30:00+03:00" becomes 05:30 UTC, while the same text without an offset stays
    // 08:30 local.
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toUTC();
    return parsed;
}

QString money(const QJsonValue& value, const QString& missing)
{
    const bool absent = value.isUndefined() || value.isNull();
    // A missing text that reads as an amount gets the same format as real amounts; otherwise it is
    // returned unchanged.
    if (const std::optional<Money> amount = absent ? Money::readText(missing) : Money::read(value))
        return amount->shown();
    return absent ? missing : json::str(value);
}

bool has(const QJsonObject& row, const char* key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

QString text(const QJsonObject& row, const char* key, const QString& missing)
{
    return has(row, key) ? json::str(row.value(QLatin1String(key))) : missing;
}

QString joinedName(const QJsonObject& row, const char* firstKey, const char* lastKey)
{
    QStringList parts;
    for (const char* key : {firstKey, lastKey}) {
        const QString part = text(row, key);
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

QString propertyUnit(const QJsonObject& row)
{
    const QString property = text(row, "property_name");
    // Without a property the unit is not looked at, so a lone unit also shows "-".
    if (property.isEmpty())
        return QStringLiteral("-");
    const QString unit = text(row, "unit_label");
    return unit.isEmpty() ? property : property + QStringLiteral(" / ") + unit;
}

} // namespace CashRows
