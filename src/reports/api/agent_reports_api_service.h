#pragma once

#include "foundation/http/http_helper.h"

#include <QDate>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The agent's reports area. The statement export answers the raw response
// (status, headers, bytes) whatever its status; a time-out or transport
// failure raises. A tenant id goes into the path as one encoded segment.
class AgentReportsApiService {
public:
    static constexpr const char* kBase = "/api/agent/reports";

    explicit AgentReportsApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // "format", then "start_date" and "end_date" (yyyy-MM-dd), each only when set.
    QCoro::Task<HttpResponse> exportTenantStatement(QString tenantId, QString format, std::optional<QDate> startDate,
                                                    std::optional<QDate> endDate);

    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
