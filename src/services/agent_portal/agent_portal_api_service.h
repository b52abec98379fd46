#pragma once

#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The agent's portal settings and payment channels. Never registered: each
// page that needs it makes its own on its own helper.
class AgentPortalApiService {
public:
    explicit AgentPortalApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }

    // The answer's `data` object, or an empty map.
    QCoro::Task<QJsonObject> getPortalSettings();
    // The object elements of `data` when it is a list, else an empty list.
    QCoro::Task<QList<QJsonObject>> listPaymentChannels();
    QCoro::Task<QJsonObject> createPaymentChannel(QJsonObject body);
    // `id` goes into the path as one encoded segment.
    QCoro::Task<QJsonObject> updatePaymentChannel(QString id, QJsonObject body);
    // True when the answer's `success` is true.
    QCoro::Task<bool> deletePaymentChannel(QString id);

    static QString channelsPath();

private:
    HttpHelper _http;
};
