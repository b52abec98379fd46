#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "properties/models/property_list_response.h"
#include "properties/models/property_response.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Paths, query keys and bodies of the agent's property endpoints. Ids go into
// the path as one encoded segment each; refusing a non-integer id is the
// caller's decision. Failures reach the caller as HttpHelper and
// ApiResponseHandler raise them; nothing is caught here.
class PropertyApiService {
public:
    static constexpr const char* kBase = "/api/agent/properties";

    explicit PropertyApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // `limit` is the page size the pager shows.
    QCoro::Task<PropertyListResponse> getProperties(std::optional<qint64> landlordId, int page,
                                                    std::optional<QString> propertyType,
                                                    std::optional<QString> search, std::optional<QString> status,
                                                    int limit);
    QCoro::Task<PropertyResponse> getPropertyById(QString propertyId);
    QCoro::Task<ApiResponse<QJsonObject>> createProperty(QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> updateProperty(QString propertyId, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> archiveProperty(QString propertyId);
    QCoro::Task<ApiResponse<QJsonObject>> createUnit(QString propertyId, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> getUnitById(QString propertyId, QString unitId);
    QCoro::Task<ApiResponse<QJsonObject>> updateUnit(QString propertyId, QString unitId, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> archiveUnit(QString propertyId, QString unitId);
    // The raw answer, any status: the caller judges it.
    QCoro::Task<HttpResponse> exportPropertyUnits(QueryParams query);

    // The property pick-lists of billing and the broadcast composer
    // (LookupsApiService reads them).
    QCoro::Task<QList<QJsonObject>> getLightProperties(std::optional<QString> search = std::nullopt,
                                                       std::optional<QString> status = std::nullopt);

    HttpHelper& http() { return _http; }

private:
    QCoro::Task<ApiResponse<QJsonObject>> write(QByteArray verb, QString path, std::optional<QJsonObject> body);

    HttpHelper _http;
};
