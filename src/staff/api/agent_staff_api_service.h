#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "staff/models/staff.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The back end's staff endpoints under "/api/agent/staff". Holds no state and
// catches nothing. A member's id is one percent-encoded segment, and an id
// that is not a whole number sends nothing ("Invalid staff ID").
class AgentStaffApiService {
public:
    explicit AgentStaffApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }

    // Query in this order: page, limit, then status, role_id and search when not empty.
    QCoro::Task<StaffListResponse> getStaff(int page, int limit, std::optional<QString> status = std::nullopt,
                                            std::optional<QString> role = std::nullopt,
                                            std::optional<QString> search = std::nullopt);
    // The role objects of data.data; another shape is a type error.
    QCoro::Task<ApiResponse<QJsonArray>> getRoles();
    QCoro::Task<StaffResponse> getStaffById(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> createStaff(QJsonObject data);
    QCoro::Task<ApiResponse<QJsonObject>> updateStaff(QString id, QJsonObject data);
    QCoro::Task<ApiResponse<QJsonObject>> archiveStaff(QString id);
    // Posts an empty JSON object.
    QCoro::Task<ApiResponse<QJsonObject>> sendInvite(QString id);

    // The staff pick-list's raw rows (LookupsApiService reads them).
    QCoro::Task<ApiResponse<QJsonArray>> getStaffForDropdown(std::optional<QString> search = std::nullopt);

    static QString basePath() { return QStringLiteral("/api/agent/staff"); }
    // The member's path with the id as one segment, whatever it holds.
    static QString segmentPath(const QString& id);

private:
    HttpHelper _http;
};
