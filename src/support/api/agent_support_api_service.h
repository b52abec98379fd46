#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "support/api/support_ticket_service.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The agent's support queue under "/api/agent/tenant-support", on the rules
// of SupportTicketService ("Support request not found" for an id that is no
// whole number).
class AgentSupportApiService : public SupportTicketService {
public:
    explicit AgentSupportApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    static QString basePath() { return QStringLiteral("/api/agent/tenant-support"); }

    QCoro::Task<ApiResponse<QJsonObject>> getSupportRequests(QueryParams query);
    QCoro::Task<ApiResponse<QJsonObject>> getSupportRequestById(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> assignSupportRequest(QString id, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> reassignSupportRequest(QString id, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> replyToSupportRequest(QString id, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> updateSupportRequest(QString id, QJsonObject body);
};
