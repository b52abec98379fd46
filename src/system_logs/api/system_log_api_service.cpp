/*
 * Fetches the audit trail over HTTP: a page of entries with optional filters, and the list of
 * entity types. Both calls follow the same path: the GET is awaited on the held HttpHelper,
 * ApiResponseHandler turns the response into a JSON object, and that object is read into typed
 * values. A page of entries is read by the model and handed on even when its success flag is
 * false, while the entity types are checked here key by key. Nothing is caught, so a failure at
 * any step reaches the caller through its co_await.
 */
#include "system_logs/api/system_log_api_service.h"

#include "foundation/http/api_response_handler.h"
#include "foundation/log.h"
#include "foundation/strict_json.h"

#include <QJsonArray>

namespace {
const QString kLogsPath = QStringLiteral("/api/agent/system-logs/get-system-logs");
const QString kEntityTypesPath = QStringLiteral("/api/agent/system-logs/get-distinct-entity-types-for-dropdown");

// A filter goes into the query only when it holds text.
void addSystemLogFilter(QueryParams& query, const char* key, const std::optional<QString>& v)
{
    // The optional is tested before it is read; none and an empty text both leave the key out.
    if (v && !v->isEmpty())
        query.append({QLatin1String(key), *v});
}
}

SystemLogApiService::SystemLogApiService(HttpHelper helper) : _http(std::move(helper)) {}

QCoro::Task<systemlog::SystemLogResponse> SystemLogApiService::getSystemLogs(int page, std::optional<QString> username,
                                                                            std::optional<QString> startDate,
                                                                            std::optional<QString> endDate,
                                                                            std::optional<QString> entityType)
{
    // For page 2, username "ann" and an empty end date the query is page=2, limit=5, username=ann.
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(pageLimit)});
    addSystemLogFilter(query, "username", username);
    addSystemLogFilter(query, "start_date", startDate);
    addSystemLogFilter(query, "end_date", endDate);
    addSystemLogFilter(query, "entity_type", entityType);
    // The search and the reply are the user's data: only the page and the count are logged.
    logLine(QStringLiteral("System logs request: %1 page %2").arg(kLogsPath).arg(page));
    const HttpResponse response = co_await _http.get(kLogsPath, query);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    systemlog::SystemLogResponse reply = systemlog::SystemLogResponse::fromJson(body);
    logLine(QStringLiteral("System logs response: page %1, %2 entries")
                .arg(page)
                .arg(reply.data ? reply.data->data.size() : 0));
    co_return reply;
}

QCoro::Task<QStringList> SystemLogApiService::getDistinctEntityTypes()
{
    const HttpResponse response = co_await _http.get(kEntityTypesPath);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    const QJsonValue success = body.value(QStringLiteral("success"));
    // A missing flag, the text "true" or the number 1 all count as refused. This comes before the
    // data checks, so a refusal without data gives an empty list instead of an error.
    if (!(success.isBool() && success.toBool()))
        co_return QStringList{};
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    const QJsonValue types = data.toObject().value(QStringLiteral("entity_types"));
    if (!types.isArray())
        throw JsonTypeError("type error: \"data.entity_types\" is not a list");
    QStringList out;
    // One element of the wrong kind rejects the whole list; an empty array gives an empty list.
    for (const QJsonValue& t : types.toArray()) {
        if (!t.isString())
            throw JsonTypeError("type error: an entity type is not a text");
        out.append(t.toString());
    }
    co_return out;
}
