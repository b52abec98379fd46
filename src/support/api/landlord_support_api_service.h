#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The landlord's own support tickets under "/api/landlord/support". Every
// answer is the envelope whatever its `success` says (the reply excepted: an
// answer that is no success is raised); its `data` and each element of
// `items` must be objects. A ticket id goes into the path as one segment and
// must be a whole number: any other id sends nothing and fails.
class LandlordSupportApiService {
public:
    explicit LandlordSupportApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }
    static QString basePath() { return QStringLiteral("/api/landlord/support"); }

    QCoro::Task<ApiResponse<QJsonObject>> getSupportTickets(QueryParams query);
    QCoro::Task<ApiResponse<QJsonObject>> getSupportTicketById(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> createSupportTicket(QJsonObject body);
    // Raises the envelope's message (AppException) when `success` is not true.
    QCoro::Task<ApiResponse<QJsonObject>> replyToSupportTicket(QString id, QJsonObject body);

private:
    static QString ticketPath(const QString& id, const QString& action = {});
    static QCoro::Task<ApiResponse<QJsonObject>> envelope(QCoro::Task<HttpResponse> request);

    HttpHelper _http;
};
