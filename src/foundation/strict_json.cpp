#include "foundation/strict_json.h"

#include <cmath>

namespace strictjson {

std::optional<QString> text(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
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
    const double d = v.toDouble();
    // Converting a value outside the 64-bit range is undefined: refuse it.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is out of range").arg(key).toStdString());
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

QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<qint64>& v)
{
    return v ? QJsonValue(static_cast<qint64>(*v)) : QJsonValue(QJsonValue::Null);
}
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

} // namespace strictjson
