/*
 * Turns staff operations into HTTP requests and their answers into typed replies. Requests about
 * one member get their path from staffRequirePath, which throws before anything is sent if the id
 * is refused. Each answer read here passes through ApiResponseHandler before its JSON is
 * converted, and the dropdown lookup is handed to LookupsApiService. Errors are not caught, so
 * they reach whoever awaits the task.
 */
#include "staff/api/agent_staff_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"
#include "lookups/api/lookups_api_service.h"

namespace {

// Shared by the create, update, archive and invite calls. A `data` value handed to the converter
// that is not an object raises JsonTypeError instead of turning into an empty object.
ApiResponse<QJsonObject> staffObjectEnvelope(const HttpResponse& response)
{
    return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), [](const QJsonValue& v) {
        if (!v.isObject())
            throw JsonTypeError("type error: \"data\" is not an object");
        return v.toObject();
    });
}

// Only whole numbers name a member; anything else is refused before sending.
QString staffRequirePath(const QString& id, const QString& tail = QString())
{
    // The validity test has to come before path() is dereferenced. With id "12" and tail "invite"
    // the result is /api/agent/staff/12/invite.
    ApiPath path(AgentStaffApiService::basePath());
    path.intId(id);
    if (!tail.isEmpty())
        path.lit(tail);
    if (!path.isValid())
        throw AppException(QStringLiteral("Invalid staff ID"));
    return *path.path();
}

} // namespace

AgentStaffApiService::AgentStaffApiService(HttpHelper http) : _http(std::move(http)) {}

QString AgentStaffApiService::segmentPath(const QString& id)
{
    return basePath() + QLatin1Char('/') + ApiPath::segment(id);
}

// The arguments are taken by value so that they live in the coroutine's frame and outlast the
// caller's own strings while the request is pending.
QCoro::Task<StaffListResponse> AgentStaffApiService::getStaff(int page, int limit, std::optional<QString> status,
                                                              std::optional<QString> role,
                                                              std::optional<QString> search)
{
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    // An empty filter is treated like an absent one: page 2, limit 20, status "active" and an
    // empty role send only page, limit and status.
    if (status && !status->isEmpty())
        query.append({QStringLiteral("status"), *status});
    if (role && !role->isEmpty())
        query.append({QStringLiteral("role_id"), *role});
    if (search && !search->isEmpty())
        query.append({QStringLiteral("search"), *search});
    const HttpResponse response = co_await _http.get(basePath(), query);
    co_return StaffListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<ApiResponse<QJsonArray>> AgentStaffApiService::getRoles()
{
    const HttpResponse response = co_await _http.get(basePath() + QStringLiteral("/roles"));
    co_return ApiResponse<QJsonArray>::fromJson(ApiResponseHandler::handleApiResponse(response), [](const QJsonValue& v) {
        // The list sits one level deeper than usual, as {"data": {"data": [...]}}. A `data` that
        // is no object becomes a null value here, so it fails the same array test as a missing or
        // wrongly typed inner list.
        const QJsonValue inner = v.isObject() ? v.toObject().value(QStringLiteral("data")) : QJsonValue();
        if (!inner.isArray())
            throw JsonTypeError("type error: the roles \"data\" holds no \"data\" list");
        return inner.toArray();
    });
}

QCoro::Task<StaffResponse> AgentStaffApiService::getStaffById(QString id)
{
    const HttpResponse response = co_await _http.get(staffRequirePath(id));
    co_return StaffResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentStaffApiService::createStaff(QJsonObject data)
{
    co_return staffObjectEnvelope(co_await _http.post(basePath(), QJsonValue(data)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentStaffApiService::updateStaff(QString id, QJsonObject data)
{
    const QString path = staffRequirePath(id);
    co_return staffObjectEnvelope(co_await _http.put(path, QJsonValue(data)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentStaffApiService::archiveStaff(QString id)
{
    const QString path = staffRequirePath(id);
    // Archiving is sent as an HTTP DELETE on the member's path.
    co_return staffObjectEnvelope(co_await _http.deleteRequest(path));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentStaffApiService::sendInvite(QString id)
{
    const QString path = staffRequirePath(id, QStringLiteral("invite"));
    co_return staffObjectEnvelope(co_await _http.post(path, QJsonValue(QJsonObject())));
}

QCoro::Task<ApiResponse<QJsonArray>> AgentStaffApiService::getStaffForDropdown(std::optional<QString> search)
{
    // The local service lives in this coroutine's frame. Awaiting here, rather than returning the
    // inner task, keeps it alive until the lookup has finished.
    LookupsApiService lookups(_http);
    co_return co_await lookups.staff(std::move(search));
}
