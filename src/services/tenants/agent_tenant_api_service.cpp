/*
 * Carries the agent's tenant calls to the back end: reading the register, changing a tenant, and
 * reading a tenant's units, statement, payments and bills. Paths with a tenant id come from one
 * helper that refuses a bad id before sending. The changing calls share one write routine that
 * returns an ApiResponse, and the three paged ledgers share one reader that brings their answers
 * into a common shape. The object has no state besides its HTTP helper, so the calls need no
 * particular order.
 */
#include "services/tenants/agent_tenant_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/answer_reader.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"

#include <QJsonArray>

namespace {

// The tenant's own path, or a path under it; an id that is no integer raises.
QString tenantPath(const QString& id, const QString& below = QString())
{
    // Id "42" with "allocate" below it gives /api/agent/tenants/42/allocate. An id that is refused
    // shows up as an empty path() at the end, so the result has to be tested before it is
    // dereferenced. The callers run this inside their coroutine, so the exception surfaces when
    // the task is awaited.
    ApiPath path(QString::fromLatin1(AgentTenantApiService::kBase));
    path.intId(id);
    if (!below.isEmpty())
        path.lit(below);
    const auto text = path.path();
    if (!text)
        throw AppException(QStringLiteral("Invalid tenant ID"));
    return *text;
}

// The data reader for every write call. Data that is present as a list or text raises an error
// instead of passing as an empty object.
QJsonObject tenantDataObject(const QJsonValue& v)
{
    if (!v.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    return v.toObject();
}

// Just the JSON boolean true counts; the number 1, the text "true" and a missing field are all
// failures.
bool tenantSucceeded(const QJsonObject& body)
{
    const QJsonValue success = body.value(QStringLiteral("success"));
    return success.isBool() && success.toBool();
}

// An empty message is treated like a missing one, so the user does not get a blank error.
QString tenantFailureText(const QJsonObject& body, const char* fallback)
{
    const QJsonValue message = body.value(QStringLiteral("message"));
    if (message.isString() && !message.toString().isEmpty())
        return message.toString();
    return QString::fromLatin1(fallback);
}

} // namespace

AgentTenantApiService::AgentTenantApiService(HttpHelper helper) : _http(std::move(helper)) {}

// Page 2 with search "ann", no status and limit 5 gives page=2, limit=5, search=ann. Empty filters
// are dropped, but a search of blanks is not empty and is sent.
QCoro::Task<TenantListResponse> AgentTenantApiService::getTenants(int page, std::optional<QString> search,
                                                                  std::optional<QString> status, int limit)
{
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    if (status && !status->isEmpty())
        query.append({QStringLiteral("status"), *status});
    if (search && !search->isEmpty())
        query.append({QStringLiteral("search"), *search});
    // Not const, because the response is moved into the reader on the next step and must not be
    // used afterwards.
    HttpResponse response = co_await _http.get(QString::fromLatin1(kBase), query);
    // A long page is read on the thread pool; the controller drops it if a newer request overtook it.
    co_return co_await AnswerReader::read<TenantListResponse>(std::move(response), &TenantListResponse::fromJson);
}

QCoro::Task<TenantResponse> AgentTenantApiService::getTenantById(QString id)
{
    const QString path = tenantPath(id);
    const HttpResponse response = co_await _http.get(path);
    co_return TenantResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// The verb picks the helper call, and whatever is neither "POST" nor "PUT" is sent as a DELETE
// without the body. A new verb therefore needs its own branch before it is passed in.
QCoro::Task<ApiResponse<QJsonObject>> AgentTenantApiService::write(QByteArray verb, QString path,
                                                                   std::optional<QJsonObject> body)
{
    // A local, not a conditional inside the co_await: this compiler mishandles those temporaries.
    std::optional<QJsonValue> json;
    // No body leaves json without a value, which differs from an empty object: that one is still
    // sent as {}.
    if (body)
        json = QJsonValue(*body);
    HttpResponse response;
    if (verb == "POST")
        response = co_await _http.post(path, json);
    else if (verb == "PUT")
        response = co_await _http.put(path, json);
    else
        response = co_await _http.deleteRequest(path);
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), tenantDataObject);
}

QCoro::Task<ApiResponse<QJsonObject>> AgentTenantApiService::createTenant(QJsonObject body)
{
    co_return co_await write("POST", QString::fromLatin1(kBase), std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentTenantApiService::updateTenant(QString id, QJsonObject body)
{
    // Resolved first, so a bad id ends the call before any request goes out.
    const QString path = tenantPath(id);
    co_return co_await write("PUT", path, std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentTenantApiService::archiveTenant(QString id)
{
    const QString path = tenantPath(id);
    co_return co_await write("DELETE", path, std::nullopt);
}

QCoro::Task<ApiResponse<QJsonObject>> AgentTenantApiService::allocateUnit(QString tenantId, QJsonObject body)
{
    const QString path = tenantPath(tenantId, QStringLiteral("allocate"));
    co_return co_await write("POST", path, std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentTenantApiService::relocateTenant(QString tenantId, QJsonObject body)
{
    const QString path = tenantPath(tenantId, QStringLiteral("relocate"));
    co_return co_await write("POST", path, std::move(body));
}

QCoro::Task<QJsonObject> AgentTenantApiService::getTenantPropertiesAndUnits(QString tenantId)
{
    const QString path = tenantPath(tenantId, QStringLiteral("properties-units"));
    const HttpResponse response = co_await _http.get(path);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    const QJsonValue data = body.value(QStringLiteral("data"));
    // Success without data is handled as a failure and ends at the throw below.
    if (tenantSucceeded(body) && !data.isUndefined() && !data.isNull()) {
        if (data.isObject()) {
            // The list may sit one level deeper. Data of {"data":[1,2]} comes back as
            // {"data":[1,2]} without its sibling fields, while {"units":[]} has no inner data and
            // comes back as it is.
            const QJsonValue inner = data.toObject().value(QStringLiteral("data"));
            if (!inner.isUndefined() && !inner.isNull())
                co_return QJsonObject{{QStringLiteral("data"), inner}};
            co_return data.toObject();
        }
        // A bare list is wrapped under the same key, so callers find lists in one place.
        if (data.isArray())
            co_return QJsonObject{{QStringLiteral("data"), data}};
    }
    // Also reached when success is true but data is text, a number or a boolean.
    throw AppException(tenantFailureText(body, "Failed to fetch tenant properties and units"));
}

// The fallback is kept as a bare pointer across the wait, so it must outlive the request; the
// callers pass string literals, which last for the whole run.
QCoro::Task<QJsonObject> AgentTenantApiService::subLedger(QString tenantId, QString suffix, int page, int limit,
                                                          const char* fallback, bool withSummary)
{
    const QString path = tenantPath(tenantId, suffix);
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    const HttpResponse response = co_await _http.get(path, query);
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    const QJsonValue data = body.value(QStringLiteral("data"));
    // Data must be an object here; a bare list, which getTenantPropertiesAndUnits accepts, is
    // refused.
    if (!tenantSucceeded(body) || !data.isObject())
        throw AppException(tenantFailureText(body, fallback));
    const QJsonObject d = data.toObject();
    const QJsonValue entries = d.value(QStringLiteral("data"));
    const QJsonValue pagination = d.value(QStringLiteral("pagination"));
    // The inner "data" list is renamed to "entries". A part of the wrong type is replaced as well
    // as a missing one, so callers can read both keys without testing them: {"data":[5]} gives
    // entries [5] and pagination {}.
    QJsonObject out{{QStringLiteral("entries"), entries.isArray() ? entries : QJsonValue(QJsonArray())},
                    {QStringLiteral("pagination"), pagination.isObject() ? pagination : QJsonValue(QJsonObject())}};
    // Without this flag the "summary" key is absent altogether, not empty.
    if (withSummary) {
        const QJsonValue summary = d.value(QStringLiteral("summary"));
        out.insert(QStringLiteral("summary"), summary.isObject() ? summary : QJsonValue(QJsonObject()));
    }
    co_return out;
}

// Passes true for the summary, so its result has a third key that payments and bills lack.
QCoro::Task<QJsonObject> AgentTenantApiService::getTenantAccountStatement(QString tenantId, int page, int limit)
{
    co_return co_await subLedger(std::move(tenantId), QStringLiteral("account-statement"), page, limit,
                                 "Failed to fetch tenant account statement", true);
}

QCoro::Task<QJsonObject> AgentTenantApiService::getTenantPayments(QString tenantId, int page, int limit)
{
    co_return co_await subLedger(std::move(tenantId), QStringLiteral("payments"), page, limit,
                                 "Failed to fetch tenant payments", false);
}

// Page and limit go out as given, without a range check on this side, as for the statement and
// payments.
QCoro::Task<QJsonObject> AgentTenantApiService::getTenantBills(QString tenantId, int page, int limit)
{
    co_return co_await subLedger(std::move(tenantId), QStringLiteral("bills"), page, limit,
                                 "Failed to fetch tenant bills", false);
}
