#pragma once

#include "records/dashboard/dashboard_response.h"
#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "landlord_portal/models/settlement.h"
#include "maintenance/models/maintenance_records.h"
#include "properties/models/property_list_response.h"
#include "properties/models/property_response.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The landlord portal's one client of "/api/landlord": the dashboard, the
// landlord's own properties and units, settlements and their ledger with the
// two downloads, and the landlord's maintenance requests with their
// attachment uploads. It keeps nothing but its HttpHelper and shows nothing;
// every failure reaches the caller as an exception. Query maps go out as
// given, in the caller's order. Property, settlement and maintenance ids go
// into the path as one segment and must be whole numbers: any other text
// sends nothing and raises.
class LandlordApiService {
public:
    static constexpr const char* kBase = "/api/landlord";

    explicit LandlordApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    // The registered service; one is made on the default base URL when none is.
    static LandlordApiService& registered();

    HttpHelper& http() { return _http; }

    // "data" when the answer has the key (it must be an object: null or any
    // other kind is a type error), else the whole answer.
    QCoro::Task<DashboardResponse> getDashboard(QueryParams query);

    QCoro::Task<PropertyListResponse> getProperties(QueryParams query);
    QCoro::Task<PropertyResponse> getPropertyById(QString propertyId);
    // The envelope with "data" and every "items" element as objects.
    QCoro::Task<ApiResponse<QJsonObject>> getPropertyUnits(QString propertyId);

    QCoro::Task<SettlementResponse> getSettlements(QueryParams query);
    QCoro::Task<SettlementResponse> getSettlementById(QString settlementId);
    // The ledger page as {"items", "total", "page", "limit", "totalPages"} (see ledgerPageOf).
    QCoro::Task<QJsonObject> getSettlementLedger(QueryParams query);
    // The raw answers, whatever their status: the caller checks it, names and saves the file.
    QCoro::Task<HttpResponse> exportSettlements(QueryParams query);
    QCoro::Task<HttpResponse> exportSettlementLedger(QueryParams query);

    // page and limit in decimal, then status, priority, property_id and
    // search, each only when neither none nor empty.
    QCoro::Task<MaintenanceListResponse> getMaintenanceRequests(int page, int limit,
                                                                std::optional<QString> status = std::nullopt,
                                                                std::optional<QString> priority = std::nullopt,
                                                                std::optional<QString> propertyId = std::nullopt,
                                                                std::optional<QString> search = std::nullopt);
    QCoro::Task<MaintenanceResponse> getMaintenanceById(QString maintenanceId);
    // The form maps go out unchanged; the envelopes read "data" as an object.
    QCoro::Task<ApiResponse<QJsonObject>> createMaintenanceRequest(QJsonObject form);
    QCoro::Task<ApiResponse<QJsonObject>> updateMaintenanceRequest(QString maintenanceId, QJsonObject form);
    QCoro::Task<ApiResponse<QJsonObject>> deleteMaintenanceRequest(QString maintenanceId);
    // The answer's "data" copied (an object, or empty when null or absent).
    // The argument order is MaintenanceAttachmentUploader's.
    QCoro::Task<QJsonObject> generateMaintenanceUploadUrl(QString fileName, QString fileType, qint64 fileSize,
                                                          QJsonValue propertyId, QJsonValue unitId, QString visibility);
    QCoro::Task<QJsonObject> confirmMaintenanceUpload(QJsonObject payload);

    // A ledger answer as one page: "items" from data.data (a list or null),
    // the counts from data.pagination, else the top-level pagination, each
    // under any of its names and passed on as sent; missing ones are total 0,
    // page 1, the request's own limit (5 without one, null when its text is
    // no integer) and totalPages 1.
    static QJsonObject ledgerPageOf(const QJsonObject& answer, const QueryParams& query);

private:
    HttpHelper _http;
};
