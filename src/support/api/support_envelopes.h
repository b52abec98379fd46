#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

// What the support services share: the path of one ticket and the envelope
// of an answer whose `data` (and each element of `items`) must be objects.
namespace SupportEnvelopes {

// `base` + "/" + the id as one segment (+ "/" + `action`); raises `notFound`
// for an id that is no whole number, so nothing is sent.
QString ticketPath(const QString& base, const QString& id, const QString& action, const QString& notFound);

QCoro::Task<ApiResponse<QJsonObject>> objects(QCoro::Task<HttpResponse> request);

} // namespace SupportEnvelopes
