#pragma once

#include "foundation/formatting/contact_rules.h"
#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonValue>
#include <qcoro/qcorotask.h>

// The one request that hands a broadcast to the back end.
class BroadcastApiService {
public:
    explicit BroadcastApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    HttpHelper& http() { return _http; }

    // POST /api/agent/communications/broadcast with the body in its order.
    // A failing status raises (the handler's text); otherwise the envelope,
    // its data as sent.
    QCoro::Task<ApiResponse<QJsonValue>> sendBroadcast(FormBody::Body body);

private:
    HttpHelper _http;
};
