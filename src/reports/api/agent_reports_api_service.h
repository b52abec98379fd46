#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "reports/models/report_records.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

// The agent's reports area: the consolidated report, a tenant's statement and
// the statement's file. A tenant id goes into the path as one encoded
// segment. The two reads raise the handler's text for a failing answer; the
// export answers the raw response (status, headers, bytes) whatever its
// status. A time-out or transport failure raises.
class AgentReportsApiService {
public:
    static constexpr const char* kBase = "/api/agent/reports";

    explicit AgentReportsApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // GET consolidated: "sections" (joined by ","; only when there are any),
    // then "property_id", "landlord_id", "start_date", "end_date" (each only
    // when set and not empty) and always "summary_only" "true". The envelope's
    // "data" must be an object; it is handed on as sent.
    QCoro::Task<ApiResponse<QJsonObject>> getConsolidatedReports(QStringList sections, std::optional<QString> propertyId,
                                                                 std::optional<QString> landlordId,
                                                                 std::optional<QString> startDate,
                                                                 std::optional<QString> endDate);

    // GET tenant-statement/<id>: "start_date" and "end_date" only when set;
    // the envelope's "data" read as the statement.
    QCoro::Task<ApiResponse<TenantStatementReport>> getTenantStatement(QString tenantId, std::optional<QString> startDate,
                                                                        std::optional<QString> endDate);

    // "format", then "start_date" and "end_date" (yyyy-MM-dd), each only when set.
    QCoro::Task<HttpResponse> exportTenantStatement(QString tenantId, QString format, std::optional<QDate> startDate,
                                                    std::optional<QDate> endDate);

    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
