#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The agent's support queue under "/api/agent/tenant-support". Every answer
// is the envelope whatever its `success` says; its `data` (and each element
// of `items`) must be an object, else the answer fails. A ticket id goes into
// the path as one segment and must be a whole number: any other id sends
// nothing and fails.
class AgentSupportApiService {
public:
    explicit AgentSupportApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }
    static QString basePath() { return QStringLiteral("/api/agent/tenant-support"); }

    QCoro::Task<ApiResponse<QJsonObject>> getSupportRequests(QueryParams query);
    QCoro::Task<ApiResponse<QJsonObject>> getSupportRequestById(QString id);
    QCoro::Task<ApiResponse<QJsonObject>> assignSupportRequest(QString id, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> reassignSupportRequest(QString id, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> replyToSupportRequest(QString id, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonObject>> updateSupportRequest(QString id, QJsonObject body);

private:
    // The path of one ticket (and its action), or a raise for an id that is no whole number.
    static QString ticketPath(const QString& id, const QString& action = {});
    static QCoro::Task<ApiResponse<QJsonObject>> envelope(QCoro::Task<HttpResponse> request);

    HttpHelper _http;
};
