#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "records/tenants/tenant_list.h"
#include "records/tenants/tenant_response.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Paths, query keys and bodies of the agent's tenant register. A tenant id
// goes into the path as one encoded segment and must be an integer: any
// other text raises "Invalid tenant ID" before anything is sent. Bodies go
// out unchanged. Failures reach the caller as HttpHelper and
// ApiResponseHandler raise them; nothing is caught or shown here.
class AgentTenantApiService {
public:
    static constexpr const char* kBase = "/api/agent/tenants";

    explicit AgentTenantApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // `limit` is the page size the pager shows; the search goes untrimmed.
    QCoro::Task<TenantListResponse> getTenants(int page, std::optional<QString> search = std::nullopt,
                                               std::optional<QString> status = std::nullopt, int limit = 5);
    QCoro::Task<TenantResponse> getTenantById(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> createTenant(QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> updateTenant(QString id, QJsonObject body);
    // No body, no query.
    QCoro::Task<ApiResponse<QJsonObject>> archiveTenant(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> allocateUnit(QString tenantId, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> relocateTenant(QString tenantId, QJsonObject body);
    // {data: [...]} for a list under data or data.data; a data object without
    // its own data comes back whole. Anything but success true with data
    // raises the reply's message or "Failed to fetch tenant properties and units".
    QCoro::Task<QJsonObject> getTenantPropertiesAndUnits(QString tenantId);
    // The sub-ledgers of one tenant, one page each: {entries, pagination}
    // (and summary for the statement) as the reply holds them, each an empty
    // list or object when absent. A reply that is not success true with data
    // raises its message or the call's own fallback text.
    QCoro::Task<QJsonObject> getTenantAccountStatement(QString tenantId, int page, int limit = 5);
    QCoro::Task<QJsonObject> getTenantPayments(QString tenantId, int page, int limit = 5);
    QCoro::Task<QJsonObject> getTenantBills(QString tenantId, int page, int limit = 5);

    HttpHelper& http() { return _http; }

private:
    QCoro::Task<ApiResponse<QJsonObject>> write(QByteArray verb, QString path, std::optional<QJsonObject> body);

    QCoro::Task<QJsonObject> subLedger(QString tenantId, QString suffix, int page, int limit, const char* fallback,
                                       bool withSummary);

    HttpHelper _http;
};
