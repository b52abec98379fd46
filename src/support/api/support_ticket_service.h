#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The ticket endpoints of one desk under one base path, as the agency's and
// the landlord's services call them. Every answer is the envelope whatever
// its `success` says, its `data` and each element of `items` as sent (the
// agency's service requires objects, SupportEnvelopes::objectsOf). A ticket id goes into the path as one
// segment and must be a whole number: any other id sends nothing and raises
// the desk's not-found text.
class SupportTicketService {
public:
    HttpHelper& http() { return _http; }

protected:
    SupportTicketService(HttpHelper http, QString basePath, QString notFound);

    QCoro::Task<ApiResponse<QJsonValue>> getList(QueryParams query);
    QCoro::Task<ApiResponse<QJsonValue>> getTicket(QString id);
    QCoro::Task<ApiResponse<QJsonValue>> postNew(QJsonObject body);
    // POST or PATCH to the ticket's path, with `action` after it unless empty.
    QCoro::Task<ApiResponse<QJsonValue>> postTo(QString id, QString action, QJsonObject body);
    QCoro::Task<ApiResponse<QJsonValue>> patchTo(QString id, QString action, QJsonObject body);

private:
    HttpHelper _http;
    QString _basePath;
    QString _notFound;
};
