#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

// What the support services share: the path of one ticket and the envelope
// of an answer, its `data` and each element of `items` as sent (values) or
// required to be objects (objects).
namespace SupportEnvelopes {

// `base` + "/" + the id as one segment (+ "/" + `action`); raises `notFound`
// for an id that is no whole number, so nothing is sent.
QString ticketPath(const QString& base, const QString& id, const QString& action, const QString& notFound);

QCoro::Task<ApiResponse<QJsonValue>> values(QCoro::Task<HttpResponse> request);
QCoro::Task<ApiResponse<QJsonObject>> objects(QCoro::Task<HttpResponse> request);
// The envelope with `data` and every element of `items` as objects; raises
// for any that is not one. An envelope of objects already is one.
ApiResponse<QJsonObject> objectsOf(const ApiResponse<QJsonValue>& answer);
inline const ApiResponse<QJsonObject>& objectsOf(const ApiResponse<QJsonObject>& answer) { return answer; }

} // namespace SupportEnvelopes
