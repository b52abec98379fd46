/*
 * Turns landlord operations into HTTP calls under basePath() and their answers into typed results.
 * The path helpers check ids and throw before a request goes out. ApiResponseHandler then reduces
 * the awaited response to a JSON object, which becomes a landlord model, an envelope or a list of
 * maps. Nothing is caught here, so failures reach whoever awaits the task. The pick-list instead
 * goes through LookupsApiService over the same HTTP helper.
 */
#include "landlords/api/agent_landlord_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/http/api_path.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"
#include "lookups/api/lookups_api_service.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// Shared by the calls that change something. The success flag and message stay in the envelope, so
// the caller has to read them; only data of the wrong shape throws from the converter.
ApiResponse<QJsonObject> landlordEnvelope(const HttpResponse& response)
{
    return ApiResponse<QJsonObject>::fromJson(ApiResponseHandler::handleApiResponse(response), [](const QJsonValue& v) {
        if (!v.isObject())
            throw JsonTypeError("type error: \"data\" is not an object");
        return v.toObject();
    });
}

// `value` as a list of maps; each element must be an object.
QList<QVariantMap> landlordMaps(const QJsonValue& value, const char* what)
{
    // An empty array passes and gives an empty list. The label goes into the message as it stands,
    // so "\"data\"" reads: type error: "data" is not a list.
    if (!value.isArray())
        throw JsonTypeError(QStringLiteral("type error: %1 is not a list").arg(QLatin1String(what)).toStdString());
    QList<QVariantMap> out;
    // One bad element rejects the whole answer: [{...}, 5] throws instead of returning the first
    // row.
    for (const QJsonValue& row : value.toArray()) {
        if (!row.isObject())
            throw JsonTypeError("type error: a list element is not an object");
        out.append(row.toObject().toVariantMap());
    }
    return out;
}

// `data` is used only for an answer whose success is the boolean true.
bool landlordSucceeded(const QJsonObject& body)
{
    const QJsonValue success = body.value(QStringLiteral("success"));
    const QJsonValue data = body.value(QStringLiteral("data"));
    // A number 1 or the text "true" does not count as success. A missing key is undefined and an
    // explicit null is null, so both are tested; an empty array passes.
    return success.isBool() && success.toBool() && !data.isUndefined() && !data.isNull();
}

} // namespace

AgentLandlordApiService::AgentLandlordApiService(HttpHelper http) : _http(std::move(http)) {}

namespace {
// An id that cannot be one segment would name another resource: nothing is sent.
QString landlordRequirePath(const ApiPath& path)
{
    // Must come before the dereference below, which needs a path that was really built.
    if (!path.isValid())
        throw AppException(QStringLiteral("Invalid landlord ID"));
    return *path.path();
}
} // namespace

QString AgentLandlordApiService::landlordPath(const QString& id) { return landlordRequirePath(ApiPath(basePath()).id(id)); }

QString AgentLandlordApiService::paymentDetailsPath(const QString& id)
{
    return landlordRequirePath(ApiPath(basePath()).id(id).lit(QStringLiteral("payment-details")));
}

QString AgentLandlordApiService::paymentDetailPath(const QString& id, const QString& detailId)
{
    // Ids "42" and "7" give "/api/agent/landlords/42/payment-details/7". Either id being unusable
    // stops the request.
    return landlordRequirePath(ApiPath(basePath()).id(id).lit(QStringLiteral("payment-details")).id(detailId));
}

QCoro::Task<LandlordListResponse> AgentLandlordApiService::getLandlords(int page, int limit,
                                                                        std::optional<QString> search,
                                                                        std::optional<QString> status)
{
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    // An empty filter is treated like an absent one. Page 2, limit 20, status "active" and an
    // empty search send page, limit and status only.
    if (status && !status->isEmpty())
        query.append({QStringLiteral("status"), *status});
    if (search && !search->isEmpty())
        query.append({QStringLiteral("search"), *search});
    const HttpResponse response = co_await _http.get(basePath(), query);
    co_return LandlordListResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

// The id is taken by value so that it lives in the coroutine frame across the await. An invalid id
// throws inside the coroutine and surfaces when the task is awaited.
QCoro::Task<LandlordResponse> AgentLandlordApiService::getLandlordById(QString id)
{
    const HttpResponse response = co_await _http.get(landlordPath(id));
    co_return LandlordResponse::fromJson(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentLandlordApiService::createLandlord(QJsonObject body)
{
    co_return landlordEnvelope(co_await _http.post(basePath(), QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentLandlordApiService::updateLandlord(QString id, QJsonObject body)
{
    co_return landlordEnvelope(co_await _http.put(landlordPath(id), QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentLandlordApiService::archiveLandlord(QString id)
{
    co_return landlordEnvelope(co_await _http.deleteRequest(landlordPath(id)));
}

QCoro::Task<QList<QVariantMap>> AgentLandlordApiService::getLandlordPaymentDetails(QString id)
{
    const HttpResponse response = co_await _http.get(paymentDetailsPath(id));
    const QJsonObject body = ApiResponseHandler::handleApiResponse(response);
    // An unsuccessful answer looks the same to the caller as a landlord without payment details; a
    // successful one whose data is not a list throws.
    if (!landlordSucceeded(body))
        co_return QList<QVariantMap>{};
    co_return landlordMaps(body.value(QStringLiteral("data")), "\"data\"");
}

QCoro::Task<ApiResponse<QJsonObject>> AgentLandlordApiService::createLandlordPaymentDetails(QString id,
                                                                                            QJsonObject body)
{
    co_return landlordEnvelope(co_await _http.post(paymentDetailsPath(id), QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentLandlordApiService::updateLandlordPaymentDetails(QString id,
                                                                                            QString detailId,
                                                                                            QJsonObject body)
{
    co_return landlordEnvelope(co_await _http.put(paymentDetailPath(id, detailId), QJsonValue(body)));
}

QCoro::Task<ApiResponse<QJsonObject>> AgentLandlordApiService::deleteLandlordPaymentDetails(QString id,
                                                                                            QString detailId)
{
    co_return landlordEnvelope(co_await _http.deleteRequest(paymentDetailPath(id, detailId)));
}

QCoro::Task<QList<QVariantMap>> AgentLandlordApiService::getLightLandlords(std::optional<QString> search)
{
    // The local service lives in this coroutine's frame, so the call is awaited here. Handing its
    // task straight back would destroy the service while the request could still be running.
    LookupsApiService lookups(_http);
    co_return co_await lookups.landlords(std::move(search), std::nullopt, LookupsApiService::Search::AsTyped);
}
