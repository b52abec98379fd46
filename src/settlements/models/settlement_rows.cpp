/*
 * Turns the loosely typed JSON of a settlement row into ids, statuses, amounts, day texts and unit
 * labels, and tells which action a row permits. Missing and null values are mostly caught by one
 * shared test before the JSON helpers convert the rest. The two action checks build on the id and
 * the lower-cased status.
 */
#include "settlements/models/settlement_rows.h"

#include "foundation/formatting/date_utils.h"
#include "foundation/json_readers.h"

#include <QRegularExpression>

namespace {
// A missing key reads as undefined, which Qt keeps apart from null, so both are tested. Empty text
// does count as a value: textOr returns it and not the fallback.
bool settleHasValue(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }
} // namespace

namespace SettlementRows {

std::optional<qint64> idOf(const QJsonObject& row)
{
    return json::rowId(row);
}

QString statusOf(const QJsonObject& row) { return json::str(row.value(QStringLiteral("status"))).toLower(); }

QString textOr(const QJsonObject& row, const QString& key, const QString& fallback)
{
    const QJsonValue v = row.value(key);
    return settleHasValue(v) ? json::str(v) : fallback;
}

Money amountOf(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (!settleHasValue(v))
        return {};
    return Money::of(json::number(v));
}

QString amountText(const Money& value) { return value.shown(); }

QString amountText(const QJsonObject& row, const QString& key) { return amountText(amountOf(row, key)); }

QString datePart(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (!settleHasValue(v))
        return QStringLiteral("-");
    const QString text = json::str(v);
    return DateUtils::shownDay(text).value_or(text);
}

QString formatUnitLabel(const QJsonValue& value)
{
    if (!settleHasValue(value))
        return QStringLiteral("-");
    const QString text = json::str(value).trimmed();
    // Trimming comes first, so a label of blanks alone also gives "-".
    if (text.isEmpty() || text == QLatin1String("-"))
        return QStringLiteral("-");
    if (!text.startsWith(QLatin1String("property_units_unit_label_")))
        return text;
    // Tried before the trailing digits: "property_units_unit_label_l_3_r_12" gives "Unit 3", not
    // "Unit 12".
    static const QRegularExpression level(QStringLiteral("_l_(\\d+)_"));
    if (const QRegularExpressionMatch m = level.match(text); m.hasMatch())
        return QStringLiteral("Unit ") + m.captured(1);
    // Catches keys with no underscore after the number, such as "property_units_unit_label_l_5",
    // which gives "Unit 5".
    static const QRegularExpression trailing(QStringLiteral("(\\d+)$"));
    if (const QRegularExpressionMatch m = trailing.match(text); m.hasMatch())
        return QStringLiteral("Unit ") + m.captured(1);
    return QStringLiteral("Unit");
}

bool canApprove(const QJsonObject& row)
{
    // Narrower than the batch approval check, which lets through any status but approved and paid.
    const QString s = statusOf(row);
    return idOf(row) && (s == QLatin1String("draft") || s == QLatin1String("pending"));
}

bool canPayOut(const QJsonObject& row) { return idOf(row) && statusOf(row) == QLatin1String("approved"); }

} // namespace SettlementRows
