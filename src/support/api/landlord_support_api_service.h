#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"
#include "support/api/support_ticket_service.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The landlord's own support tickets under "/api/landlord/support", on the
// rules of SupportTicketService ("Support ticket not found" for an id that
// is no whole number); a reply that is no success is raised. Each answer
// keeps its `data` and every element of `items` as sent.
class LandlordSupportApiService : public SupportTicketService {
public:
    explicit LandlordSupportApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    static QString basePath() { return QStringLiteral("/api/landlord/support"); }

    QCoro::Task<ApiResponse<QJsonValue>> getSupportTickets(QueryParams query);
    QCoro::Task<ApiResponse<QJsonValue>> getSupportTicketById(QString id);
    QCoro::Task<ApiResponse<QJsonValue>> createSupportTicket(QJsonObject body);
    // Raises the envelope's message (AppException) when `success` is not true.
    QCoro::Task<ApiResponse<QJsonValue>> replyToSupportTicket(QString id, QJsonObject body);
};
