#include "foundation/http/envelope.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

namespace envelope {

namespace {
bool isNoneValue(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }
} // namespace

std::optional<QJsonObject> dataObjectIfAny(const QJsonObject& answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (data.isObject())
        return data.toObject();
    return std::nullopt;
}

QJsonObject dataObject(const QJsonObject& answer) { return dataObjectIfAny(answer).value_or(QJsonObject()); }

QJsonObject requireDataObject(const QJsonObject& answer, const QJsonObject& whenMissing, NullData null)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (data.isUndefined() || (data.isNull() && null == NullData::IsMissing))
        return whenMissing;
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    return data.toObject();
}

QJsonArray dataArray(const QJsonObject& answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    return data.isArray() ? data.toArray() : QJsonArray();
}

QList<QJsonObject> objectsOf(const QJsonArray& array)
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : array)
        if (v.isObject())
            out.append(v.toObject());
    return out;
}

QList<QJsonObject> listRows(const QJsonValue& value)
{
    if (value.isArray())
        return objectsOf(value.toArray());
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    for (const char* key : {"data", "items", "rows"}) {
        const QJsonValue inner = object.value(QLatin1String(key));
        if (isNoneValue(inner))
            continue;
        return inner.isArray() ? objectsOf(inner.toArray()) : QList<QJsonObject>();
    }
    return {};
}

Page page(const QJsonObject& answer)
{
    Page result;
    const QJsonValue data = answer.value(QStringLiteral("data"));
    const QJsonObject dataObj = data.toObject();
    if (data.isArray()) {
        result.items = objectsOf(data.toArray());
    } else if (data.isObject()) {
        for (const char* key : {"items", "data", "rows"})
            if (const QJsonValue rows = dataObj.value(QLatin1String(key)); rows.isArray()) {
                result.items = objectsOf(rows.toArray());
                break;
            }
    } else if (const QJsonValue items = answer.value(QStringLiteral("items")); items.isArray()) {
        result.items = objectsOf(items.toArray());
    }

    const QList<QJsonObject> sources = {
        dataObj.value(QStringLiteral("pagination")).toObject(),
        dataObj.value(QStringLiteral("meta")).toObject(),
        answer.value(QStringLiteral("pagination")).toObject(),
        answer.value(QStringLiteral("meta")).toObject(),
        dataObj,
        answer,
    };
    auto count = [&sources](const char* key) -> std::optional<qint64> {
        for (const QJsonObject& source : sources)
            if (const auto v = intFromJson(source.value(QLatin1String(key))))
                return v;
        return std::nullopt;
    };
    result.page = count("page");
    result.limit = count("limit");
    result.total = count("total");
    result.totalPages = count("totalPages");
    return result;
}

Pagination Pagination::fromJson(const QJsonObject& json, Reading counts)
{
    auto read = [&json, counts](const char* key) {
        const QString k = QLatin1String(key);
        return counts == Reading::Strict ? strictjson::integer(json, k) : lenientjson::integer(json, k);
    };
    return {read("page"), read("limit"), read("total"), read("totalPages")};
}

QJsonObject Pagination::toJson() const
{
    using strictjson::orNull;
    return QJsonObject{{QStringLiteral("page"), orNull(page)},
                       {QStringLiteral("limit"), orNull(limit)},
                       {QStringLiteral("total"), orNull(total)},
                       {QStringLiteral("totalPages"), orNull(totalPages)}};
}

} // namespace envelope
