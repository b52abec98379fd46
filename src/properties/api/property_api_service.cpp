/*
 * Turns property and unit operations into HTTP calls under one base path and decodes the answers.
 * The list and the single property are read straight through the HTTP helper and
 * ApiResponseHandler into their own response classes; creating, updating, archiving and reading
 * one unit all funnel through write, which checks the path and picks the verb. The export hands
 * back the undecoded response, and the light list is delegated to LookupsApiService over the same
 * helper. Nothing is caught here, so a failure surfaces where the caller awaits the task.
 */
#include "properties/api/property_api_service.h"

#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"
#include "lookups/api/lookups_api_service.h"

#include <QJsonArray>

namespace {

// When ApiPath gives no path the result is an empty string, not an error; sendablePath turns that
// into an exception just before sending. Id 12 gives /api/agent/properties/12.
QString propertyPath(const QString& id) { return ApiPath(PropertyApiService::kBase).id(id).path().value_or(QString()); }

QString unitPath(const QString& propertyId, const QString& unitId)
{
    return ApiPath(PropertyApiService::kBase).id(propertyId).lit(QStringLiteral("units")).id(unitId).path().value_or(QString());
}

// An id that cannot be a segment at all ("", ".", "..") sends nothing.
const QString& sendablePath(const QString& path)
{
    if (path.isEmpty())
        throw AppException(QStringLiteral("Invalid property ID"));
    // The argument comes back by reference. In getPropertyById it refers to a temporary that lives
    // until the awaited expression ends, so the result must not be kept in a reference variable.
    return path;
}

// Converter that write passes for "data". QJsonValue::toObject would turn an array or a text into
// an empty object without complaint, so the type is checked first.
QJsonObject dataObjectOf(const QJsonValue& v)
{
    if (!v.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    return v.toObject();
}

} // namespace

PropertyApiService::PropertyApiService(HttpHelper helper) : _http(std::move(helper)) {}

QCoro::Task<PropertyListResponse> PropertyApiService::getProperties(std::optional<qint64> landlordId, int page,
                                                                    std::optional<QString> propertyType,
                                                                    std::optional<QString> search,
                                                                    std::optional<QString> status, int limit)
{
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    if (status && !status->isEmpty())
        query.append({QStringLiteral("status"), *status});
    if (propertyType && !propertyType->isEmpty())
        query.append({QStringLiteral("property_type"), *propertyType});
    // An id of 0 or below counts as no landlord filter: 0 leaves the key out, 5 sends
    // landlord_id=5.
    if (landlordId && *landlordId > 0)
        query.append({QStringLiteral("landlord_id"), QString::number(*landlordId)});
    if (search && !search->isEmpty())
        query.append({QStringLiteral("search"), *search}); // untrimmed
    const HttpResponse response = co_await _http.get(QString::fromLatin1(kBase), query);
    co_return PropertyListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<PropertyResponse> PropertyApiService::getPropertyById(QString propertyId)
{
    const HttpResponse response = co_await _http.get(sendablePath(propertyPath(propertyId)));
    co_return PropertyResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// The parameters are taken by value so that they live in the coroutine frame across the awaits. A
// verb other than POST, PUT or DELETE goes out as GET, and neither GET nor DELETE sends the body.
QCoro::Task<ApiResponse<QJsonObject>> PropertyApiService::write(QByteArray verb, QString path,
                                                                std::optional<QJsonObject> body)
{
    sendablePath(path);
    // A local, not a conditional inside the co_await: this compiler mishandles those temporaries.
    std::optional<QJsonValue> json;
    // Without a body, json stays unset, so post and put receive "no body" and not an empty object.
    if (body)
        json = QJsonValue(*body);
    HttpResponse response;
    if (verb == "POST")
        response = co_await _http.post(path, json);
    else if (verb == "PUT")
        response = co_await _http.put(path, json);
    else if (verb == "DELETE")
        response = co_await _http.deleteRequest(path);
    else
        response = co_await _http.get(path);
    co_return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), dataObjectOf);
}

QCoro::Task<ApiResponse<QJsonObject>> PropertyApiService::createProperty(QJsonObject body)
{
    return write("POST", QString::fromLatin1(kBase), std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> PropertyApiService::updateProperty(QString propertyId, QJsonObject body)
{
    return write("PUT", propertyPath(propertyId), std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> PropertyApiService::archiveProperty(QString propertyId)
{
    return write("DELETE", propertyPath(propertyId), std::nullopt);
}

QCoro::Task<ApiResponse<QJsonObject>> PropertyApiService::createUnit(QString propertyId, QJsonObject body)
{
    return write("POST", ApiPath(kBase).id(propertyId).lit(QStringLiteral("units")).path().value_or(QString()),
                 std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> PropertyApiService::getUnitById(QString propertyId, QString unitId)
{
    return write("GET", unitPath(propertyId, unitId), std::nullopt);
}

QCoro::Task<ApiResponse<QJsonObject>> PropertyApiService::updateUnit(QString propertyId, QString unitId,
                                                                     QJsonObject body)
{
    return write("PUT", unitPath(propertyId, unitId), std::move(body));
}

QCoro::Task<ApiResponse<QJsonObject>> PropertyApiService::archiveUnit(QString propertyId, QString unitId)
{
    return write("DELETE", unitPath(propertyId, unitId), std::nullopt);
}

QCoro::Task<HttpResponse> PropertyApiService::exportPropertyUnits(QueryParams query)
{
    co_return co_await _http.get(QString::fromLatin1(kBase) + QStringLiteral("/export"), query);
}

QCoro::Task<QList<QJsonObject>> PropertyApiService::getLightProperties(std::optional<QString> search,
                                                                       std::optional<QString> status)
{
    // The service is a local of this coroutine and must outlive the request. Returning its task
    // without awaiting it here would destroy the service while the lookup is still running.
    LookupsApiService lookups(_http);
    co_return co_await lookups.properties(std::move(search), std::move(status));
}
