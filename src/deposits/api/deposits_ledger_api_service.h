#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The agent's deposit endpoints. Answers are the shared envelope with the
// data kept as sent. A refund request id goes into the path as one encoded
// segment.
class DepositsLedgerApiService {
public:
    static constexpr const char* kBase = "/api/agent/deposits";

    explicit DepositsLedgerApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    // A refund paid out: the request's "mark-paid" path when an id is given
    // and not empty, else the refund-process path (a forced vacation). The
    // body goes out unchanged.
    QCoro::Task<ApiResponse<QJsonValue>> markRefundPaid(std::optional<QString> refundRequestId, QJsonObject body);

    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
