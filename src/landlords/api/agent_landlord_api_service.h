#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "landlords/models/landlord.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

// The back end's landlord endpoints under "/api/agent/landlords". Holds no
// state and catches nothing; every id is one percent-encoded path segment.
class AgentLandlordApiService {
public:
    explicit AgentLandlordApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }

    // Query in this order: page, limit, status, search (the last two only when not empty).
    QCoro::Task<LandlordListResponse> getLandlords(int page, int limit, std::optional<QString> search = std::nullopt,
                                                   std::optional<QString> status = std::nullopt);
    QCoro::Task<LandlordResponse> getLandlordById(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> createLandlord(QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> updateLandlord(QString id, QJsonObject body);
    // Deleting archives the landlord on the back end.
    QCoro::Task<ApiResponse<QJsonObject>> archiveLandlord(QString id);

    QCoro::Task<QList<QVariantMap>> getLandlordPaymentDetails(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> createLandlordPaymentDetails(QString id, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> updateLandlordPaymentDetails(QString id, QString detailId, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> deleteLandlordPaymentDetails(QString id, QString detailId);

    // The landlord pick-list: the search as typed, left out only when empty
    // (LookupsApiService reads it).
    QCoro::Task<QList<QVariantMap>> getLightLandlords(std::optional<QString> search = std::nullopt);

    static QString basePath() { return QStringLiteral("/api/agent/landlords"); }
    static QString landlordPath(const QString& id);
    static QString paymentDetailsPath(const QString& id);
    static QString paymentDetailPath(const QString& id, const QString& detailId);

private:
    HttpHelper _http;
};
