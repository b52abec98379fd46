/*
 * Turns the JSON of payment channels and their pick-list rows into ids, labels and display text,
 * and builds the body for saving a channel. The functions keep no state between calls and take
 * missing or null fields as normal, mostly answering with a dash or an empty value. The table
 * cells and the card lines draw on the same helpers, so a change to a helper can show in both.
 */
#include "agent_portal/models/payment_channel_rules.h"

#include "foundation/json_readers.h"

#include <cmath>

namespace PaymentChannels {

namespace {
QString textOr(const QJsonValue& v, const QString& fallback)
{
    const QString s = json::str(v);
    return s.isEmpty() ? fallback : s;
}

// The first key that is neither missing nor null decides. Later keys are not tried, even if the
// text of that value turns out empty.
QString firstLabel(const QJsonObject& row, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QJsonValue v = row.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return json::str(v);
    }
    return {};
}

bool present(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}
} // namespace

const QStringList& channelTypes()
{
    // Built on the first call and kept, so callers can hold on to the returned reference.
    static const QStringList types = {QStringLiteral("bank"),     QStringLiteral("mobile_money"),
                                      QStringLiteral("paybill"),  QStringLiteral("till"),
                                      QStringLiteral("shortcode"), QStringLiteral("other")};
    return types;
}

std::optional<qint64> idOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The bound lies just under 2^53 (9007199254740992), up to which a double holds each
        // integer exactly, so the cast loses nothing. 12.0 gives 12, while 12.5 and 1e16 give
        // none.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        // The whole text must be a base 10 number: "42" gives 42, while "42a" and an empty text
        // give none.
        const qint64 v = value.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    return std::nullopt;
}

bool isActive(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() == 1.0;
    if (value.isString()) {
        // Spaces around the text and its case do not matter, so " TRUE " counts as active.
        const QString s = value.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1");
    }
    return false;
}

QString bankLabel(const QJsonObject& row) { return firstLabel(row, {"name", "bank_name", "label"}); }
QString accountLabel(const QJsonObject& row) { return firstLabel(row, {"name", "account_name", "label"}); }

QList<QJsonObject> withoutRepeatedIds(const QList<QJsonObject>& rows)
{
    QList<QJsonObject> out;
    QList<QJsonValue> seen;
    for (const QJsonObject& row : rows) {
        const QJsonValue id = row.value(QStringLiteral("id"));
        // Compares the JSON values themselves, so the number 5 and the text "5" are different ids
        // and both rows stay. Rows without an id share the undefined value, so only the first of
        // them stays.
        if (seen.contains(id))
            continue;
        seen.append(id);
        out.append(row);
    }
    return out;
}

QString typeCell(const QJsonObject& c) { return textOr(c.value(QStringLiteral("channel_type")), QStringLiteral("-")); }

// A linked bank's name goes first, then the provider, then a dash. Unlike the card line, an empty
// bank name falls through to the provider here.
QString bankCell(const QJsonObject& c)
{
    const QJsonValue bank = c.value(QStringLiteral("bank"));
    if (bank.isObject()) {
        const QString name = json::str(bank.toObject().value(QStringLiteral("name")));
        if (!name.isEmpty())
            return name;
    }
    return textOr(c.value(QStringLiteral("provider")), QStringLiteral("-"));
}

QString accountCell(const QJsonObject& c)
{
    // toObject() gives an empty object when the field is missing or of another type, so the
    // lookups below need no check of their own.
    const QJsonObject account = c.value(QStringLiteral("bank_account")).toObject();
    const QString name = json::str(account.value(QStringLiteral("account_name")));
    // The name decides: an account with a number but no name shows as a dash.
    if (name.isEmpty())
        return QStringLiteral("-");
    return name + QStringLiteral(" • ") + json::str(account.value(QStringLiteral("account_number")));
}

QString shortCodeCell(const QJsonObject& c) { return textOr(c.value(QStringLiteral("identifier")), QStringLiteral("-")); }

QString statusCell(const QJsonObject& c)
{
    return isActive(c.value(QStringLiteral("is_active"))) ? QStringLiteral("Active") : QStringLiteral("Inactive");
}

// The card delegate picks font and colour by a line's position, so a change in the order or number
// of lines must be made there too.
QStringList cardLines(const QJsonObject& c)
{
    QString line1 = QStringLiteral("Type: ") + typeCell(c) + QStringLiteral(" • ");
    if (c.value(QStringLiteral("bank")).isObject())
        line1 += QStringLiteral("Bank: ") + json::str(c.value(QStringLiteral("bank")).toObject().value(QStringLiteral("name")));
    else if (present(c, "provider"))
        line1 += QStringLiteral("Provider: ") + json::str(c.value(QStringLiteral("provider")));
    else
        line1 += QStringLiteral("-");

    QString line2;
    if (c.value(QStringLiteral("bank_account")).isObject()) {
        const QJsonObject a = c.value(QStringLiteral("bank_account")).toObject();
        line2 = QStringLiteral("Bank account: ") + json::str(a.value(QStringLiteral("account_name"))) + QStringLiteral(" • ")
              + json::str(a.value(QStringLiteral("account_number")));
    } else {
        const QString identifier = json::str(c.value(QStringLiteral("identifier")));
        line2 = identifier.isEmpty() ? QStringLiteral("-") : QStringLiteral("Short code: ") + identifier;
    }
    return {line1, line2, QStringLiteral("Status: ") + statusCell(c)};
}

QJsonObject buildBody(const QString& channelType, const QString& provider, const QString& identifier,
                      qint64 bankAccountId, bool active)
{
    QJsonObject body;
    body.insert(QStringLiteral("channel_type"), channelType);
    // An empty text is sent as JSON null, so the key is present in the body either way.
    body.insert(QStringLiteral("provider"), provider.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(provider));
    body.insert(QStringLiteral("identifier"), identifier.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(identifier));
    body.insert(QStringLiteral("bank_account_id"), bankAccountId);
    body.insert(QStringLiteral("is_active"), active);
    return body;
}

} // namespace PaymentChannels
