/*
 * Reads typed fields out of JSON objects under two policies, and turns optional values back into
 * JSON. The strict readers share one path: look the key up, give none for absent or null, check
 * the kind, then convert. The lenient readers give none where the kind does not fit, and leave
 * numbers, flags and dates to shared conversion helpers. In both namespaces the reader for lists
 * of objects builds on the array reader beside it, so absent and wrong-kind lists are settled
 * there.
 */
#include "foundation/strict_json.h"

#include "foundation/json_readers.h"

#include <cmath>

namespace strictjson {

std::optional<QString> text(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // The kind is checked before converting because Qt's toString() gives an empty string for a
    // non-string, which would pass for a real value. The other strict readers check first for the
    // same reason.
    if (!v.isString())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a text").arg(key).toStdString());
    return v.toString();
}

std::optional<qint64> integer(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a number").arg(key).toStdString());
    // The upper bound is excluded and the lower one allowed: 2^63 is one more than the largest
    // qint64, while -2^63 is exactly the smallest.
    const double d = v.toDouble();
    // Converting a value outside the 64-bit range is undefined: refuse it.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is out of range").arg(key).toStdString());
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(d); // truncated
}

std::optional<bool> flag(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a flag").arg(key).toStdString());
    return v.toBool();
}

std::optional<double> real(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a number").arg(key).toStdString());
    return v.toDouble();
}

std::optional<QDateTime> timestamp(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a text").arg(key).toStdString());
    // Blanks around the text are ignored, but a text of blanks alone is no date and ends in the
    // throw below, unlike an absent key.
    const QString text = v.toString().trimmed();
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) {
        // Tried only after the date-time reading has failed. startOfDay() is used because midnight
        // does not exist on some days in zones that change their clocks then.
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            at = day.startOfDay();
    }
    if (!at.isValid())
        throw JsonTypeError(QStringLiteral("date error: \"%1\" is not a date").arg(key).toStdString());
    return at;
}

// Lets timestamp() do the work and sorts its failures by the kind of the value: "soon" is a
// string, so it gives none, while the number 5 passes the original exception on.
std::optional<QDateTime> timestampOrNone(const QJsonObject& json, const QString& key)
{
    try {
        return timestamp(json, key);
    } catch (const JsonTypeError&) {
        if (json.value(key).isString())
            return std::nullopt;
        throw;
    }
}

std::optional<QJsonObject> object(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isObject())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not an object").arg(key).toStdString());
    return v.toObject();
}

std::optional<QJsonArray> array(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isArray())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a list").arg(key).toStdString());
    return v.toArray();
}

// An empty list comes back as an empty list, not as none, so callers can tell it from an absent
// key. With [{}, 3] the second element throws and the first is lost with it.
std::optional<QList<QJsonObject>> objects(const QJsonObject& json, const QString& key)
{
    const auto list = array(json, key);
    if (!list)
        return std::nullopt;
    QList<QJsonObject> out;
    out.reserve(list->size());
    for (const QJsonValue& e : *list) {
        if (!e.isObject())
            throw JsonTypeError(QStringLiteral("type error: an element of \"%1\" is not an object").arg(key).toStdString());
        out.append(e.toObject());
    }
    return out;
}

// Gives an explicit null for none. An undefined value would not do, since inserting one into a
// QJsonObject removes the key.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<qint64>& v)
{
    return v ? QJsonValue(static_cast<qint64>(*v)) : QJsonValue(QJsonValue::Null);
}
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

QJsonValue orNull(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<Money>& v) { return Money::toJsonOrNull(v); }
QJsonValue orNull(const std::optional<QDateTime>& v)
{
    // timestamp() parses this same format. A UTC time is written with a trailing Z, a local one
    // without any offset.
    return v ? QJsonValue(v->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

} // namespace strictjson

namespace lenientjson {

std::optional<QString> text(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<qint64> integer(const QJsonObject& json, const QString& key) { return JsonReaders::_toInt(json.value(key)); }

std::optional<bool> flag(const QJsonObject& json, const QString& key) { return boolFromJson(json.value(key)); }

std::optional<double> real(const QJsonObject& json, const QString& key) { return JsonReaders::_toDouble(json.value(key)); }

std::optional<QDateTime> timestamp(const QJsonObject& json, const QString& key)
{
    // The helper returns a wrapper around the parsed time, and only its date-time part is passed
    // on.
    const std::optional<JsonDateTime> at = JsonReaders::_toDateTime(json.value(key));
    return at ? std::optional<QDateTime>(at->at) : std::nullopt;
}

std::optional<QJsonObject> object(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    return v.isObject() ? std::optional<QJsonObject>(v.toObject()) : std::nullopt;
}

std::optional<QJsonArray> array(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    return v.isArray() ? std::optional<QJsonArray>(v.toArray()) : std::nullopt;
}

// Skipped elements leave no gap, so positions in the result may differ from those in the JSON:
// [{}, 3, {}] gives two objects. A list without objects, such as [1, 2], gives an empty list and
// not none.
std::optional<QList<QJsonObject>> objects(const QJsonObject& json, const QString& key)
{
    const std::optional<QJsonArray> list = array(json, key);
    if (!list)
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue& e : *list)
        if (e.isObject())
            out.append(e.toObject());
    return out;
}

} // namespace lenientjson
