#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "maintenance/models/maintenance_records.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The optional filters of the request list, sent after page and limit, each only when non-empty.
struct MaintenanceRequestQuery {
    int page = 1;
    int limit = 5;
    std::optional<QString> status{};
    std::optional<QString> priority{};
    std::optional<QString> propertyId{};
    std::optional<QString> search{};
    std::optional<QString> vendorId{};
};

struct MaintenanceVendorQuery {
    int page = 1;
    int limit = 5;
    std::optional<QString> search{};
    std::optional<QString> status{};
    std::optional<QString> trade{};
    std::optional<bool> emergency{};
    std::optional<double> minRating{};
};

// One page of the vendor directory: the vendors and the pagination map as sent.
struct MaintenanceVendorPage {
    QList<MaintenanceVendor> vendors;
    QJsonObject pagination;
};

// The agency's maintenance endpoints. Request and vendor ids travel as one
// path segment and must be integers: any other id sends nothing and raises
// the not-found text. Nothing is caught here.
class AgentMaintenanceApiService {
public:
    static constexpr const char* kBase = "/api/agent/maintenance";
    static constexpr const char* kVendorBase = "/api/agent/maintenance/vendors";
    static constexpr const char* kPropertyBase = "/api/agent/properties";

    explicit AgentMaintenanceApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    using Envelope = ApiResponse<QJsonObject>;

    // Requests.
    QCoro::Task<MaintenanceListResponse> getMaintenanceRequests(MaintenanceRequestQuery query = {});
    QCoro::Task<MaintenanceResponse> getMaintenanceRequestById(QString id);
    QCoro::Task<Envelope> createMaintenanceRequest(QJsonObject body);
    QCoro::Task<Envelope> updateMaintenanceRequest(QString id, QJsonObject body);
    QCoro::Task<Envelope> updateMaintenanceStatus(QString id, QJsonObject body);
    QCoro::Task<Envelope> updateMaintenanceCosting(QString id, QJsonObject body);
    QCoro::Task<Envelope> approveMaintenanceCost(QString id, bool approve, std::optional<QString> notes = std::nullopt);
    QCoro::Task<Envelope> escalateMaintenanceRequest(QString id, QString escalationLevel,
                                                     std::optional<QString> notes = std::nullopt);
    QCoro::Task<Envelope> overrideMaintenanceSla(QString id, std::optional<QString> notes = std::nullopt,
                                                 std::optional<qint64> slaHours = std::nullopt);
    QCoro::Task<Envelope> addMaintenanceDocument(QString id, QJsonObject document);
    QCoro::Task<Envelope> addMaintenanceWatcher(QString id, QJsonObject body);
    QCoro::Task<Envelope> assignVendorToRequest(QString id, qint64 vendorId, QJsonObject body);
    QCoro::Task<Envelope> updateVendorAssignment(QString id, qint64 vendorId, QJsonObject body);

    // Pre-signed uploads: the answer's `data` map (empty when missing).
    QCoro::Task<QJsonObject> generateMaintenanceUploadUrl(QString fileName, qint64 fileSize, QString fileType,
                                                          QJsonValue propertyId, QJsonValue unitId, QString visibility);
    QCoro::Task<QJsonObject> confirmMaintenanceUpload(QJsonObject confirmation);

    // Vendors.
    QCoro::Task<MaintenanceVendorPage> getMaintenanceVendorsPaginated(MaintenanceVendorQuery query = {});
    QCoro::Task<MaintenanceVendor> getMaintenanceVendor(QString vendorId);
    QCoro::Task<Envelope> createMaintenanceVendor(QJsonObject body);
    QCoro::Task<Envelope> updateMaintenanceVendor(qint64 vendorId, QJsonObject body);
    QCoro::Task<Envelope> suspendMaintenanceVendor(qint64 vendorId);
    QCoro::Task<Envelope> reinstateMaintenanceVendor(qint64 vendorId);
    QCoro::Task<Envelope> archiveMaintenanceVendor(qint64 vendorId);
    QCoro::Task<Envelope> rateVendorAssignment(qint64 vendorId, qint64 requestId, double rating);

    // The request dialogs' pick-lists (LookupsApiService reads them): active
    // properties, the search as typed; one property's units.
    QCoro::Task<QList<QJsonObject>> getPropertiesForDropdown(std::optional<QString> search = std::nullopt);
    QCoro::Task<QList<QJsonObject>> getPropertyUnitsForDropdown(QString propertyId);

    // "4.0" for 4, "4.5" for 4.5.
    static QString ratingText(double value);

    HttpHelper& http() { return _http; }

private:
    QCoro::Task<Envelope> envelopeOf(QByteArray verb, QString path, std::optional<QJsonObject> body);

    HttpHelper _http;
};
