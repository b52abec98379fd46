/*
 * Picks records, rows and paging counts out of the back end's JSON answers. The plain readers give
 * an empty result for a missing or wrong "data", while requireDataObject and the strict rules of
 * page() throw JsonTypeError. page() works in a fixed order: it finds the rows, looks for each
 * count in several places, then works out missing counts from both if asked. Pagination instead
 * reads its figures from one object, under fixed or caller-given names. Nothing is kept between
 * calls.
 */
#include "foundation/http/envelope.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

namespace envelope {

namespace {
bool isNoneValue(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }
} // namespace

// Lets a caller tell an empty record from none: {"data":{}} gives an empty object, {"data":[]}
// gives nullopt. dataObject gives an empty object for both.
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
    // Absent and null are told apart here: with NullData::IsWrong a null skips this return and
    // fails the object test below.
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
    // The first key with a value decides, even when that value is no list:
    // {"data":null,"items":[{}]} gives one row, {"data":5,"items":[{}]} gives none. page()
    // searches in another order and, unless strict, passes over such a value.
    for (const char* key : {"data", "items", "rows"}) {
        const QJsonValue inner = object.value(QLatin1String(key));
        if (isNoneValue(inner))
            continue;
        return inner.isArray() ? objectsOf(inner.toArray()) : QList<QJsonObject>();
    }
    return {};
}

Page page(const QJsonObject& answer) { return page(answer, PageRules{}); }

namespace {
// For [{"a":1}, 7], Skip gives one row, Empty gives two with the second blank, and Fail throws.
// Empty therefore keeps each row at its position in the list.
QList<QJsonObject> rowsOf(const QJsonArray& array, const PageRules& rules)
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : array) {
        if (v.isObject())
            out.append(v.toObject());
        else if (rules.otherRows == PageRules::OtherRows::Empty)
            out.append(QJsonObject());
        else if (rules.otherRows == PageRules::OtherRows::Fail)
            throw JsonTypeError("type error: a row is not an object");
    }
    return out;
}
} // namespace

Page page(const QJsonObject& answer, const PageRules& rules)
{
    Page result;
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // A "data" that is no object becomes an empty one here, so the count search below needs no
    // special case for a list.
    const QJsonObject dataObj = data.toObject();
    bool rowsSent = false;
    if (data.isArray()) {
        result.items = rowsOf(data.toArray(), rules);
        rowsSent = true;
    } else if (data.isObject()) {
        for (const char* key : {"items", "data", "rows"}) {
            const QJsonValue rows = dataObj.value(QLatin1String(key));
            if (rows.isArray()) {
                result.items = rowsOf(rows.toArray(), rules);
                rowsSent = true;
                // Keys after the first list are not looked at, so even strict rules do not check
                // their kinds.
                break;
            }
            if (rules.strictKinds && !isNoneValue(rows))
                throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a list").arg(QLatin1String(key)).toStdString());
        }
    } else if (const QJsonValue items = answer.value(QStringLiteral("items")); items.isArray()) {
        // Reached only when "data" is neither a list nor an object: {"data":{},"items":[{}]} gives
        // no rows.
        result.items = rowsOf(items.toArray(), rules);
        rowsSent = true;
    }

    // The order is the precedence, with dedicated paging objects ahead of loose keys. Each count
    // is searched for separately, so "page" and "total" may come from different places.
    const QList<QJsonObject> sources = {
        dataObj.value(QStringLiteral("pagination")).toObject(),
        dataObj.value(QStringLiteral("meta")).toObject(),
        answer.value(QStringLiteral("pagination")).toObject(),
        answer.value(QStringLiteral("meta")).toObject(),
        dataObj,
        answer,
    };
    auto count = [&sources, &rules](const char* key) -> std::optional<qint64> {
        for (const QJsonObject& source : sources) {
            const QJsonValue v = source.value(QLatin1String(key));
            // Strict rules refuse an integer sent as text, which the lenient reading accepts. Only
            // places visited before the count is found are checked.
            if (rules.strictKinds && !isNoneValue(v) && !v.isDouble())
                throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a number").arg(QLatin1String(key)).toStdString());
            if (const auto n = intFromJson(v))
                return n;
        }
        return std::nullopt;
    };
    result.page = count("page");
    result.limit = count("limit");
    result.total = count("total");
    result.totalPages = count("totalPages");
    if (rules.workOutCounts) {
        // The total must be settled first, because the page count below dereferences it.
        if (!result.total)
            result.total = rowsSent ? qint64(result.items.size()) : 0;
        if (!result.totalPages) {
            const qint64 limit = result.limit.value_or(rules.defaultLimit);
            // Adding limit - 1 rounds up: with a limit of 5, 11 rows give 15 / 5 = 3 pages, 10
            // give 14 / 5 = 2 and 0 give 4 / 5 = 0. The test on the limit also prevents a division
            // by zero. A default limit used here is not written back to result.limit.
            result.totalPages = limit <= 0 ? 1 : (*result.total + limit - 1) / limit;
        }
    }
    return result;
}

Pagination Pagination::fromJson(const QJsonObject& json, Reading counts)
{
    auto read = [&json, counts](const char* key) {
        const QString k = QLatin1String(key);
        return counts == Reading::Strict ? strictjson::integer(json, k) : lenientjson::integer(json, k);
    };
    // The values fill the struct by position, so their order must match the field order in the
    // header.
    return {read("page"), read("limit"), read("total"), read("totalPages")};
}

Pagination Pagination::fromJson(const QJsonObject& json, const Keys& keys, Reading counts)
{
    auto read = [&json, counts](const QStringList& names) -> std::optional<qint64> {
        // The first key with a value is final. For the names "current" and "page",
        // {"current":null,"page":2} gives 2, but a "current" of the wrong kind throws when strict
        // and reads as none when lenient, without trying "page".
        for (const QString& k : names) {
            if (isNoneValue(json.value(k)))
                continue;
            return counts == Reading::Strict ? strictjson::integer(json, k) : lenientjson::integer(json, k);
        }
        return std::nullopt;
    };
    return {read(keys.page), read(keys.limit), read(keys.total), read(keys.totalPages)};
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
