#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonValue>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The help desk of the account area: contacts, the user's own tickets and
// new tickets. Each answer is returned only when its `success` is true;
// otherwise the answer itself is raised (ApiEnvelopeError).
class SupportApiService {
public:
    explicit SupportApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }

    QCoro::Task<ApiResponse<QJsonValue>> getSupportData();
    QCoro::Task<ApiResponse<QJsonValue>> getSupportContacts();
    QCoro::Task<ApiResponse<QJsonValue>> createTicket(std::optional<QString> department, QString description,
                                                      QString priority, QString subject);

private:
    QCoro::Task<ApiResponse<QJsonValue>> envelope(QCoro::Task<HttpResponse> request);

    HttpHelper _http;
};
