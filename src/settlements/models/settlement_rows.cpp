#include "settlements/models/settlement_rows.h"

#include "foundation/http/api_path.h"
#include "foundation/json_readers.h"

#include <QRegularExpression>

namespace {
bool settleHasValue(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }
} // namespace

namespace SettlementRows {

std::optional<qint64> idOf(const QJsonObject& row)
{
    return ApiPath::strictInteger(json::str(row.value(QStringLiteral("id"))).trimmed());
}

QString statusOf(const QJsonObject& row) { return json::str(row.value(QStringLiteral("status"))).toLower(); }

QString textOr(const QJsonObject& row, const QString& key, const QString& fallback)
{
    const QJsonValue v = row.value(key);
    return settleHasValue(v) ? json::str(v) : fallback;
}

double amountOf(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (!settleHasValue(v))
        return 0;
    return json::number(v).value_or(0);
}

QString amountText(double value) { return QString::number(value, 'f', 2); }

QString amountText(const QJsonObject& row, const QString& key) { return amountText(amountOf(row, key)); }

QString datePart(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (!settleHasValue(v))
        return QStringLiteral("-");
    const QString text = json::str(v);
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    return t < 0 ? text : text.left(t);
}

QString formatUnitLabel(const QJsonValue& value)
{
    if (!settleHasValue(value))
        return QStringLiteral("-");
    const QString text = json::str(value).trimmed();
    if (text.isEmpty() || text == QLatin1String("-"))
        return QStringLiteral("-");
    if (!text.startsWith(QLatin1String("property_units_unit_label_")))
        return text;
    static const QRegularExpression level(QStringLiteral("_l_(\\d+)_"));
    if (const QRegularExpressionMatch m = level.match(text); m.hasMatch())
        return QStringLiteral("Unit ") + m.captured(1);
    static const QRegularExpression trailing(QStringLiteral("(\\d+)$"));
    if (const QRegularExpressionMatch m = trailing.match(text); m.hasMatch())
        return QStringLiteral("Unit ") + m.captured(1);
    return QStringLiteral("Unit");
}

bool canApprove(const QJsonObject& row)
{
    const QString s = statusOf(row);
    return idOf(row) && (s == QLatin1String("draft") || s == QLatin1String("pending"));
}

bool canPayOut(const QJsonObject& row) { return idOf(row) && statusOf(row) == QLatin1String("approved"); }

} // namespace SettlementRows

namespace SettlementPicks {

const QStringList& nameKeys(Kind kind)
{
    static const QStringList landlord{QStringLiteral("business_name"), QStringLiteral("company_name"), QStringLiteral("contact_name")};
    static const QStringList property{QStringLiteral("property_name"), QStringLiteral("name")};
    static const QStringList unit{QStringLiteral("unit_label"), QStringLiteral("name")};
    return kind == Kind::Landlord ? landlord : kind == Kind::Property ? property : unit;
}

QString fixedWord(Kind kind)
{
    return kind == Kind::Landlord ? QStringLiteral("Landlord") : kind == Kind::Property ? QStringLiteral("Property")
                                                                                      : QStringLiteral("Unit");
}

std::optional<qint64> idOf(const QJsonObject& entry) { return SettlementRows::idOf(entry); }

QString displayName(const QJsonObject& entry, Kind kind)
{
    for (const QString& key : nameKeys(kind)) {
        const QJsonValue v = entry.value(key);
        if (settleHasValue(v))
            return json::str(v);
    }
    return fixedWord(kind);
}

std::optional<QJsonObject> find(const QList<QJsonObject>& entries, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const QJsonObject& e : entries)
        if (idOf(e) == id)
            return e;
    return std::nullopt;
}

QString resolveFilterName(const QString& fallback, const QStringList& keys, const QList<QJsonObject>& options,
                          std::optional<qint64> selectedId)
{
    if (!selectedId)
        return fallback;
    for (const QJsonObject& option : options) {
        if (idOf(option) != selectedId)
            continue;
        for (const QString& key : keys) {
            const QJsonValue v = option.value(key);
            if (!settleHasValue(v))
                continue;
            const QString text = json::str(v).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return fallback;
}

} // namespace SettlementPicks
