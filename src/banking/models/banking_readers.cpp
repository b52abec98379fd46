/*
 * Turns single JSON values into optional C++ values for the banking records, and turns those
 * optionals back into JSON. Two kinds of failure are kept apart: a value that does not read comes
 * back as nullopt and costs its own field, while a JsonTypeError leaves the reader as an exception
 * and ends the record or list being read. The functions hold no state, so they can be called in
 * any order.
 */
#include "banking/models/banking_readers.h"

#include "foundation/strict_json.h"

#include <QDate>
#include <QTimeZone>
#include <cmath>

namespace bankingjson {

std::optional<qint64> parseInt(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The bound stays just below the qint64 limit of about 9.22e18, because casting a double
        // outside the target range is undefined behaviour.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    if (!value.isString())
        return std::nullopt;
    QString s = value.toString().trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return std::nullopt;
    // toLongLong would accept a second sign itself: without this check "--5" would lose one sign
    // above and read as 5.
    for (const QChar c : s) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                                        (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
        if (!digit && !hex)
            return std::nullopt;
    }
    bool ok = false;
    // The sign is already off, so v is never negative and negating it cannot overflow. "-0x1F"
    // arrives here as "1F" in base 16 and ends as -31.
    const qint64 v = s.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return negative ? -v : v;
}

std::optional<double> _parseDouble(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<Money> money(const QJsonValue& value) { return Money::read(value); }

std::optional<bool> _parseBool(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isString()) {
        // The text is not trimmed, unlike in parseInt, so " 1" reads as false.
        const QString s = value.toString();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    return std::nullopt;
}

std::optional<QDateTime> _parseDate(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A fraction such as 1.5 gives nullopt, whereas a whole number beyond the limit below
        // throws.
        if (!std::isfinite(d) || std::trunc(d) != d)
            return std::nullopt;
        if (std::fabs(d) > 8.64e15)
            throw JsonTypeError("type error: a date is out of range");
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(d), Qt::LocalTime);
    }
    if (!value.isString())
        return std::nullopt;
    QString s = value.toString().trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // Index 10 follows "yyyy-MM-dd", so "2024-05-01 08:30:00" gets its "T" there.
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    // Ten characters are taken as a bare date, which becomes local midnight.
    if (s.size() == 10) {
        const QDate day = QDate::fromString(s, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        return QDateTime(day, QTime(0, 0), Qt::LocalTime);
    }
    QDateTime parsed = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // A zone suffix (Z or an offset) makes the instant UTC; without one it is local.
    if (parsed.timeSpec() != Qt::LocalTime)
        return parsed.toUTC();
    return parsed;
}

std::optional<QString> text(const QJsonObject& json, const QString& key) { return strictjson::text(json, key); }

QJsonValue orNull(const std::optional<qint64>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<Money>& v) { return Money::toJsonOrNull(v); }
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<QDateTime>& v)
{
    // UTC values are written with a trailing Z and local ones without a zone, so _parseDate reads
    // each back as the same kind of time.
    return v ? QJsonValue(v->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

} // namespace bankingjson
