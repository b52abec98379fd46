/*
 * Reads the audit trail's JSON replies into records and writes them back. Reading goes from the
 * outside in: the response reads its data, which reads each entry and then the pagination. The
 * first value that breaks a rule throws JsonTypeError through the whole chain, so no half-read
 * record gets out. Keys that may be missing fall back to a default or stay empty, and writing uses
 * the same keys and nesting.
 */
#include "system_logs/models/system_log.h"

#include "foundation/strict_json.h"

#include <QJsonArray>
#include <cmath>

namespace systemlog {

namespace {

[[noreturn]] void refuse(const QString& what) { throw JsonTypeError(what.toStdString()); }

// A JSON integer or none (absent or null); a fraction is the wrong kind.
std::optional<qint64> wholeNumber(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    // 5.0 passes because its floor equals it, while 5.5 is refused. Values that are not numbers go
    // on to the strict reader below.
    if (v.isDouble() && std::floor(v.toDouble()) != v.toDouble())
        refuse(QStringLiteral("type error: \"%1\" is not an integer").arg(key));
    return strictjson::integer(json, key);
}

template <class T>
T required(std::optional<T> v, const QString& key)
{
    // refuse() does not return, so the dereference below is reached only with a value present.
    if (!v)
        refuse(QStringLiteral("type error: \"%1\" is missing").arg(key));
    return *v;
}

QJsonObject requiredObject(const QJsonObject& json, const QString& key)
{
    // A missing key yields an undefined value, so missing, null and wrong kinds are all refused
    // with the same text.
    const QJsonValue v = json.value(key);
    if (!v.isObject())
        refuse(QStringLiteral("type error: \"%1\" is not an object").arg(key));
    return v.toObject();
}

} // namespace

Pagination Pagination::fromJson(const QJsonObject& json)
{
    Pagination p;
    // Each count has its own fallback, so an empty object reads as total 0, totalPages 0, page 1,
    // limit 10.
    p.total = wholeNumber(json, QStringLiteral("total")).value_or(0);
    p.totalPages = wholeNumber(json, QStringLiteral("totalPages")).value_or(0);
    p.page = wholeNumber(json, QStringLiteral("page")).value_or(1);
    p.limit = wholeNumber(json, QStringLiteral("limit")).value_or(10);
    return p;
}

QJsonObject Pagination::toJson() const
{
    return {{"total", total}, {"totalPages", totalPages}, {"page", page}, {"limit", limit}};
}

SystemLog SystemLog::fromJson(const QJsonObject& json)
{
    SystemLog l;
    // No default may stand in for the id: the list tells repeated entries apart by it, and two
    // entries defaulting to 0 would pass for one.
    l.id = required(wholeNumber(json, QStringLiteral("id")), QStringLiteral("id"));
    l.companyId = required(wholeNumber(json, QStringLiteral("company_id")), QStringLiteral("company_id"));
    l.entityType = required(strictjson::text(json, QStringLiteral("entity_type")), QStringLiteral("entity_type"));
    // Without a value these two stay empty rather than 0, so a missing reference cannot be
    // mistaken for a real id.
    l.entityId = wholeNumber(json, QStringLiteral("entity_id"));
    l.userId = wholeNumber(json, QStringLiteral("user_id"));
    // The fallback covers a missing name only; an empty text stays empty.
    l.userName = strictjson::text(json, QStringLiteral("user_name")).value_or(QStringLiteral("Unknown User"));
    l.severityName = strictjson::text(json, QStringLiteral("severity_name")).value_or(QStringLiteral("info"));
    l.action = required(strictjson::text(json, QStringLiteral("action")), QStringLiteral("action"));
    const QString created = required(strictjson::text(json, QStringLiteral("created_at")), QStringLiteral("created_at"));
    // fromString does not throw on unreadable text but returns an invalid date-time, hence the
    // check that follows. A text ending in Z is read as UTC.
    l.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
    if (!l.createdAt.isValid())
        refuse(QStringLiteral("type error: \"created_at\" is not a date-time"));
    return l;
}

QJsonObject SystemLog::toJson() const
{
    // Empty ids are written as null instead of being left out, and the time keeps its
    // milliseconds, so reading the object again gives the same entry.
    return {{"id", id},
            {"company_id", companyId},
            {"entity_type", entityType},
            {"entity_id", strictjson::orNull(entityId)},
            {"user_id", strictjson::orNull(userId)},
            {"user_name", userName},
            {"severity_name", severityName},
            {"action", action},
            {"created_at", createdAt.toString(Qt::ISODateWithMs)}};
}

SystemLogData SystemLogData::fromJson(const QJsonObject& json)
{
    SystemLogData d;
    const QJsonValue rows = json.value(QStringLiteral("data"));
    if (!rows.isArray())
        refuse(QStringLiteral("type error: \"data\" is not a list"));
    // A single bad row rejects the whole page; rows are not skipped. An empty array is a valid
    // page without entries.
    for (const QJsonValue& row : rows.toArray()) {
        if (!row.isObject())
            refuse(QStringLiteral("type error: a log entry is not an object"));
        d.data.append(SystemLog::fromJson(row.toObject()));
    }
    // The pagination object itself is required, although each of its keys may be missing.
    d.pagination = Pagination::fromJson(requiredObject(json, QStringLiteral("pagination")));
    return d;
}

QJsonObject SystemLogData::toJson() const
{
    QJsonArray rows;
    for (const SystemLog& l : data)
        rows.append(l.toJson());
    return {{"data", rows}, {"pagination", pagination.toJson()}};
}

SystemLogResponse SystemLogResponse::fromJson(const QJsonObject& json)
{
    SystemLogResponse r;
    // A reply without the flag counts as not successful.
    r.success = strictjson::flag(json, QStringLiteral("success")).value_or(false);
    r.message = strictjson::text(json, QStringLiteral("message")).value_or(QString());
    const QJsonValue data = json.value(QStringLiteral("data"));
    // Missing and null both leave the data empty, so a refusal that carries only a message can
    // still be read.
    if (!data.isUndefined() && !data.isNull()) {
        if (!data.isObject())
            refuse(QStringLiteral("type error: \"data\" is not an object"));
        r.data = SystemLogData::fromJson(data.toObject());
    }
    return r;
}

QJsonObject SystemLogResponse::toJson() const
{
    // A default QJsonValue is null, so the data key is written even when there is none.
    return {{"success", success}, {"message", message}, {"data", data ? QJsonValue(data->toJson()) : QJsonValue()}};
}

}
